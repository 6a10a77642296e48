#pragma once

#include "preview/desktop_preview_control.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class MyLineEdit;
class PreviewDrawWidget;
class PreviewNotice;
class QPropertyAnimation;
class QPushButton;
class VideoPreview;
class desktop_eventhelper;
class desktop_preview_toolbar;

namespace Ui {
class desktop_preview_v2;
}

// Window title and icon of the mirrored preview, set by the local control
// API; a preview window built while they are not empty takes them.
extern QString gDEDerivoTitle;
extern QString gDEDerivoIcon;

// The mirrored preview: a top-level window that shows the receiver's own
// screen (VideoPreview), sends the user's clicks, drags, keys and typed text
// to the receiver over the event channel, lets the user draw over the
// picture, offers a sliding toolbar and a full-screen button, and restarts
// the mirror when no picture arrives (twice; the third loading timeout ends
// the preview). Closing the window only hides it and stops the preview.
// Built once with the main window, which drives it through
// desktop_preview_control.
class desktop_preview_v2 : public QWidget, public desktop_preview_control {
    Q_OBJECT
public:
    static constexpr int RestartPauseMs = 1000;
    static constexpr int MaxRestarts = 2;

    explicit desktop_preview_v2(QWidget *parent = nullptr);
    ~desktop_preview_v2() override;

    void startPreview(const QString &receiverIp, const QString &localIp, bool hideToolbar) override;
    void setTouchAllowed(bool allowed) override;
    void setRotation(int degrees) override;
    void resetServerRotation(int degrees) override;
    void stopPreview() override;
    void setMainWindow(QWidget *mainWindow) override;
    bool isPreviewing() override;
    void enforceTouchPermission() override;
    void showNormal() override;
    quint64 nativeWindowId() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    VideoPreview *videoPreview() const;
    bool isFullScreenMode() const { return m_fullScreen; }
    desktop_eventhelper *eventHelper() const { return m_eventHelper.get(); }

signals:
    void previewStopByServerSignal();

public slots:
    void closeButtonEvent(bool checked);
    void toggleFullscreen();
    void showNormalWindow();
    void showToolBar();
    void hideToolBar();
    void showRightMenu();
    void hideRightMenu();
    void onMenuClicked(int code);
    void inputStringEvent(const QString &text);
    void keySendEvent(int code);
    void SLOT_VideoLoadingStatus(int status);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void openEventHelper();
    void closeEventHelper();
    void reconnect();
    void restartPreview();
    void showNotice(const QString &text);
    void updateResizeButton();
    void placeToolbar();

    Ui::desktop_preview_v2 *ui;
    QPushButton *m_resizeButton;
    QPushButton *m_handle;
    desktop_preview_toolbar *m_toolbar;
    QPropertyAnimation *m_showAnimation;
    QPropertyAnimation *m_hideAnimation;
    PreviewDrawWidget *m_overlay;
    MyLineEdit *m_lineEdit;
    std::unique_ptr<desktop_eventhelper> m_eventHelper;
    std::unique_ptr<PreviewNotice> m_notice;
    QTimer m_restartTimer;

    QString m_receiverIp;
    bool m_touchAllowed = true;
    int m_rotation = 0;
    bool m_fullScreen = false;
    int m_reconnectCount = 0;
    QPointer<QWidget> m_mainWindow;
    QPoint m_toolbarHiddenPos;
    QPoint m_toolbarShownPos;

    // The last press on the toolbar handle.
    int m_pressGlobalY = 0;
    int m_pressHandleY = 0;
    quint32 m_pressTick = 0;
};
