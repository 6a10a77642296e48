// The previews of the receiver's screen, driven through
// desktop_preview_control.
#include "mainwindow/vexoraclientmain.h"

#include "dialogs/dialogpublic.h"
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
    // A rebuild lets go of the old window (and its hold on the mirror
    // receiver) first, so the new one listens on the freed ports.
    if (mPreviewControl == mPreviewV2.get())
        mPreviewControl = nullptr;
    mPreviewV2.reset();
    mPreviewV2 = std::make_unique<desktop_preview_v2>();
    mPreviewV2->setMainWindow(this);
    connect(mPreviewV2.get(), &desktop_preview_v2::previewStopByServerSignal, this,
            &VexoraClientMain::dealServerStopPreview);
    // The mirrored preview is the only one so far; connecting picks the
    // preview per receiver once the snapshot preview exists.
    mPreviewControl = mPreviewV2.get();
}

void VexoraClientMain::stopPreviews()
{
    if (isPreviewShown())
        mPreviewControl->stopPreview();
    mPreviewControl = nullptr;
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
