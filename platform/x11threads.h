#pragma once

namespace plat {

// Makes Xlib safe for use from several threads. Must run before any other
// Xlib call of the process: main calls it first, since workers open X
// connections of their own on their threads.
void initX11Threads();

} // namespace plat
