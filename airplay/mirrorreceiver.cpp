/*
 * Connects the C callbacks of the airtune module to the video sink and the sound sink. The
 * constructor hands the module the static functions of Trampolines with this object as owner. A
 * callback that reaches a sink picks it under m_mutex, lists it in m_busy, calls it with the mutex
 * released and takes it off the list again. Whoever replaces or detaches a sink therefore changes
 * the pointer first and then waits until m_busy no longer names the old one. Sound takes one more
 * step: a SoundSession stays tied to the sink that made it, even after m_sound has changed. A
 * missing key is made on a thread that start() launches and the destructor joins.
 */
#include "airplay/mirrorreceiver.h"

#include "airplay/airtune.h"
#include "airplay/mirrorkeystore.h"
#include "airplay/mirrorsoundsink.h"
#include "airplay/mirrorvideosink.h"
#include "core/datafolder.h"
#include "core/logger.h"

#include <QSettings>

#include <algorithm>
#include <cstring>

namespace {

// The receiver's own lines go to the program log at information level,
// the service's at debug level.
void receiverLog(const QString &text)
{
    LOG_INFO() << qPrintable(text);
}

void programLog(const QString &text)
{
    LOG_DEBUG() << qPrintable(text);
}

// What became of the receiver's key: a key that cannot be used is an error
// the user has to mend.
void keyLog(const MirrorKeyStore::Key &key)
{
    if (key.outcome == MirrorKeyStore::Outcome::Refused || key.outcome == MirrorKeyStore::Outcome::NoKey)
        LOG_ERROR() << qPrintable(key.message);
    else
        LOG_INFO() << qPrintable(key.message);
}

// Guards the three values below. shared() holds it while it makes and starts the service, so two
// first callers cannot both try to bind the ports.
std::mutex sharedMutex;
// Weak, so this variable does not keep the service alive: lock() gives null once the last holder
// has let go, and the next shared() makes a new one.
std::weak_ptr<MirrorReceiver> sharedService;
quint16 sharedRtspPort = 51040;
quint16 sharedStreamPort = 51030;

} // namespace

// A sound session as the sound sink sees it, bound to the sink that made it.
struct MirrorReceiver::SoundSession {
    MirrorSoundSink *sink = nullptr;
    // Whatever audioInit returned. Null is a valid handle, so `ended` decides whether the session
    // may be used, not this pointer.
    void *handle = nullptr;
    bool ended = false; // the sink was replaced and has ended it already
};

// The C callbacks of the receiver's modules, forwarding to the sinks.
struct MirrorReceiver::Trampolines {
    static MirrorReceiver *self(void *owner) { return static_cast<MirrorReceiver *>(owner); }

    // Runs `call` on the current video sink, or drops it when there is none. The mutex is held
    // only inside enter and leave, so a sink that blocks in `call` does not keep other threads
    // from m_mutex.
    template <typename F>
    static void withVideo(void *owner, F call)
    {
        MirrorReceiver *r = self(owner);
        if (void *sink = r->enter(r->m_video)) {
            call(static_cast<MirrorVideoSink *>(sink));
            r->leave(sink);
        }
    }

    static void codecParam(void *owner, const uint8_t *data, size_t size)
    {
        withVideo(owner, [&](MirrorVideoSink *sink) { sink->setCodecParam(data, size); });
    }
    static void videoData(void *owner, const uint8_t *data, size_t size)
    {
        withVideo(owner, [&](MirrorVideoSink *sink) { sink->pushVideoData(data, size); });
    }
    // The news goes to whichever sink is the target now; the peer's address serves the log line
    // only.
    static void stoppedByServer(void *owner, const char *peer)
    {
        programLog(QStringLiteral("mirror receiver: %1 stopped mirroring").arg(QString::fromLatin1(peer)));
        withVideo(owner, [](MirrorVideoSink *sink) { sink->onStoppedByServer(); });
    }
    static void videoSetup(void *, const char *peer)
    {
        programLog(QStringLiteral(" --video_setup %1").arg(QString::fromLatin1(peer)));
    }
    static void videoClose(void *, const char *peer)
    {
        programLog(QStringLiteral(" video_close %1").arg(QString::fromLatin1(peer)));
    }
    static void streamLog(void *, const char *message) { programLog(QString::fromUtf8(message)); }
    static void receiverLog(void *, int, const char *message) { ::receiverLog(QString::fromUtf8(message)); }

    // Runs `call` on the session's sink unless the session was ended.
    template <typename F>
    static void withSession(void *owner, void *session, F call)
    {
        MirrorReceiver *r = self(owner);
        SoundSession *s = static_cast<SoundSession *>(session);
        std::unique_lock<std::mutex> lock(r->m_mutex);
        if (!s || s->ended)
            return;
        // Listed here by hand and not through enter(), because the test of `ended` and this entry
        // must happen under one lock. A concurrent setSoundSink then either finds the entry and
        // waits for the call, or has set `ended` before and the call is dropped.
        r->m_busy.push_back(s->sink);
        lock.unlock();
        call(s);
        r->leave(s->sink);
    }

    static void *audioInit(void *owner, const raop_audio_format *format)
    {
        MirrorReceiver *r = self(owner);
        // Null when no sound sink is set. The session is still made, but as ended, so its later
        // calls find a valid object and are dropped in withSession.
        void *sink = r->enter(r->m_sound);
        SoundSession *s = new SoundSession;
        s->sink = static_cast<MirrorSoundSink *>(sink);
        s->ended = sink == nullptr;
        if (sink)
            s->handle = s->sink->audioInit(*format);
        {
            // Listed before the call counts as finished, so a sink change
            // that waits for this call also ends this session.
            std::lock_guard<std::mutex> lock(r->m_mutex);
            r->m_sessions.push_back(s);
        }
        if (sink)
            r->leave(sink);
        return s;
    }
    static void audioProcess(void *owner, void *session, const uint8_t *data, size_t size)
    {
        withSession(owner, session, [&](SoundSession *s) { s->sink->audioProcess(s->handle, data, size); });
    }
    static void audioDestroy(void *owner, void *session)
    {
        MirrorReceiver *r = self(owner);
        SoundSession *s = static_cast<SoundSession *>(session);
        if (!s)
            return;
        // The session counts as ended from here on, so a sink change that
        // comes while the sink is ending it waits for that end instead of
        // ending the session a second time.
        std::unique_lock<std::mutex> lock(r->m_mutex);
        // Read before `ended` is set: whichever of this function and setSoundSink finds it false
        // ends the session at the sink, so audioDestroy runs once for a handle.
        const bool end = !s->ended;
        s->ended = true;
        if (end)
            r->m_busy.push_back(s->sink);
        lock.unlock();
        if (end) {
            s->sink->audioDestroy(s->handle);
            r->leave(s->sink);
        }
        // Locked again because setSoundSink walks m_sessions under this mutex: the pointer has to
        // leave the list before the object is deleted.
        lock.lock();
        r->m_sessions.erase(std::remove(r->m_sessions.begin(), r->m_sessions.end(), s), r->m_sessions.end());
        delete s;
    }
    static void audioFlush(void *owner, void *session, int next)
    {
        withSession(owner, session, [&](SoundSession *s) { s->sink->audioFlush(s->handle, next); });
    }
    static void audioVolume(void *owner, void *session, float db)
    {
        withSession(owner, session, [&](SoundSession *s) { s->sink->audioSetVolume(s->handle, db); });
    }
    static void audioMetadata(void *owner, void *session, const void *data, size_t size)
    {
        withSession(owner, session, [&](SoundSession *s) { s->sink->audioSetMetadata(s->handle, data, size); });
    }
    static void audioCoverart(void *owner, void *session, const void *data, size_t size)
    {
        withSession(owner, session, [&](SoundSession *s) { s->sink->audioSetCoverart(s->handle, data, size); });
    }
    static void audioProgress(void *owner, void *session, unsigned int start, unsigned int current, unsigned int end)
    {
        withSession(owner, session,
                    [&](SoundSession *s) { s->sink->audioSetProgress(s->handle, start, current, end); });
    }
};

MirrorReceiver::MirrorReceiver(const Options &options)
    : m_options(options)
{
    QSettings settings(options.settingsPath, QSettings::IniFormat);
    MirrorKeyStore::Key key = MirrorKeyStore::loadKey(settings, options.dataFolder);
    keyLog(key);
    const QByteArray hwAddress = MirrorKeyStore::hardwareAddress(settings);

    using T = Trampolines;
    airtune_config config;
    config.rtsp_port = options.rtspPort;
    config.stream_port = options.streamPort;
    // A refused key file means no control server: a text that cannot parse
    // makes the server's set-up fail, as a broken configured key should.
    config.pem_key = key.outcome == MirrorKeyStore::Outcome::Refused ? "" : key.pem.empty() ? nullptr : key.pem.c_str();
    // The path is kept for start(), which launches the key thread. With any other outcome
    // m_keyPath stays empty and that thread is not started.
    if (key.outcome == MirrorKeyStore::Outcome::Missing) {
        config.key_pending = true;
        m_keyPath = key.path;
    }
    // Copies as many bytes as the shorter side has, so neither the array nor the config field is
    // overrun.
    memcpy(config.hw_address, hwAddress.constData(), size_t(qMin(hwAddress.size(), int(sizeof config.hw_address))));
    // The trampolines cast this pointer back to the receiver, so the object has to stay at its
    // address for as long as m_airtune exists.
    config.callbacks.cls = this;
    config.callbacks.owner = this;
    config.callbacks.video_setup = T::videoSetup;
    config.callbacks.video_close = T::videoClose;
    config.callbacks.stopped_by_server = T::stoppedByServer;
    config.callbacks.audio_init = T::audioInit;
    config.callbacks.audio_process = T::audioProcess;
    config.callbacks.audio_destroy = T::audioDestroy;
    config.callbacks.audio_flush = T::audioFlush;
    config.callbacks.audio_set_volume = T::audioVolume;
    config.callbacks.audio_set_metadata = T::audioMetadata;
    config.callbacks.audio_set_coverart = T::audioCoverart;
    config.callbacks.audio_set_progress = T::audioProgress;
    config.stream = {this, T::codecParam, T::videoData, T::streamLog};
    config.log = T::receiverLog;
    config.log_cls = this;
    m_airtune = airtune_init(&config);
    // Only after airtune_init, because config.pem_key may point into this text.
    MirrorKeyStore::wipe(key.pem);
}

MirrorReceiver::~MirrorReceiver()
{
    // Set before the join so that key generation can stop early. The join comes before
    // airtune_free because makeKey still uses m_airtune, and a std::thread destroyed while
    // joinable would terminate the program.
    m_keyAbort = true;
    if (m_keyThread.joinable())
        m_keyThread.join();
    airtune_free(m_airtune);
}

void MirrorReceiver::makeKey(QString path)
{
    MirrorKeyStore::Key key = MirrorKeyStore::generateKey(path, m_keyAbort, m_options.generateKey);
    keyLog(key);
    // After an abort the key is not handed over, as the receiver is about to go. A failed
    // generation passes null, so the module learns of that outcome too.
    if (!m_keyAbort)
        airtune_set_key(m_airtune, key.outcome == MirrorKeyStore::Outcome::Generated ? key.pem.c_str() : nullptr);
    MirrorKeyStore::wipe(key.pem);
}

std::shared_ptr<MirrorReceiver> MirrorReceiver::shared()
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    // Turns the weak pointer into a holder in one step, so a service found here cannot disappear
    // before it is returned.
    std::shared_ptr<MirrorReceiver> service = sharedService.lock();
    if (!service) {
        Options options;
        options.rtspPort = sharedRtspPort;
        options.streamPort = sharedStreamPort;
        options.dataFolder = dataFolder();
        options.settingsPath = settingsIniPath();
        service = std::make_shared<MirrorReceiver>(options);
        service->start();
        sharedService = service;
    }
    return service;
}

void MirrorReceiver::setSharedPorts(quint16 rtspPort, quint16 streamPort)
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    sharedRtspPort = rtspPort;
    sharedStreamPort = streamPort;
}

// The key thread depends on the control server existing, not on the result of airtune_start. A
// thread that has finished but was not joined is still joinable, so a start() after a stop() does
// not make a second key.
bool MirrorReceiver::start()
{
    const bool started = airtune_start(m_airtune) == 0;
    // Once: the key thread ends when the key is made, and is joined when
    // the receiver goes.
    if (!m_keyPath.isEmpty() && !m_keyThread.joinable() && airtune_has_server(m_airtune))
        m_keyThread = std::thread(&MirrorReceiver::makeKey, this, m_keyPath);
    return started;
}

void MirrorReceiver::stop()
{
    airtune_stop(m_airtune);
}

bool MirrorReceiver::hasControlServer() const
{
    return airtune_has_server(m_airtune);
}

quint16 MirrorReceiver::rtspPort() const
{
    return airtune_rtsp_port(m_airtune);
}

quint16 MirrorReceiver::streamPort() const
{
    return airtune_stream_port(m_airtune);
}

bool MirrorReceiver::startPreviewFor(MirrorVideoSink *sink, const QString &receiverAddress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tried before m_video changes, so a refused address leaves the previous target in place. Both
    // steps run under m_mutex, which keeps target and allowed peer in step when two previews start
    // at the same time.
    if (airtune_set_allowed_peer(m_airtune, receiverAddress.toLatin1().constData()) < 0) {
        programLog(QStringLiteral("mirror receiver: %1 is no IPv4 address").arg(receiverAddress));
        return false;
    }
    m_video = sink;
    return true;
}

void MirrorReceiver::stopPreviewFor(MirrorVideoSink *sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A preview that is no longer the target must not touch the allowed peer, which by now belongs
    // to the preview that replaced it.
    if (m_video == sink)
        airtune_set_allowed_peer(m_airtune, nullptr);
}

void MirrorReceiver::detach(MirrorVideoSink *sink)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_video == sink) {
        m_video = nullptr;
        airtune_set_allowed_peer(m_airtune, nullptr);
    }
    // Waits even when `sink` was not the target, because a call begun earlier may still run.
    // Example: A blocks in pushVideoData, B starts and becomes the target; detach(A) leaves B
    // alone but returns only when A's call has ended.
    waitIdle(lock, sink);
}

void MirrorReceiver::setSoundSink(MirrorSoundSink *sink)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    void *old = m_sound;
    m_sound = sink;
    // With no old sink there is nothing to end, and setting the same sink again must not cut off
    // its running sessions.
    if (!old || old == sink)
        return;
    // The old sink's sessions end now; their datagrams are dropped from here
    // on. Sessions that start while the wait runs are caught by the second pass.
    std::vector<void *> handles;
    // Needs m_mutex held. Marking a session as ended and collecting its handle go together, so the
    // second pass skips what the first one took.
    const auto endSessions = [&] {
        for (SoundSession *s : m_sessions) {
            if (s->sink == old && !s->ended) {
                s->ended = true;
                handles.push_back(s->handle);
            }
        }
    };
    endSessions();
    waitIdle(lock, old);
    endSessions();
    // The sink ends its sessions without the mutex, so callbacks for the new sink are not held up.
    // Only the copied handles are used from here on, since a session's own thread may delete the
    // SoundSession meanwhile.
    lock.unlock();
    for (void *handle : handles)
        static_cast<MirrorSoundSink *>(old)->audioDestroy(handle);
}

// Takes the member by reference so that it is read under the lock. Passed by value it would be
// read before, and the sink could be detached between that read and the entry in m_busy.
void *MirrorReceiver::enter(void *const &current)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (current)
        m_busy.push_back(current);
    return current;
}

void MirrorReceiver::leave(void *sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removes one entry only. A sink is listed once per running call: with a frame and a stop
    // under way m_busy holds it twice, and after the first leave the other entry still makes
    // detach wait.
    const auto it = std::find(m_busy.begin(), m_busy.end(), sink);
    if (it != m_busy.end())
        m_busy.erase(it);
    // Wakes all waiters, as they may be waiting for different sinks; each checks the list for its
    // own.
    m_idle.notify_all();
}

// The mutex is released during the wait, so members may have changed when this returns. Calling it
// from inside a call into the same sink would wait for itself forever.
void MirrorReceiver::waitIdle(std::unique_lock<std::mutex> &lock, void *sink)
{
    m_idle.wait(lock, [&] { return std::find(m_busy.begin(), m_busy.end(), sink) == m_busy.end(); });
}
