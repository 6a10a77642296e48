#include "platform/audio.h"
#include "platform/pulse/sinkports.h"

#include <QByteArray>
#include <QDebug>

#include <pulse/pulseaudio.h>

#include <cstring>

namespace plat::audio {

namespace {

// How long a call may wait for the sound server, connecting included: a
// server that accepted the connection but stopped answering must not hold
// the caller (often the GUI thread) for good.
constexpr pa_usec_t kAnswerLimitUs = 5 * PA_USEC_PER_SEC;

// A connection to the sound server with a threaded main loop. Callbacks run
// on the loop's thread and only wake the waiting caller; every other use
// holds the loop's lock (the Lock helper below).
class Connection {
public:
    Connection()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return;
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Tavelo");
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, &Connection::wake, m_loop);
        if (pa_threaded_mainloop_start(m_loop) < 0)
            return;
        m_started = true;
        pa_threaded_mainloop_lock(m_loop);
        m_limit = pa_context_rttime_new(m_context, pa_rtclock_now() + kAnswerLimitUs, &Connection::expire, this);
        // Never start a server of our own: no server means no sound.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            for (;;) {
                const pa_context_state_t state = pa_context_get_state(m_context);
                if (state == PA_CONTEXT_READY) {
                    m_ready = true;
                    break;
                }
                if (!PA_CONTEXT_IS_GOOD(state) || m_expired)
                    break;
                pa_threaded_mainloop_wait(m_loop);
            }
        }
        pa_threaded_mainloop_unlock(m_loop);
    }

    ~Connection()
    {
        if (m_context) {
            if (m_started)
                pa_threaded_mainloop_lock(m_loop);
            if (m_limit)
                pa_threaded_mainloop_get_api(m_loop)->time_free(m_limit);
            pa_context_disconnect(m_context);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_unref(m_context);
            if (m_started)
                pa_threaded_mainloop_unlock(m_loop);
        }
        if (m_loop) {
            if (m_started)
                pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
        }
    }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isReady() const { return m_ready; }
    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }

    // Waits (lock held) until the operation has completed; consumes it.
    bool finish(pa_operation *op)
    {
        if (!op)
            return false;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) || m_expired) {
                qWarning("plat::audio: the sound server did not answer in time");
                pa_operation_cancel(op);
                pa_operation_unref(op);
                return false;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        pa_operation_unref(op);
        return true;
    }

    static void wake(pa_context *, void *loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    }

private:
    // The answer limit has passed: every wait of this connection ends (a
    // capture's reads, which wait for sound, do not look at it).
    static void expire(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
    {
        auto *c = static_cast<Connection *>(self);
        c->m_expired = true;
        pa_threaded_mainloop_signal(c->m_loop, 0);
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_time_event *m_limit = nullptr;
    bool m_started = false;
    bool m_ready = false;
    bool m_expired = false; // written on the loop's thread, read under its lock
};

class Lock {
public:
    explicit Lock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

// What a callback hands back to the waiting caller.
struct Reply {
    pa_threaded_mainloop *loop = nullptr;
    bool success = false;
    QString text;
    QList<SinkInfo> sinks;
    uint32_t index = PA_INVALID_INDEX;
};

void wakeReply(Reply *reply)
{
    pa_threaded_mainloop_signal(reply->loop, 0);
}

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *reply = static_cast<Reply *>(userdata);
    if (info && info->default_sink_name) {
        reply->text = QString::fromUtf8(info->default_sink_name);
        reply->success = true;
    }
    wakeReply(reply);
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *reply = static_cast<Reply *>(userdata);
    if (eol == 0 && info) {
        SinkInfo sink;
        sink.name = QString::fromUtf8(info->name);
        sink.description = QString::fromUtf8(info->description ? info->description : "");
        sink.muted = info->mute != 0;
        sink.volumePercent = int((quint64(pa_cvolume_avg(&info->volume)) * 100 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
        sink.channels = info->sample_spec.channels;
        sink.rate = int(info->sample_spec.rate);
        sink.ownerModule = info->owner_module == PA_INVALID_INDEX ? -1 : int(info->owner_module);
        sink.activePort = activePortState(*info);
        reply->sinks.append(sink);
        reply->success = true;
        return;
    }
    wakeReply(reply);
}

void onIndex(pa_context *, uint32_t index, void *userdata)
{
    auto *reply = static_cast<Reply *>(userdata);
    reply->success = index != PA_INVALID_INDEX;
    reply->index = index;
    wakeReply(reply);
}

void onSuccess(pa_context *, int success, void *userdata)
{
    auto *reply = static_cast<Reply *>(userdata);
    reply->success = success != 0;
    wakeReply(reply);
}

} // namespace

PortState activePortState(const pa_sink_info &info)
{
    if (info.n_ports == 0)
        return PortState::NoPorts;
    if (!info.active_port)
        return PortState::NoActivePort;
    switch (info.active_port->available) {
    case PA_PORT_AVAILABLE_YES:
        return PortState::Plugged;
    case PA_PORT_AVAILABLE_NO:
        return PortState::Unplugged;
    default:
        return PortState::Unknown;
    }
}

namespace {

// Runs an operation that reports through onSuccess (start makes it with the
// reply to fill); true when the server carried it out.
template <typename Start>
bool succeeded(Connection &c, Start start)
{
    Reply reply;
    reply.loop = c.loop();
    Lock lock(c.loop());
    return c.finish(start(&reply)) && reply.success;
}

QList<SinkInfo> listSinks(Connection &c, const QString *only)
{
    Reply reply;
    reply.loop = c.loop();
    Lock lock(c.loop());
    pa_operation *op = only ? pa_context_get_sink_info_by_name(c.context(), only->toUtf8().constData(), onSinkInfo, &reply)
                            : pa_context_get_sink_info_list(c.context(), onSinkInfo, &reply);
    if (!c.finish(op))
        return {};
    return reply.sinks;
}

} // namespace

bool serverReachable()
{
    return Connection().isReady();
}

QString defaultSink()
{
    Connection c;
    if (!c.isReady())
        return QString();
    Reply reply;
    reply.loop = c.loop();
    Lock lock(c.loop());
    if (!c.finish(pa_context_get_server_info(c.context(), onServerInfo, &reply)))
        return QString();
    return reply.text;
}

QList<SinkInfo> sinks()
{
    Connection c;
    if (!c.isReady())
        return {};
    return listSinks(c, nullptr);
}

bool setDefaultSink(const QString &name)
{
    Connection c;
    if (!c.isReady() || name.isEmpty())
        return false;
    const QByteArray sink = name.toUtf8();
    return succeeded(c, [&](Reply *reply) {
        return pa_context_set_default_sink(c.context(), sink.constData(), onSuccess, reply);
    });
}

std::optional<bool> sinkMute(const QString &name)
{
    Connection c;
    if (!c.isReady() || name.isEmpty())
        return std::nullopt;
    const QList<SinkInfo> found = listSinks(c, &name);
    if (found.isEmpty())
        return std::nullopt;
    return found.first().muted;
}

bool setSinkMute(const QString &name, bool mute)
{
    Connection c;
    if (!c.isReady() || name.isEmpty())
        return false;
    const QByteArray sink = name.toUtf8();
    return succeeded(c, [&](Reply *reply) {
        return pa_context_set_sink_mute_by_name(c.context(), sink.constData(), mute ? 1 : 0, onSuccess, reply);
    });
}

std::optional<SinkInfo> findSinkByDescription(const QString &part, Qt::CaseSensitivity cs)
{
    for (const SinkInfo &sink : sinks()) {
        if (sink.description.contains(part, cs))
            return sink;
    }
    return std::nullopt;
}

namespace {

// The description as a double-quoted value of the server's property-list
// parser, where a backslash takes the next character as it is. Single
// quotes are escaped too: the whole list travels in single quotes as one
// module argument, and that parser ends a quoted value only at a quote that
// no backslash protects (it keeps the backslashes for the inner parser).
QByteArray quotedValue(const QByteArray &text)
{
    QByteArray out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\'' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + '"';
}

bool isValidSinkName(const QString &name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (QChar ch : name) {
        const ushort u = ch.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray nullSinkArguments(const QString &sinkName, const QString &description)
{
    return "sink_name=" + sinkName.toUtf8() + " sink_properties='device.description="
        + quotedValue(description.toUtf8()) + "'";
}

} // namespace

int loadNullSink(const QString &sinkName, const QString &description)
{
    if (!isValidSinkName(sinkName)) {
        qWarning("plat::audio::loadNullSink: unusable sink name %s", qPrintable(sinkName));
        return -1;
    }
    Connection c;
    if (!c.isReady())
        return -1;
    // The server would give a second sink of the same name a suffix; one
    // name, one sink.
    if (!listSinks(c, &sinkName).isEmpty()) {
        qWarning("plat::audio::loadNullSink: a sink %s exists already", qPrintable(sinkName));
        return -1;
    }
    const QByteArray arguments = nullSinkArguments(sinkName, description);
    Reply reply;
    reply.loop = c.loop();
    Lock lock(c.loop());
    if (!c.finish(pa_context_load_module(c.context(), "module-null-sink", arguments.constData(), onIndex, &reply))
        || !reply.success) {
        qWarning("plat::audio::loadNullSink: the server refused module-null-sink %s", arguments.constData());
        return -1;
    }
    return int(reply.index);
}

bool unloadModule(int index)
{
    Connection c;
    if (!c.isReady() || index < 0)
        return false;
    return succeeded(c, [&](Reply *reply) {
        return pa_context_unload_module(c.context(), uint32_t(index), onSuccess, reply);
    });
}

// ---------------------------------------------------------------------------

struct LoopbackCapture::Private {
    Connection connection;
    pa_stream *stream = nullptr;
    SampleSpec spec;
    // The fragment pa_stream_peek gave and how much of it was handed out.
    const char *fragment = nullptr;
    size_t fragmentSize = 0;
    size_t fragmentOffset = 0;

    static void wakeStream(pa_stream *, void *loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    }
    static void wakeRead(pa_stream *, size_t, void *loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    }

    ~Private()
    {
        if (!stream)
            return;
        Lock lock(connection.loop());
        if (fragment || fragmentSize)
            pa_stream_drop(stream);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
};

LoopbackCapture::LoopbackCapture() = default;

LoopbackCapture::~LoopbackCapture()
{
    close();
}

bool LoopbackCapture::open(const QString &sink, SampleSpec *got)
{
    close();
    auto p = std::make_unique<Private>();
    if (!p->connection.isReady() || sink.isEmpty()) {
        qWarning("plat::audio::LoopbackCapture::open: no sound server");
        return false;
    }
    const QList<SinkInfo> found = listSinks(p->connection, &sink);
    if (found.isEmpty() || found.first().channels <= 0 || found.first().rate <= 0) {
        qWarning("plat::audio::LoopbackCapture::open: no sink %s", qPrintable(sink));
        return false;
    }
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = uint32_t(found.first().rate);
    spec.channels = uint8_t(found.first().channels);
    pa_channel_map map;
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);

    pa_threaded_mainloop *loop = p->connection.loop();
    Lock lock(loop);
    p->stream = pa_stream_new(p->connection.context(), "Tavelo loopback", &spec, &map);
    if (!p->stream)
        return false;
    pa_stream_set_state_callback(p->stream, &Private::wakeStream, loop);
    pa_stream_set_read_callback(p->stream, &Private::wakeRead, loop);
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr); // every field "server's choice"...
    attr.fragsize = uint32_t(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &spec)); // ...but 10 ms pieces
    const QByteArray monitor = sink.toUtf8() + ".monitor";
    if (pa_stream_connect_record(p->stream, monitor.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0)
        return false;
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(p->stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            qWarning("plat::audio::LoopbackCapture::open: %s refused", monitor.constData());
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
    const pa_sample_spec *actual = pa_stream_get_sample_spec(p->stream);
    p->spec.rate = int(actual->rate);
    p->spec.channels = int(actual->channels);
    if (got)
        *got = p->spec;
    // On the failures above, the lock goes before p (declared first), whose
    // destructor takes it again to free the stream.
    std::lock_guard<std::mutex> guard(m_mutex);
    d = std::move(p);
    return true;
}

qint64 LoopbackCapture::read(char *data, qint64 maxSize)
{
    if (m_interrupted)
        return 0;
    if (!d || !d->stream)
        return -1;
    const qint64 frameBytes = d->spec.bytesPerFrame();
    maxSize -= maxSize % frameBytes;
    if (maxSize <= 0)
        return -1;
    // At least about 10 ms at a time: a busy sound server passes on what it
    // has in pieces of a few frames, and a reader that does its work per read
    // would then fall behind the sound for good.
    const qint64 wanted = qMin(maxSize, qMax<qint64>(1, d->spec.rate / 100) * frameBytes);
    qint64 copied = 0;
    Lock lock(d->connection.loop());
    for (;;) {
        if (m_interrupted)
            return copied;
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(d->stream)))
            return copied > 0 ? copied : -1;
        if (d->fragmentSize == 0) {
            const void *fragment = nullptr;
            size_t size = 0;
            if (pa_stream_peek(d->stream, &fragment, &size) < 0)
                return copied > 0 ? copied : -1;
            if (size == 0) {
                pa_threaded_mainloop_wait(d->connection.loop());
                continue;
            }
            if (!fragment) { // a hole in the stream: nothing to hand out
                pa_stream_drop(d->stream);
                continue;
            }
            d->fragment = static_cast<const char *>(fragment);
            d->fragmentSize = size;
            d->fragmentOffset = 0;
        }
        const size_t n = qMin<size_t>(size_t(maxSize - copied), d->fragmentSize - d->fragmentOffset);
        std::memcpy(data + copied, d->fragment + d->fragmentOffset, n);
        copied += qint64(n);
        d->fragmentOffset += n;
        if (d->fragmentOffset >= d->fragmentSize) {
            pa_stream_drop(d->stream);
            d->fragment = nullptr;
            d->fragmentSize = d->fragmentOffset = 0;
        }
        if (copied >= wanted)
            return copied;
    }
}

void LoopbackCapture::interrupt()
{
    m_interrupted = true;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (d && d->connection.loop()) {
        Lock lock(d->connection.loop());
        pa_threaded_mainloop_signal(d->connection.loop(), 0);
    }
}

void LoopbackCapture::close()
{
    std::unique_ptr<Private> old;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        old = std::move(d);
    }
}

} // namespace plat::audio
