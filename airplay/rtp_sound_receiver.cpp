/*
 * Runs one thread per receiver that polls a control, a timing and a data socket and passes sound
 * datagrams to the callbacks. The setters only record a change under the mutex and signal the
 * wakeup; the thread collects the changes at the top of each pass and makes the callbacks itself,
 * so everything from audio_init to audio_destroy happens on that one thread. The order of calls is
 * init, start, stop, destroy, and start may follow stop again. Codec, key and peer address are
 * fixed at init, the ports at start.
 */
#include "airplay/rtp_sound_receiver.h"

#include "airplay/netutils.h"
#include "airplay/raop_log.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int maxDatagram = 32768;
constexpr int minDatagram = 12;
// Means that no flush is pending. It lies outside 0 to 65535 and differs from -1, so a sequence
// number and a plain flush can both be passed on.
constexpr int noFlush = -42;
constexpr int resendType = 0x56;
} // namespace

struct rtp_sound_receiver_t {
    raop_logger_t *logger = nullptr;
    raop_callbacks_t callbacks = {};
    raop_audio_format format = {};

    // Guards the two flags and the pending changes. The thread reads the sockets, the format and
    // the peer without it, which works because they are set before it starts and stay put until it
    // has been joined.
    std::mutex mutex;
    // Both flags are false only while stop waits for the thread; start refuses during that time,
    // so it cannot overwrite sockets still in use.
    bool running = false;
    bool stopped = true;
    std::thread thread;
    netutils_wakeup wakeup;

    // Pending changes, taken over by the thread.
    float volume = 0.0f;
    bool volumeChanged = false;
    int flush = noFlush;
    std::string metadata;
    bool metadataChanged = false;
    std::string coverart;
    bool coverartChanged = false;
    unsigned int progress[3] = {};
    bool progressChanged = false;

    in_addr_t peer = 0;   // network order: the only sender whose datagrams count
    char peerText[16] = {};
    unsigned short controlRemotePort = 0; // 0: never ask for retransmission
    int csock = -1;
    int tsock = -1;
    int dsock = -1;
};

namespace {

// Skips sockets that were never opened, and the -1 left behind makes a second call do nothing.
void closeSockets(rtp_sound_receiver_t *r)
{
    for (int *fd : {&r->csock, &r->tsock, &r->dsock}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// Takes the pending changes over and passes them on; false once the
// receiver is asked to stop.
bool applyPending(rtp_sound_receiver_t *r, void *session)
{
    float volume = 0;
    bool volumeChanged, metadataChanged, coverartChanged, progressChanged;
    int flush;
    std::string metadata, coverart;
    unsigned int progress[3];
    {
        // The lock covers only the copying. The callbacks run after it is released, so a slow one
        // does not hold up a thread calling a setter.
        std::lock_guard<std::mutex> lock(r->mutex);
        if (!r->running)
            return false;
        // Several changes of one kind between two passes collapse into the last one.
        volume = r->volume;
        volumeChanged = r->volumeChanged;
        r->volumeChanged = false;
        flush = r->flush;
        r->flush = noFlush;
        metadataChanged = r->metadataChanged;
        r->metadataChanged = false;
        // The local string is empty, so the swap takes the text without a copy and leaves the
        // pending one empty.
        metadata.swap(r->metadata);
        coverartChanged = r->coverartChanged;
        r->coverartChanged = false;
        coverart.swap(r->coverart);
        progressChanged = r->progressChanged;
        r->progressChanged = false;
        memcpy(progress, r->progress, sizeof progress);
    }
    const raop_callbacks_t &cb = r->callbacks;
    // A change whose callback is null has already been taken over and is simply forgotten.
    if (volumeChanged && cb.audio_set_volume)
        cb.audio_set_volume(cb.cls, session, volume);
    if (flush != noFlush && cb.audio_flush)
        cb.audio_flush(cb.cls, session, flush);
    if (metadataChanged && cb.audio_set_metadata)
        cb.audio_set_metadata(cb.cls, session, metadata.data(), metadata.size());
    if (coverartChanged && cb.audio_set_coverart)
        cb.audio_set_coverart(cb.cls, session, coverart.data(), coverart.size());
    if (progressChanged && cb.audio_set_progress)
        cb.audio_set_progress(cb.cls, session, progress[0], progress[1], progress[2]);
    return true;
}

// One datagram of at most 32768 bytes from the session's peer; a longer
// one is cut and dropped, and so is one from anyone else (-1 for both, and
// when nothing could be read).
ssize_t readDatagram(rtp_sound_receiver_t *r, int fd, std::vector<uint8_t> &buffer)
{
    struct sockaddr_in from = {};
    socklen_t length = sizeof from;
    // MSG_TRUNC makes the result the datagram's full length even when it was cut, which the length
    // test at the end relies on. MSG_DONTWAIT keeps the thread from hanging if poll reported a
    // datagram that can no longer be read.
    const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr *>(&from), &length);
    if (n < 0)
        return -1;
    // Both addresses are in network order, so they compare without conversion. The sender's port
    // is not looked at.
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != r->peer) {
        char sender[16];
        netutils_format_ipv4(reinterpret_cast<const unsigned char *>(&from.sin_addr.s_addr), sender);
        // Counted against the session, not the sender: a datagram's sender
        // address costs nothing to forge.
        raop_log_peer(r->logger, r->peerText, RAOP_LOG_WARNING, "Sound datagram from %s dropped: the session is %s's",
                      sender, r->peerText);
        return -1;
    }
    // A datagram of 40000 bytes gives n = 40000 against a buffer of 32768 and is dropped.
    return n > ssize_t(buffer.size()) ? -1 : n;
}

void udpThread(rtp_sound_receiver_t *r)
{
    const raop_callbacks_t &cb = r->callbacks;
    void *session = cb.audio_init(cb.cls, &r->format);
    std::vector<uint8_t> buffer(maxDatagram);
    while (applyPending(r, session)) {
        pollfd fds[4] = {{r->wakeup.fd, POLLIN, 0}, {r->csock, POLLIN, 0}, {r->tsock, POLLIN, 0},
                         {r->dsock, POLLIN, 0}};
        // Wakes for a datagram, for a signalled change or stop, and otherwise once a second. An
        // interrupted wait goes round the loop again.
        const int ready = poll(fds, 4, 1000);
        if (ready < 0 && errno != EINTR) {
            raop_log(r->logger, RAOP_LOG_ERR, "Sound receiver wait failed: %s", strerror(errno));
            break;
        }
        if (ready <= 0)
            continue;
        // Left undrained, the wakeup would stay readable and every later poll would return at
        // once.
        if (fds[0].revents)
            netutils_wakeup_drain(&r->wakeup);
        if (fds[1].revents & POLLIN) {
            const ssize_t n = readDatagram(r, r->csock, buffer);
            if (n > 11) {
                // The top bit is the RTP marker, not part of the type: 0xd6 gives 0x56.
                const int type = buffer[1] & 0x7f;
                raop_log_peer(r->logger, r->peerText, RAOP_LOG_DEBUG, "Got control packet of type 0x%02x", type);
                // Such a packet carries a whole sound datagram behind 4 bytes of its own, so it
                // needs at least 16 bytes.
                if (type == resendType && n - 4 >= minDatagram)
                    cb.audio_process(cb.cls, session, buffer.data() + 4, size_t(n - 4));
            }
        }
        // Read only to empty the socket; a waiting datagram would keep poll from ever sleeping.
        if (fds[2].revents & POLLIN) {
            if (readDatagram(r, r->tsock, buffer) >= 0)
                raop_log_peer(r->logger, r->peerText, RAOP_LOG_INFO, "Would have timing packet in queue");
        }
        if (fds[3].revents & POLLIN) {
            // One datagram per socket and pass: others keep the socket readable, and pending
            // changes get their turn in between.
            const ssize_t n = readDatagram(r, r->dsock, buffer);
            if (n >= minDatagram)
                cb.audio_process(cb.cls, session, buffer.data(), size_t(n));
        }
    }
    raop_log(r->logger, RAOP_LOG_INFO, "Exiting UDP RAOP thread");
    cb.audio_destroy(cb.cls, session);
}

} // namespace

rtp_sound_receiver_t *rtp_sound_receiver_init(raop_logger_t *logger, const raop_callbacks_t *callbacks, int codec,
                                              const unsigned char *remote, int remotelen, const unsigned char *aeskey,
                                              int aeskeylen, const unsigned char *aesiv, int aesivlen)
{
    // The thread calls these three without testing them; the other callbacks may be null.
    if (!callbacks || !callbacks->audio_init || !callbacks->audio_process || !callbacks->audio_destroy || !remote
        || remotelen != 4)
        return nullptr;
    rtp_sound_receiver_t *r = new rtp_sound_receiver_t;
    memcpy(&r->peer, remote, 4);
    netutils_format_ipv4(remote, r->peerText);
    r->logger = logger;
    r->callbacks = *callbacks;
    r->format.bits = 16;
    r->format.channels = 2;
    r->format.sample_rate = 44100;
    r->format.codec = codec;
    // A key that does not fit leaves the length at 0, as if none had been given. The IV is treated
    // the same way.
    if (aeskey && aeskeylen > 0 && aeskeylen <= int(sizeof r->format.aes_key)) {
        memcpy(r->format.aes_key, aeskey, size_t(aeskeylen));
        r->format.aes_key_length = aeskeylen;
    }
    if (aesiv && aesivlen > 0 && aesivlen <= int(sizeof r->format.aes_iv)) {
        memcpy(r->format.aes_iv, aesiv, size_t(aesivlen));
        r->format.aes_iv_length = aesivlen;
    }
    return r;
}

void rtp_sound_receiver_start(rtp_sound_receiver_t *r, int use_udp, unsigned short control_rport,
                              unsigned short timing_rport, unsigned short *control_lport,
                              unsigned short *timing_lport, unsigned short *data_lport)
{
    std::lock_guard<std::mutex> lock(r->mutex);
    if (r->running || !r->stopped || !use_udp)
        return;
    unsigned short ports[3] = {0, 0, 0};
    r->csock = socket_bind_any(&ports[0], 0, 1);
    r->tsock = socket_bind_any(&ports[1], 0, 1);
    r->dsock = socket_bind_any(&ports[2], 0, 1);
    // The wakeup comes last and is only made once all three sockets are open, so a failure leaves
    // nothing but sockets to close.
    if (r->csock < 0 || r->tsock < 0 || r->dsock < 0 || netutils_wakeup_init(&r->wakeup) < 0) {
        raop_log(r->logger, RAOP_LOG_INFO, "Initializing sockets failed");
        closeSockets(r);
        return;
    }
    (void)timing_rport;
    r->controlRemotePort = control_rport;
    r->format.control_port = ports[0];
    r->format.timing_port = ports[1];
    r->format.data_port = ports[2];
    if (control_lport)
        *control_lport = ports[0];
    if (timing_lport)
        *timing_lport = ports[1];
    if (data_lport)
        *data_lport = ports[2];
    r->running = true;
    r->stopped = false;
    // Must come after the ports and flags are set: audio_init gets the format, and the first pass
    // checks running.
    r->thread = std::thread(udpThread, r);
}

int rtp_sound_receiver_is_running(rtp_sound_receiver_t *r)
{
    std::lock_guard<std::mutex> lock(r->mutex);
    return r->running;
}

void rtp_sound_receiver_set_volume(rtp_sound_receiver_t *r, float volume_db)
{
    if (volume_db > 0.0f)
        volume_db = 0.0f;
    // Written as a negation so that NaN, which fails every comparison, also becomes -144.
    if (!(volume_db >= -144.0f))
        volume_db = -144.0f;
    std::lock_guard<std::mutex> lock(r->mutex);
    r->volume = volume_db;
    r->volumeChanged = true;
    netutils_wakeup_signal(&r->wakeup);
}

void rtp_sound_receiver_set_metadata(rtp_sound_receiver_t *r, const char *data, int datalen)
{
    std::lock_guard<std::mutex> lock(r->mutex);
    // Null data or a length of 0 or less gives an empty text, which is still passed on as a
    // change.
    r->metadata.assign(data ? data : "", data && datalen > 0 ? size_t(datalen) : 0);
    r->metadataChanged = true;
    netutils_wakeup_signal(&r->wakeup);
}

void rtp_sound_receiver_set_coverart(rtp_sound_receiver_t *r, const char *data, int datalen)
{
    std::lock_guard<std::mutex> lock(r->mutex);
    r->coverart.assign(data ? data : "", data && datalen > 0 ? size_t(datalen) : 0);
    r->coverartChanged = true;
    netutils_wakeup_signal(&r->wakeup);
}

void rtp_sound_receiver_set_progress(rtp_sound_receiver_t *r, unsigned int start, unsigned int curr,
                                     unsigned int end)
{
    std::lock_guard<std::mutex> lock(r->mutex);
    r->progress[0] = start;
    r->progress[1] = curr;
    r->progress[2] = end;
    r->progressChanged = true;
    netutils_wakeup_signal(&r->wakeup);
}

void rtp_sound_receiver_flush(rtp_sound_receiver_t *r, int next_seq)
{
    std::lock_guard<std::mutex> lock(r->mutex);
    r->flush = next_seq;
    netutils_wakeup_signal(&r->wakeup);
}

void rtp_sound_receiver_stop(rtp_sound_receiver_t *r)
{
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        if (!r->running || r->stopped)
            return;
        r->running = false;
        netutils_wakeup_signal(&r->wakeup);
    }
    // Joined without the mutex, because the thread needs it in applyPending to see that running is
    // false; holding it here would deadlock. A callback must not call this, since a thread cannot
    // join itself.
    r->thread.join();
    std::lock_guard<std::mutex> lock(r->mutex);
    closeSockets(r);
    netutils_wakeup_close(&r->wakeup);
    r->stopped = true;
}

void rtp_sound_receiver_destroy(rtp_sound_receiver_t *r)
{
    if (!r)
        return;
    // Destroying a std::thread that was not joined ends the program, so the stop has to come
    // before the delete.
    rtp_sound_receiver_stop(r);
    delete r;
}
