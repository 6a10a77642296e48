// Runs the mirror receiver service for the Python tests and reports what
// reaches its consumer, one JSON object per line on standard output:
//
//   {"event":"ready","rtsp":P,"stream":P,"control":true}
//   {"event":"codec","size":N,"sha256":"..."}
//   {"event":"frame","size":N,"sha256":"..."}
//   {"event":"stopped"}                         (TEARDOWN of type 119)
//   {"event":"sound_init","codec":2,"data_port":P,"control_port":P,"timing_port":P}
//   {"event":"sound","size":N,"sequence":S,"sha256":"..."}
//   {"event":"sound_flush","next":S}  {"event":"sound_volume","db":V}  {"event":"sound_end"}
//
// Commands on standard input, one per line: "allow <IPv4>" (the preview's
// receiver box), "detach", "quit". The program's log goes to standard error.
//
//   receiver_host <rtsp port> <stream port> <settings.ini> <data folder>

#include "airplay/mirrorreceiver.h"
#include "airplay/mirrorsoundsink.h"
#include "airplay/mirrorvideosink.h"
#include "core/logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Needed because main() blocks in getline and runs no event loop, so the sink callbacks that
// arrive meanwhile come from other threads and would mix their output with its replies.
std::mutex outputMutex;

void report(QJsonObject record)
{
    // Compact JSON has no line breaks, so one record is one line. It is built before the lock is
    // taken, which keeps the hold down to the write itself.
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    std::lock_guard<std::mutex> lock(outputMutex);
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fputc('\n', stdout);
    // Standard output to a pipe is fully buffered; without the flush a test waiting for an event
    // would not see it yet.
    fflush(stdout);
}

// Lowercase hex digest, 64 characters. fromRawData wraps the caller's bytes without copying them,
// which is enough because the hash is finished before this returns.
QString sha256(const void *data, size_t size)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromRawData(static_cast<const char *>(data), int(size)),
                                 QCryptographicHash::Sha256)
            .toHex());
}

class Sinks : public MirrorVideoSink, public MirrorSoundSink {
public:
    void setCodecParam(const uint8_t *data, size_t size) override
    {
        report({{"event", "codec"}, {"size", qint64(size)}, {"sha256", sha256(data, size)}});
    }
    void pushVideoData(const uint8_t *data, size_t size) override
    {
        report({{"event", "frame"}, {"size", qint64(size)}, {"sha256", sha256(data, size)}});
    }
    void onStoppedByServer() override { report({{"event", "stopped"}}); }

    void *audioInit(const raop_audio_format &f) override
    {
        report({{"event", "sound_init"}, {"codec", f.codec}, {"bits", f.bits}, {"channels", f.channels},
                {"rate", f.sample_rate}, {"data_port", f.data_port}, {"control_port", f.control_port},
                {"timing_port", f.timing_port}});
        // The session handle. The other sound callbacks ignore it, so the output doesn't tell
        // which session a line belongs to.
        return this;
    }
    void audioProcess(void *, const uint8_t *datagram, size_t size) override
    {
        // Bytes 2 and 3 hold the sequence number, high byte first: 0x01 0x2c gives 1 << 8 | 44 =
        // 300. The hash and the size cover the whole datagram, header included.
        report({{"event", "sound"}, {"size", qint64(size)}, {"sequence", datagram[2] << 8 | datagram[3]},
                {"sha256", sha256(datagram, size)}});
    }
    void audioDestroy(void *) override { report({{"event", "sound_end"}}); }
    void audioFlush(void *, int next) override { report({{"event", "sound_flush"}, {"next", next}}); }
    void audioSetVolume(void *, float db) override { report({{"event", "sound_volume"}, {"db", double(db)}}); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Log::Logger::instance().setLoggingLevel(Log::TraceLevel);
    Log::Logger::instance().addDestination(std::make_unique<Log::DebugOutputDestination>());
    if (argc != 5) {
        fprintf(stderr, "usage: receiver_host <rtsp port> <stream port> <settings.ini> <data folder>\n");
        return 2;
    }
    MirrorReceiver::Options options;
    options.rtspPort = quint16(atoi(argv[1]));
    options.streamPort = quint16(atoi(argv[2]));
    options.settingsPath = QString::fromLocal8Bit(argv[3]);
    options.dataFolder = QString::fromLocal8Bit(argv[4]);

    // Declared before the receiver so that it is destroyed after it; the receiver holds plain
    // pointers to it.
    Sinks sinks;
    MirrorReceiver receiver(options);
    receiver.setSoundSink(&sinks);
    const bool started = receiver.start();
    // Sent even when start() fails, with "started" false, and commands are still read then. The
    // ports are asked of the receiver, since an argument of 0 leaves the choice to the system.
    report({{"event", "ready"}, {"rtsp", receiver.rtspPort()}, {"stream", receiver.streamPort()},
            {"control", receiver.hasControlServer()}, {"started", started}});

    std::string line;
    // End of input leaves the loop just as "quit" does, so a test that closes the pipe also gets
    // an orderly shutdown. Unknown lines are skipped without a reply.
    while (std::getline(std::cin, line)) {
        if (line.rfind("allow ", 0) == 0) {
            const bool ok = receiver.startPreviewFor(&sinks, QString::fromStdString(line.substr(6)));
            report({{"event", "allowed"}, {"ok", ok}});
        } else if (line == "detach") {
            // Takes away the video side only; sound keeps being reported.
            receiver.detach(&sinks);
            report({{"event", "detached"}});
        } else if (line == "quit") {
            break;
        }
    }
    receiver.detach(&sinks);
    // Ends a session that is still running, so its "sound_end" comes before "exit".
    receiver.setSoundSink(nullptr);
    receiver.stop();
    report({{"event", "exit"}});
    return 0;
}
