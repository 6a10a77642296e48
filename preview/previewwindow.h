#pragma once

#include "preview/desktop_preview_control.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class MyLineEdit;
class PreviewDrawWidget;
class PreviewNotice;
class QPropertyAnimation;
class QPushButton;
class desktop_eventhelper;
class desktop_preview_toolbar;

// What the two preview windows (the snapshot preview and the mirrored
// preview) share: the parts laid over the receiver's picture, namely the
// full-screen button, the toolbar that slides in from the right edge with
// the handle that opens it (a quick click opens it, a long press or a drag
// does not), the drawing overlay, the hidden key-capture line edit and the
// notice dialog; the event channel to the receiver with the clicks, keys
// and typed text it carries; the toolbar's menu codes; and the normal-size
// rule. Closing the window only hides it and stops the preview.
//
// A window builds its picture widget first and then the parts
// (buildParts); it keeps its own picture, full-screen behaviour and
// preview start and stop.
class PreviewWindow : public QWidget, public desktop_preview_control {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget *parent = nullptr);
    ~PreviewWindow() override;

    void setTouchAllowed(bool allowed) override;
    // Title-bar buttons by orientation: no maximise button while turned by
    // 90 or 270 degrees (the next normal geometry is a portrait one).
    void setRotation(int degrees) override;
    void setMainWindow(QWidget *mainWindow) override;
    // After the receiver withdrew the permission: drawing goes off with a notice.
    void enforceTouchPermission() override;
    void showNormal() override;
    quint64 nativeWindowId() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    desktop_eventhelper *eventHelper() const { return m_eventHelper.get(); }
    bool isFullScreenMode() const { return m_fullScreen; }
    // The size of the last normal geometry; -1 x -1 before the first.
    QSize normalSize() const { return m_normalSize; }

public slots:
    void closeButtonEvent(bool checked);
    virtual void toggleFullscreen() = 0;
    // The normal geometry on the primary screen: 960 x 540 up to 1920
    // pixels wide, else width / 1.5 at 16:9; turned by 90 or 270 degrees
    // the screen height - 100 high at 9:16, without the full-screen button.
    // Centred.
    void showNormalWindow();
    void showToolBar();
    void hideToolBar();
    void showRightMenu();
    void hideRightMenu();
    // Codes 1 back, 2 home, 4 hide, 8 drawing on, 16 off, 32 clear. Back,
    // home, drawing on and clear need the receiver's permission; without
    // it the user gets a notice and nothing is sent.
    virtual void onMenuClicked(int code);
    void inputStringEvent(const QString &text);
    void keySendEvent(int code);

protected:
    // The parts, built over the window once its picture widget exists; the
    // line edit goes into `typingParent`.
    void buildParts(QWidget *typingParent);

    // The event channel: opened for a receiver and given to the overlay;
    // closing detaches the overlay and writes out what is still queued.
    void openEventHelper(const QString &receiverIp);
    void closeEventHelper();
    // Typing goes to the receiver unless the receiver is this computer.
    void captureTyping(const QString &receiverIp, const QString &localIp);
    // Shows the toolbar's handle, or neither handle nor toolbar.
    void setHandleVisible(bool visible);
    // The full-screen button's picture: "back to normal" while full screen.
    void showFullScreenButton();

    desktop_preview_toolbar *toolbar() const { return m_toolbar; }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Button, overlay, toolbar, handle and line edit to their places; the
    // toolbar hides and the handle shows.
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    bool m_touchAllowed = true;
    int m_rotation = 0;
    bool m_fullScreen = false;

private:
    void placeToolbar();
    void showNotice(const QString &text);

    QPushButton *m_resizeButton = nullptr;
    QPushButton *m_handle = nullptr;
    desktop_preview_toolbar *m_toolbar = nullptr;
    QPropertyAnimation *m_showAnimation = nullptr;
    QPropertyAnimation *m_hideAnimation = nullptr;
    PreviewDrawWidget *m_overlay = nullptr;
    MyLineEdit *m_lineEdit = nullptr;
    std::unique_ptr<desktop_eventhelper> m_eventHelper;
    std::unique_ptr<PreviewNotice> m_notice;
    QPointer<QWidget> m_mainWindow;
    QSize m_normalSize{-1, -1};
    QPoint m_toolbarHiddenPos;
    QPoint m_toolbarShownPos;

    // The last press on the handle.
    int m_pressGlobalY = 0;
    int m_pressHandleY = 0;
    quint32 m_pressTick = 0;
};
