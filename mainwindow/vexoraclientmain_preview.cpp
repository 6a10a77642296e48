// The previews of the receiver's screen, driven through
// desktop_preview_control.
#include "mainwindow/vexoraclientmain.h"

#include "core/logger.h"
#include "dialogs/dialogpublic.h"
#include "platform/windowraise.h"
#include "preview/desktop_preview.h"
#include "preview/desktop_preview_control.h"
#include "preview/desktop_preview_v2.h"
#include "preview/previewnotice.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The previews' notices appear in the program's notice dialog.
class DialogPublicNotice : public PreviewNotice {
public:
    QWidget *widget() override { return &m_dialog; }
    void showMessage(const QString &title, const QString &text) override { m_dialog.showMessage(title, text); }

private:
    DialogPublic m_dialog;
};

// Brings a window just shown to the front once it is exposed: before, the
// window manager has not mapped it and ignores requests about it.
class FrontWhenExposed : public QObject {
public:
    explicit FrontWhenExposed(QWindow *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window->isExposed()) {
            plat::bringWindowToFront(quint64(m_window->winId()), true);
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWindow *m_window;
};

} // namespace

void VexoraClientMain::startPreviewInFront()
{
    if (!mPreviewControl)
        return;
    mPreviewControl->startPreview(mConnection.server.ip, mLocalAddress, false);
    bringPreviewToFront();
}

void VexoraClientMain::bringPreviewToFront()
{
    if (!mPreviewControl)
        return;
    const quint64 id = mPreviewControl->nativeWindowId();
    const QWidget *preview = id ? QWidget::find(WId(id)) : nullptr;
    QWindow *window = preview ? preview->windowHandle() : nullptr;
    if (window && !window->isExposed()) {
        if (!window->findChild<FrontWhenExposed *>(QString(), Qt::FindDirectChildrenOnly))
            new FrontWhenExposed(window);
        return;
    }
    // On top of the keep-above main window, it must be kept above as well.
    plat::bringWindowToFront(id, true);
}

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
    choosePreview(mConnection.isPreviewV2Version);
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
