#pragma once

#include "platform/window.h"

#include <QRect>
#include <QString>

// Presentation programs showing a slide show. The programs are known by
// their process names: WPS Presentation ("wpp", and "wps" as WPS names its
// other binary) and LibreOffice ("soffice.bin"). A slide show is such a
// program's window covering exactly the primary screen. LibreOffice runs
// every module in one process, so its window only counts when its title is
// not an editor's ("<document> - LibreOffice Impress" and the like; the
// slide show is titled after the document alone).
namespace slideshow {

bool isPresentationProgram(const QString &processName);

// The rule above for one window.
bool isSlideShow(const QString &processName, const QString &title, const QRect &windowRect, const QRect &primaryRect);

// The executable name of the process that owns the window (_NET_WM_PID
// and /proc); empty when unknown.
QString windowProcessName(plat::WindowHandle window);

// The foreground window when it is a slide show, else 0.
plat::WindowHandle foregroundSlideShow();

} // namespace slideshow
