#include "platform/x11threads.h"

#include <X11/Xlib.h>

namespace plat {

void initX11Threads()
{
    XInitThreads();
}

} // namespace plat
