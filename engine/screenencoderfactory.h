#pragma once

#include "encoder/iscreenencoder.h"

#include <functional>
#include <memory>

// How the mirroring loop makes its encoders: the hardware encoder when it
// is usable, else (or when it fails) the software encoder. Tests replace
// the parts to make either fail.
struct ScreenEncoderFactory {
    std::function<bool()> hardwareAvailable;
    std::function<std::unique_ptr<IScreenEncoder>()> createHardware;
    std::function<std::unique_ptr<IScreenEncoder>()> createSoftware;

    // Quick Sync (isQSVAvailable, QSVEncoder) and x264 (FFEncoder).
    static ScreenEncoderFactory standard();
};
