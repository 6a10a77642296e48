#include "encoder/core/qsvencoder.h"

// Placeholder until the Quick Sync encoder is built: never available, and
// every operation fails, so the software encoder is always chosen.

bool isQSVAvailable()
{
    return false;
}

QSVEncoder::QSVEncoder() = default;
QSVEncoder::~QSVEncoder() = default;

int QSVEncoder::init(int, int, const void *, int, int, int)
{
    return -3; // unsupported
}

int QSVEncoder::getHeader(uchar *, int *length)
{
    if (length)
        *length = 0;
    return -1;
}

int QSVEncoder::encode(const uchar *, uchar *, int *, int)
{
    return -1;
}

int QSVEncoder::close()
{
    return 0;
}
