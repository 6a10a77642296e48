#pragma once

#include "platform/window.h"

#include <QString>

namespace plat {

// The window's title (_NET_WM_NAME, else WM_NAME), through the calling
// thread's connection; empty when it has none or does not exist.
QString windowTitle(WindowHandle window);

} // namespace plat
