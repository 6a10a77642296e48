#include "engine/slideshow.h"

#include "platform/processes.h"
#include "platform/screen.h"
#include "platform/windowtitle.h"

namespace slideshow {

bool isPresentationProgram(const QString &processName)
{
    return processName == QLatin1String("wpp") || processName == QLatin1String("wps")
        || processName == QLatin1String("soffice.bin");
}

bool isSlideShow(const QString &processName, const QString &title, const QRect &windowRect, const QRect &primaryRect)
{
    if (!isPresentationProgram(processName) || windowRect.isEmpty() || windowRect != primaryRect)
        return false;
    if (processName == QLatin1String("soffice.bin"))
        return !title.contains(QLatin1String("LibreOffice"));
    return true;
}

QString windowProcessName(plat::WindowHandle window)
{
    const qint64 pid = plat::windowPid(window);
    return pid > 0 ? plat::processExeName(pid) : QString();
}

plat::WindowHandle foregroundSlideShow()
{
    const plat::WindowHandle window = plat::foregroundWindow();
    if (!window)
        return 0;
    const QString name = windowProcessName(window);
    if (!isPresentationProgram(name)) // spare the title and geometry queries
        return 0;
    return isSlideShow(name, plat::windowTitle(window), plat::windowRect(window), plat::primaryRect()) ? window : 0;
}

} // namespace slideshow
