// Plugs the virtual monitor in, prints how many monitors the desktop has,
// and exits without plugging it out or destroying it: the program's exit
// must switch the monitor off.

#include "engine/virtualmonitor.h"
#include "platform/screen.h"
#include "platform/x11threads.h"

#include <cstdio>

int main()
{
    plat::initX11Threads();
    if (createVirtualMonitor() != 0)
        return 1;
    std::printf("monitors %d\n", plat::monitorCount());
    std::fflush(stdout);
    return 0;
}
