#pragma once

#include <QtGlobal>

// Converts a BGRA picture (the fourth byte ignored) into planar YUV 4:2:0 of
// the same size in one pass: every two source rows give two luma rows and
// one row of each chroma plane, each chroma sample the average of its 2 x 2
// block. ITU-R BT.601 with video (limited) range, as libswscale converts by
// default. Width and height must be even.
void bgraToI420(const uchar *src, int srcStride, int width, int height, uchar *y, int yStride, uchar *u, int uStride,
                uchar *v, int vStride);

// The same from a BGRA picture of twice the size in both directions (a 4K
// desktop cast at 1080p): each output pixel is the average of its 2 x 2
// source block (a box filter), each chroma sample the average of the 2 x 2
// output pixels it covers, as above. width and height are the output's and
// must be even; the source is 2 x width by 2 x height.
void bgraToI420Half(const uchar *src, int srcStride, int width, int height, uchar *y, int yStride, uchar *u,
                    int uStride, uchar *v, int vStride);
