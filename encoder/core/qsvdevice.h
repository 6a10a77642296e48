#pragma once

// The device side of a Quick Sync session: the session is opened and handed
// the VA display of the first usable DRM render node. The encoder's frames
// live in system memory, so no frame allocator is involved. The display is
// process-wide (one encoder exists at a time) and lives until
// releaseDevices().

#if defined(TAVELO_HAVE_MFX)

#include <mfxvideo++.h>

// Opens the session with this implementation and API version and, for a
// hardware implementation, gives it the VA display where a render node
// exists. A Media SDK status; failures are printed.
mfxStatus initSession(mfxIMPL implementation, mfxVersion version, MFXVideoSession *session);

// Closes the VA display. Call after the sessions that used it are closed.
void releaseDevices();

// True while a VA display is open.
bool hasVaDisplay();

#endif
