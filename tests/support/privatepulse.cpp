/*
 * Runs a PulseAudio server as a child process on a socket in a temporary folder, and starts the
 * command-line clients that work with it. start() launches the server, points this process's
 * PULSE_SERVER at the socket and polls with pactl() until the server answers; the other client
 * calls need that to have succeeded. Players from keepAwake() belong to the object and end in
 * stop(), which also runs on destruction, while those from play() belong to the caller.
 */
#include "privatepulse.h"

#include "childprocess.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cmath>

namespace testenv {

PrivatePulse::PrivatePulse() = default;

PrivatePulse::~PrivatePulse()
{
    stop();
}

QString PrivatePulse::server() const
{
    return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/native");
}

bool PrivatePulse::start(QString *whyNot)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
        *whyNot = QStringLiteral("pulseaudio or pactl is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        *whyNot = QStringLiteral("no temporary folder");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // State, runtime files and the cookie of this server stay in its own folder.
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
    env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.path());
    // An inherited address names another server, so it is kept out of this one's environment.
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process = std::make_unique<ChildProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir.path() + QStringLiteral("/pulse.out"));
    // Staying in the foreground keeps the server a direct child that stop() can signal, and
    // without an idle limit it survives the gaps between clients. No default script is read (-n),
    // so it starts with the two modules named here.
    m_process->start(program, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                               QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
                               QStringLiteral("--disable-shm=yes"),
                               QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                                   + m_dir.path() + QStringLiteral("/native"),
                               QStringLiteral("--load=module-null-sink sink_name=speakers "
                                              "sink_properties=device.description=Speakers"),
                               QStringLiteral("--log-target=file:") + m_dir.path() + QStringLiteral("/pulse.log")});
    if (!m_process->waitForStarted(5000)) {
        *whyNot = QStringLiteral("pulseaudio did not start");
        return false;
    }
    qputenv("PULSE_SERVER", server().toLocal8Bit());
    QElapsedTimer clock;
    clock.start();
    // A started process may not listen yet, so pactl is tried again after 50 ms pauses until it
    // succeeds, the server exits or 15 s have passed.
    while (clock.elapsed() < 15000 && m_process->state() == QProcess::Running) {
        if (pactl({QStringLiteral("info")})) {
            pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
            return true;
        }
        QThread::msleep(50);
    }
    QFile log(m_dir.path() + QStringLiteral("/pulse.log"));
    log.open(QIODevice::ReadOnly);
    *whyNot = QStringLiteral("pulseaudio did not answer: ") + QString::fromLocal8Bit(log.readAll().right(2000));
    stop();
    return false;
}

bool PrivatePulse::keepAwake(const QString &sink)
{
    std::unique_ptr<QProcess> p = std::make_unique<ChildProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server());
    p->setProcessEnvironment(env);
    p->start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                       QStringLiteral("--latency-msec=10"), QStringLiteral("--device=") + sink,
                                       QStringLiteral("/dev/zero")});
    if (!p->waitForStarted(5000))
        return false;
    m_keepers.push_back(std::move(p));
    return true;
}

void PrivatePulse::stop()
{
    // The players read /dev/zero and would not end by themselves, so they are killed outright,
    // before the server goes.
    for (auto &keeper : m_keepers) {
        keeper->kill();
        keeper->waitForFinished(5000);
    }
    m_keepers.clear();
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // With the pointer empty, a second stop(), such as the destructor's, returns early.
    m_process.reset();
}

bool PrivatePulse::pactl(const QStringList &args, QByteArray *out) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    // An exit code means something only after a normal exit, so a crash counts as failure.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int PrivatePulse::addNullSink(const QString &name, const QString &description, int channels, int rate) const
{
    QByteArray out;
    // pactl prints the new module's index, such as "23" and a newline, which is trimmed and parsed
    // below. The nested quotes keep a description with spaces in one property.
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                QStringLiteral("sink_name=") + name,
                QStringLiteral("sink_properties=\"device.description='%1'\"").arg(description),
                QStringLiteral("channels=%1").arg(channels), QStringLiteral("rate=%1").arg(rate)},
               &out))
        return -1;
    bool ok = false;
    const int index = out.trimmed().toInt(&ok);
    return ok ? index : -1;
}

bool PrivatePulse::writeToneWav(const QString &path, double frequency, double seconds, double amplitude, int rate)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const quint32 frames = quint32(seconds * rate);
    // A frame is two 16-bit samples, 4 bytes: 0.5 s at 44100 Hz gives 22050 frames and 88200 data
    // bytes.
    const quint32 dataBytes = frames * 4;
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36, so 88200 data bytes give 88236.
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4) << quint16(16);
    s.writeRawData("data", 4);
    s << dataBytes;
    for (quint32 i = 0; i < frames; ++i) {
        // Full scale is 32767, so amplitudes up to 1 fit 16 bits; 0.5 peaks near 16384. Both
        // channels get the same sample.
        const qint16 v = qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        s << v << v;
    }
    return s.status() == QDataStream::Ok;
}

std::unique_ptr<QProcess> PrivatePulse::play(const QString &wavPath, const QString &sink) const
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server());
    p->setProcessEnvironment(env);
    // A short latency: a long one keeps a null sink rendering in big blocks.
    p->start(QStringLiteral("paplay"), {QStringLiteral("--latency-msec=20"), QStringLiteral("--device=") + sink, wavPath});
    if (!p->waitForStarted(5000))
        return nullptr;
    // stop() keeps no track of this player; the caller waits for it or ends it.
    return p;
}

} // namespace testenv
