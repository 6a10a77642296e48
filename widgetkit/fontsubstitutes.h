#pragma once

// The forms name the Windows family "Microsoft YaHei" (also by its Chinese
// name). Linux has neither; this maps both to WenQuanYi Micro Hei, a
// sans-serif with Chinese, Japanese and Latin glyphs from Debian's
// fonts-wqy-microhei, then to Noto Sans CJK and DejaVu Sans where those are
// installed. Call once after the application object exists; calling again
// changes nothing.
void installFontSubstitutes();
