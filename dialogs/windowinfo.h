#pragma once

#include "platform/window.h"

#include <QMetaType>
#include <QPixmap>
#include <QString>

// The handle of a window as the picker hands it to the main window: an X11
// window id (the desktop is the root window).
using HWND = plat::WindowHandle;

// What is cast: 0 the screen, 1 the extended screen, 2 one application
// window. The main window also knows 6 (open the picker with its screen and
// extended-screen choices); the picker ignores everything above 2.
using MirrorTool = int;

// One listed window, carried by value between the refresh thread and the
// picker's tiles.
struct WindowInfo {
    QString title;
    QPixmap icon;
    HWND hwnd = 0;
    QPixmap thumbnail;  // a still capture taken at the last refresh
    qint32 index = 0;   // 1-based place among the listed windows, topmost first
    bool selected = false;
    bool spare = false; // nothing sets or reads it; copied with the record
    bool visible = false; // the tile's last seen state of its window
};

Q_DECLARE_METATYPE(WindowInfo)

// Registers "HWND", "WindowInfo" and "MirrorTool" for queued signals.
void registerPickerMetaTypes();
