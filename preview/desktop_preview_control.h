#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// How the main window drives a preview of the receiver's screen. Both
// preview windows implement it, so the window picks one per receiver and
// treats them alike.
class desktop_preview_control {
public:
    virtual ~desktop_preview_control() = default;

    // Begin showing the receiver's screen and open the event channel.
    virtual void startPreview(const QString &receiverIp, const QString &localIp, bool hideToolbar) = 0;
    // Whether the receiver currently allows input and drawing from the preview.
    virtual void setTouchAllowed(bool allowed) = 0;
    // The receiver's screen orientation in degrees (0, 90, 180, 270).
    virtual void setRotation(int degrees) = 0;
    // A rotation change the receiver reports while the preview is shown.
    virtual void resetServerRotation(int degrees) = 0;
    // End the preview, close the event channel, hide the window.
    virtual void stopPreview() = 0;
    virtual void setMainWindow(QWidget *mainWindow) = 0;
    virtual bool isPreviewing() = 0;
    // After the receiver withdrew the permission: switch drawing off.
    virtual void enforceTouchPermission() = 0;
    virtual void showNormal() = 0;
    // The preview window's native (X11) window id.
    virtual quint64 nativeWindowId() = 0;
};
