#pragma once

#include <QtGlobal>

// Converts a BGRA picture (the fourth byte ignored) into planar YUV 4:2:0 of
// the same size in one pass: every two source rows give two luma rows and
// one row of each chroma plane, each chroma sample the average of its 2 x 2
// block. ITU-R BT.601 with video (limited) range, as libswscale converts by
// default. Width and height must be even.
void bgraToI420(const uchar *src, int srcStride, int width, int height, uchar *y, int yStride, uchar *u, int uStride,
                uchar *v, int vStride);
