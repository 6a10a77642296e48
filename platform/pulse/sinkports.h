#pragma once

// Internal to the platform library (and its tests): the state of a
// PulseAudio sink's active port.

#include "platform/audio.h"

#include <pulse/introspect.h>

namespace plat::audio {

PortState activePortState(const pa_sink_info &info);

} // namespace plat::audio
