// The previews of the receiver's screen, driven through
// desktop_preview_control.
#include "mainwindow/vexoraclientmain.h"

#include "preview/desktop_preview_control.h"

void VexoraClientMain::createPreviews() {}

void VexoraClientMain::stopPreviews() {}

bool VexoraClientMain::isPreviewShown() const
{
    return mPreviewControl && mPreviewControl->isPreviewing();
}

void VexoraClientMain::dealServerStopPreview() {}
