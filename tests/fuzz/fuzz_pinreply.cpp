// libFuzzer target for the PIN lookup service's answer.

#include "connect/pincode.h"
#include "tests/fuzz/fuzzinput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The whole input is the answer, with no leading control byte, so a plain reply serves as a
    // seed.
    const QString address = PinCode::addressFromAnswer(fuzzing::bytes(data, size));
    // An empty address passes; one holding a double quote ends the run as a crash.
    if (address.contains(QLatin1Char('"')))
        abort();
    return 0;
}
