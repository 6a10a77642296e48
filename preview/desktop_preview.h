#pragma once

#include "preview/previewwindow.h"

#include <memory>

class ImageLoader;
class SnapshotDecoder;

namespace Ui {
class desktop_preview;
}

// The snapshot preview, for receivers that cannot mirror their screen to
// the PC: it asks the receiver for a JPEG of its screen five times a second
// (ImageLoader) and shows each picture that arrives complete, with the
// toolbar, drawing overlay, handle and event channel every preview window
// has. Pictures are decoded off the GUI thread (SnapshotDecoder), so a
// picture the receiver makes huge or sends too fast never holds the
// window. Built once with the main window, which drives it through
// desktop_preview_control.
class desktop_preview : public PreviewWindow {
    Q_OBJECT
public:
    explicit desktop_preview(QWidget *parent = nullptr);
    ~desktop_preview() override;

    void startPreview(const QString &receiverIp, const QString &localIp, bool hideToolbar) override;
    // The rotation the receiver reports, with the normal geometry applied
    // at once and once more a second later.
    void resetServerRotation(int degrees) override;
    void stopPreview() override;
    // True while a loader runs.
    bool isPreviewing() override;

    ImageLoader *loader() const { return m_loader.get(); }
    SnapshotDecoder *decoder() const { return m_decoder; }

public slots:
    void toggleFullscreen() override;

private:
    void showPicture(const QImage &image);

    Ui::desktop_preview *ui;
    SnapshotDecoder *m_decoder;
    std::unique_ptr<ImageLoader> m_loader;
};
