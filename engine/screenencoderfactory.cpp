#include "engine/screenencoderfactory.h"

#include "encoder/core/qsvencoder.h"
#include "encoder/ffencoder.h"

ScreenEncoderFactory ScreenEncoderFactory::standard()
{
    ScreenEncoderFactory f;
    f.hardwareAvailable = [] { return isQSVAvailable(); };
    f.createHardware = [] { return std::unique_ptr<IScreenEncoder>(new QSVEncoder); };
    f.createSoftware = [] { return std::unique_ptr<IScreenEncoder>(new FFEncoder); };
    return f;
}
