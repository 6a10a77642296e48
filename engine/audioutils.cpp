/*
 * Manages the default playback device around a virtual cable: loads the cable as a null sink, puts
 * the user's device back once the cable has appeared, and can move the default off the cable.
 * Restores and installations share m_thread and the m_busy flag, so a start made while one runs is
 * turned away. The two queries have a thread each, and a request made during a run causes another
 * run instead. The destructor wakes a polling restore and then waits for all three threads.
 */
#include "engine/audioutils.h"

#include "core/logger.h"

#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

const QString kCableText = QStringLiteral("virtual audio cable");
const QString kScreenShareText = QStringLiteral("screenshare");
const QString kCableSinkName = QStringLiteral("tavelo_virtual_cable");
// Lower-cased it contains kCableText, which is how hasVirtualAudioCable can recognise the sink
// that loadVirtualCable adds.
const QString kCableDescription = QStringLiteral("Virtual Audio Cable");

} // namespace

AudioUtils *AudioUtils::instance()
{
    // Lives until the process ends; its destructor ends a restore still running.
    static AudioUtils utils;
    return &utils;
}

AudioUtils::~AudioUtils()
{
    {
        // Set under the mutex that pause() waits with, so the wake-up cannot fall between its
        // check and its sleep. Without it the waits below could last for the whole polling time.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    waitAndDelete(m_thread);
    waitAndDelete(m_switch.thread);
    waitAndDelete(m_cableCheck.thread);
}

// The QPointer is null once deleteLater has run, so a thread that is already gone is skipped. Call
// this on the thread that created the QThread: the deferred deletion runs there, so the two cannot
// overlap.
void AudioUtils::waitAndDelete(QPointer<QThread> &thread)
{
    if (thread) {
        thread->wait();
        delete thread.data();
    }
}

std::optional<plat::audio::SinkInfo> AudioUtils::defaultRenderEndpoint()
{
    const QString name = plat::audio::defaultSink();
    if (name.isEmpty())
        return std::nullopt;
    for (const plat::audio::SinkInfo &sink : plat::audio::sinks()) {
        if (sink.name == name)
            return sink;
    }
    // A default the server names but no longer lists: known by name only.
    plat::audio::SinkInfo unlisted;
    unlisted.name = name;
    return unlisted;
}

// Drops the sinks that cannot play, so a cable in that state does not count as present either.
QList<plat::audio::SinkInfo> AudioUtils::activeRenderEndpoints()
{
    QList<plat::audio::SinkInfo> active = plat::audio::sinks();
    active.erase(std::remove_if(active.begin(), active.end(),
                                [](const plat::audio::SinkInfo &sink) { return !sink.canPlay(); }),
                 active.end());
    return active;
}

bool AudioUtils::setDefaultEndpoint(const QString &id)
{
    LOG_DEBUG() << "set Audio output device name is " << id;
    return plat::audio::setDefaultSink(id);
}

void AudioUtils::restoreDefaultEndpoint(const std::optional<plat::audio::SinkInfo> &endpoint)
{
    if (endpoint && !endpoint->name.isEmpty())
        setDefaultEndpoint(endpoint->name);
}

bool AudioUtils::isVirtualAudioCable(const QString &friendlyName)
{
    return friendlyName.toLower().contains(kCableText);
}

bool AudioUtils::hasVirtualAudioCable()
{
    for (const plat::audio::SinkInfo &sink : activeRenderEndpoints()) {
        if (isVirtualAudioCable(sink.description)) {
            LOG_DEBUG() << "Find Vexora Audio " << sink.description;
            return true;
        }
    }
    return false;
}

// A negative result means that the sink was not loaded.
bool AudioUtils::loadVirtualCable()
{
    return plat::audio::loadNullSink(kCableSinkName, kCableDescription) >= 0;
}

void AudioUtils::startDeaultAudio(const QString &userDefault)
{
    // The exchange tests and claims the flag in one step. Only the winner writes m_userDefault and
    // m_installFirst, at a time when no restore thread is reading them.
    if (m_busy.exchange(true))
        return;
    LOG_DEBUG() << "AudioUtils::startDeaultAudio";
    m_userDefault = userDefault;
    m_installFirst = false;
    startRestoreThread();
}

bool AudioUtils::startInstallation()
{
    if (m_busy.exchange(true))
        return false;
    // install() fills this in with the device that is the default just before the cable is loaded.
    m_userDefault.clear();
    m_installFirst = true;
    startRestoreThread();
    return true;
}

void AudioUtils::startRestoreThread()
{
    // The previous restore's thread has ended (the flag was clear), but its
    // deferred deletion may not have run yet.
    waitAndDelete(m_thread);
    auto *thread = new QThread();
    // AudioUtils lives on another thread; a direct connection makes the slot run on the new thread
    // instead of being queued to that one.
    connect(thread, &QThread::started, this, &AudioUtils::doSetDeaultAudio, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    thread->start(QThread::InheritPriority);
}

// Keeps at most one thread per query. Requests during a run collapse into one repeat: three calls
// while the job runs set the same flag and cause one more run. The query is captured by reference
// and has to outlive its thread, which the destructor's waits ensure for the two members.
void AudioUtils::startQuery(Query &query, const QString &name, std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_queryMutex);
        if (query.running) {
            // A thread that has run its job already and is about to end
            // looks at this flag first.
            query.again = true;
            return;
        }
        query.running = true;
    }
    // The previous thread has left its loop; it ends at once.
    waitAndDelete(query.thread);
    QThread *thread = QThread::create([this, &query, job = std::move(job)]() {
        for (;;) {
            // Runs without the mutex, so a new request does not have to wait for the job.
            job();
            std::lock_guard<std::mutex> lock(m_queryMutex);
            // Testing again and clearing running happen under one lock. Otherwise a request
            // arriving between the two would set again on a thread that is about to end, and be
            // lost.
            if (!query.again) {
                query.running = false;
                return;
            }
            query.again = false;
        }
    });
    thread->setObjectName(name);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    query.thread = thread;
    thread->start(QThread::InheritPriority);
}

void AudioUtils::startSwitchToNoVexoraAudio()
{
    startQuery(m_switch, QStringLiteral("default device"), [this]() {
        // Both the job and the signal run on the query's thread, so receivers living on other
        // threads get the signal queued by default.
        switchToNoVexoraAudio();
        emit switchFinished();
    });
}

void AudioUtils::startCableCheck()
{
    startQuery(m_cableCheck, QStringLiteral("cable check"),
               [this]() { emit cableChecked(hasVirtualAudioCable()); });
}

bool AudioUtils::isQuerying() const
{
    for (const QPointer<QThread> &thread : {m_switch.thread, m_cableCheck.thread}) {
        if (thread && !thread->isFinished())
            return true;
    }
    return false;
}

// Only waits, including for a repeat already asked for; deletion stays with deleteLater or the
// next startQuery.
void AudioUtils::waitForQueries()
{
    for (QThread *thread : {m_switch.thread.data(), m_cableCheck.thread.data()}) {
        if (thread)
            thread->wait();
    }
}

// True when the interval has passed and polling may go on, false when the object is being
// destroyed. The predicate keeps a spurious wake-up from ending the wait early.
bool AudioUtils::pause()
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return !m_stopWake.wait_for(lock, std::chrono::milliseconds(m_timing.pollIntervalMs),
                                [this] { return m_stopping; });
}

// False both when the cable is already there and when loading it is refused; in either case the
// caller has nothing to restore.
bool AudioUtils::install()
{
    if (hasVirtualAudioCable()) {
        LOG_INFO() << "Virtual audio driver ready.";
        return false;
    }
    LOG_INFO() << "Install virtual audio  driver...";
    // The user's device, taken before the cable can become the default.
    const std::optional<plat::audio::SinkInfo> userDefault = defaultRenderEndpoint();
    const bool accepted = loadVirtualCable();
    LOG_INFO() << "Install virtual audio driver: " << (accepted ? "loaded" : "refused");
    m_userDefault = userDefault ? userDefault->name : QString();
    return accepted;
}

void AudioUtils::doSetDeaultAudio()
{
    // Already set when a start method led here; this covers a direct call.
    m_busy = true;
    if (!m_installFirst) {
        restore();
    } else {
        if (install())
            restore();
        // What the installation left, for whoever shows whether the cable
        // is there (the settings menu's check mark).
        emit cableChecked(hasVirtualAudioCable());
    }
    // From here a new start may overwrite m_userDefault and m_installFirst, so nothing below may
    // read them.
    m_busy = false;
    // The restore's own thread ends with it, before it would wait for events.
    if (QThread::currentThread() != thread())
        QThread::currentThread()->quit();
}

void AudioUtils::restore()
{
    LOG_DEBUG() << "AudioUtils::doSetDeaultAudio";
    // The user's device, from before the cable was added.
    std::optional<plat::audio::SinkInfo> remembered = defaultRenderEndpoint();
    // A name given by the caller or by install() wins over the present default, which may already
    // be the cable.
    if (!m_userDefault.isEmpty()) {
        remembered = plat::audio::SinkInfo();
        remembered->name = m_userDefault;
    }
    // Ends when the cable shows up, when the checks run out or when pause() reports the shutdown.
    // A lastCheck of 3 allows four checks with three pauses between them. The device is put back
    // in all three cases.
    for (int i = 1;; ++i) {
        LOG_DEBUG() << "AudioUtils::doSetDeaultAudio" << i;
        if (hasVirtualAudioCable() || i > m_timing.lastCheck || !pause())
            break;
    }
    restoreDefaultEndpoint(remembered);
    LOG_DEBUG() << "AudioUtils::doSetDeaultAudio" << " end !";
}

void AudioUtils::switchToNoVexoraAudio()
{
    const std::optional<plat::audio::SinkInfo> current = defaultRenderEndpoint();
    if (!current)
        return;
    // An unlisted default has an empty description and cannot be told from a cable, so it does not
    // count as the user's own device and the search goes on.
    if (!current->description.isEmpty() && !isVirtualAudioCable(current->description)) {
        LOG_DEBUG() << "AudioUtils::switchToNoVexoraAudio" << " current no the virtual audio return";
        return;
    }
    for (const plat::audio::SinkInfo &sink : activeRenderEndpoints()) {
        if (sink.name.isEmpty() || sink.description.isEmpty())
            continue;
        // Candidates are tested for both texts, while the current device above is tested for the
        // cable text alone.
        const QString lower = sink.description.toLower();
        if (!lower.contains(kCableText) && !lower.contains(kScreenShareText))
            setDefaultEndpoint(sink.name);
    }
}
