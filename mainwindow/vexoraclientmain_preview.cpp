// The previews of the receiver's screen, driven through
// desktop_preview_control.
#include "mainwindow/vexoraclientmain.h"

#include "core/logger.h"
#include "dialogs/dialogpublic.h"
#include "preview/desktop_preview.h"
#include "preview/desktop_preview_control.h"
#include "preview/desktop_preview_v2.h"
#include "preview/previewnotice.h"

namespace {

// The previews' notices appear in the program's notice dialog.
class DialogPublicNotice : public PreviewNotice {
public:
    QWidget *widget() override { return &m_dialog; }
    void showMessage(const QString &title, const QString &text) override { m_dialog.showMessage(title, text); }

private:
    DialogPublic m_dialog;
};

} // namespace

void VexoraClientMain::createPreviews()
{
    PreviewNotice::setFactory([](QWidget *) { return std::make_unique<DialogPublicNotice>(); });
    // A rebuild lets go of the old windows (and the mirrored one's hold on
    // the mirror receiver) first, so the new one listens on the freed ports.
    mPreviewControl = nullptr;
    mPreviewV1.reset();
    mPreviewV2.reset();
    mPreviewV1 = std::make_unique<desktop_preview>();
    mPreviewV1->setMainWindow(this);
    mPreviewV2 = std::make_unique<desktop_preview_v2>();
    mPreviewV2->setMainWindow(this);
    connect(mPreviewV2.get(), &desktop_preview_v2::previewStopByServerSignal, this,
            &VexoraClientMain::dealServerStopPreview);
    choosePreview(mIsPreviewV2Version);
}

void VexoraClientMain::choosePreview(bool previewV2)
{
    LOG_DEBUG() << "VexoraClientMain::choosePreview" << (previewV2 ? "mirrored" : "snapshot");
    // A preview still showing the receiver of before stops first: once the
    // window no longer drives it, nothing else would.
    if (isPreviewShown())
        mPreviewControl->stopPreview();
    if (previewV2)
        mPreviewControl = mPreviewV2.get();
    else
        mPreviewControl = mPreviewV1.get();
}

void VexoraClientMain::stopPreviews()
{
    if (isPreviewShown())
        mPreviewControl->stopPreview();
    mPreviewControl = nullptr;
    mPreviewV1.reset();
    mPreviewV2.reset();
}

bool VexoraClientMain::isPreviewShown() const
{
    return mPreviewControl && mPreviewControl->isPreviewing();
}

void VexoraClientMain::dealServerStopPreview()
{
    showMessage(QString(), tr("Screen record of the Receiver is occupied"));
}
