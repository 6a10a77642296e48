#pragma once

#include "preview/previewwindow.h"

#include <QTimer>

class VideoPreview;

namespace Ui {
class desktop_preview_v2;
}

// Window title and icon of the mirrored preview, set by the local control
// API; a preview window built while they are not empty takes them.
extern QString gDEDerivoTitle;
extern QString gDEDerivoIcon;

// The mirrored preview: a top-level window that shows the receiver's own
// screen (VideoPreview), with the toolbar, drawing overlay, handle and
// event channel every preview window has, and restarts the mirror when no
// picture arrives (twice; the third loading timeout ends the preview).
// Built once with the main window, which drives it through
// desktop_preview_control.
class desktop_preview_v2 : public PreviewWindow {
    Q_OBJECT
public:
    static constexpr int RestartPauseMs = 1000;
    static constexpr int MaxRestarts = 2;

    explicit desktop_preview_v2(QWidget *parent = nullptr);
    ~desktop_preview_v2() override;

    void startPreview(const QString &receiverIp, const QString &localIp, bool hideToolbar) override;
    // A rotation the receiver reports changes nothing here.
    void resetServerRotation(int degrees) override;
    void stopPreview() override;
    // Whether the window is shown.
    bool isPreviewing() override;

    VideoPreview *videoPreview() const;

signals:
    void previewStopByServerSignal();

public slots:
    void toggleFullscreen() override;
    // The sound codes (64 off, 128 on) on top of the common ones.
    void onMenuClicked(int code) override;
    void SLOT_VideoLoadingStatus(int status);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reconnect();
    void restartPreview();

    Ui::desktop_preview_v2 *ui;
    QTimer m_restartTimer;
    QString m_receiverIp;
    int m_reconnectCount = 0;
};
