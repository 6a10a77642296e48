// libFuzzer target for the local control API's input: the bytes of a
// connection, cut as the socket would cut them (fuzzinput.h), joined into
// lines and read as commands, as each connection's endpoint does. Checks
// that the kept line end stays bounded, that only named, non-null commands
// run and in list order, and that no password or code reaches the log line.

#include "api/apicommands.h"
#include "connect/channellinebuffer.h"
#include "tests/fuzz/fuzzinput.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

namespace {

void checkLine(const QByteArray &line)
{
    const ApiCommandLine parsed = parseApiCommandLine(line);
    if (parsed.status != ApiCommandLine::Ok) {
        if (!parsed.commands.isEmpty())
            abort();
        return;
    }
    int previous = -1;
    for (int command : parsed.commands) {
        if (command <= previous || command >= ApiCommandCount)
            abort();
        if (!hasParameter(parsed.parameters, apiCommandNames().at(command)))
            abort();
        previous = command;
    }
    const QJsonObject logged = QJsonDocument::fromJson(apiLineForLog(parsed.object)).object();
    for (const char *secret : {"password", "pincode"}) {
        const QLatin1String key(secret);
        if (parsed.object.contains(key) && logged.value(key) != QJsonValue(QStringLiteral("***")))
            abort();
    }
    const QByteArray reply = apiReplyLine(parsed.object);
    if (reply.count('\n') != 1 || !reply.endsWith('\n'))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzzing::Chunked input = fuzzing::chunked(data, size);
    ChannelLineBuffer lines;
    for (const QByteArray &chunk : input.chunks) {
        const QByteArray ready = lines.feed(chunk);
        if (lines.pendingSize() > ChannelLineBuffer::kMaxPending)
            abort();
        for (const QByteArray &line : ready.split('\n')) {
            if (!line.trimmed().isEmpty())
                checkLine(line);
        }
    }
    return 0;
}
