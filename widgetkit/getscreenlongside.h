#pragma once

// The larger of the primary screen's width and height in pixels (the height
// when both are equal); 0 when there is no screen. GUI thread only.
int getScreenLongSide();
