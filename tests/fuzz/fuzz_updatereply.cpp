// libFuzzer target for the update service's answer: the reply table (what
// is offered, where from, the checksum) and the release notes as the dialog
// decodes them.

#include "app/versionupdate.h"
#include "tests/fuzz/fuzzinput.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// Made once and never destroyed: the fuzzer ends the process with exit(),
// and Qt's application must not be torn down from there.
QCoreApplication *application = nullptr;
int applicationArgc = 1;
char applicationName[] = "fuzz";
char *applicationArgv[] = {applicationName, nullptr};
std::unique_ptr<QTemporaryDir> home;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    // The skip version is read from the data folder: a private one.
    home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home->path().toUtf8());
    application = new QCoreApplication(applicationArgc, applicationArgv);
    QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VersionUpdate update;
    const QByteArray body = fuzzing::bytes(data, size);
    update.parseReply(body);
    (void)update.packageUrl().scheme();
    (void)QString::fromUtf8(QByteArray::fromPercentEncoding(body));
    return 0;
}
