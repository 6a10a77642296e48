#pragma once

// The larger of the primary screen's width and height in pixels (the height
// when both are equal), as the widget kit's screen provider reports it; 0
// when there is no screen. GUI thread only.
int getScreenLongSide();
