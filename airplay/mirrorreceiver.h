#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MirrorSoundSink;
class MirrorVideoSink;
struct airtune_t;

// The embedded mirror receiver as one service of the process: the
// RTSP-style server (TCP 51040) and the stream server (TCP 51030) that a
// receiver box mirrors its screen and sound into. Every preview uses the
// same service (MirrorReceiver::shared()), so the ports are bound once
// however many preview objects exist.
//
// A preview starts showing with startPreviewFor(sink, box address): from
// then on the box's frames and its stop go to that sink (the preview that
// asked most recently), and the servers accept that box besides this
// computer's own 127.0.0.1; every other peer is closed at once. Before any
// start, and again once that preview stops (stopPreviewFor) or detaches,
// only 127.0.0.1 may connect. The sound path registers one MirrorSoundSink
// for all sound sessions.
//
// The receiver's RSA key is read where the receiver is made. When there is
// none yet (the first start), it is made on a thread of the receiver's own:
// the RTSP-style server takes its port at once and answers once the key is
// ready; nothing waits for it.
//
// Shutdown order for a preview: make a blocked pushVideoData return (close
// its queue), then detach(sink), then let go of the service.
class MirrorReceiver {
public:
    struct Options {
        quint16 rtspPort = 51040;  // 0: any free port (tests)
        quint16 streamPort = 51030;
        QString settingsPath;      // settings.ini: the key file setting and the hardware address
        QString dataFolder;        // where the generated key is kept
        // Makes a new key's PEM text (empty: OpenSSL's RSA 2048); runs on
        // the receiver's key thread and should return soon once `abort` is set.
        std::function<std::string(int bits, const std::atomic<bool> &abort)> generateKey;
    };

    explicit MirrorReceiver(const Options &options);
    ~MirrorReceiver();
    MirrorReceiver(const MirrorReceiver &) = delete;
    MirrorReceiver &operator=(const MirrorReceiver &) = delete;

    // The process-wide service, made and started on first use with the
    // ports of setSharedPorts (default 51040/51030), the program's
    // settings.ini and data folder; stopped and freed when the last holder
    // lets go.
    static std::shared_ptr<MirrorReceiver> shared();
    // Ports for the next shared() that makes the service (tests).
    static void setSharedPorts(quint16 rtspPort, quint16 streamPort);

    // Listens; false when either server could not (logged; the other runs).
    bool start();
    void stop();
    // Whether the RTSP-style server exists (a refused key file leaves only
    // the stream server).
    bool hasControlServer() const;
    quint16 rtspPort() const;
    quint16 streamPort() const;

    // Makes `sink` the target of frames and of the box's stop, and lets the
    // box at `receiverAddress` (IPv4 text) connect. Returns false (nothing
    // changes) when the address is no IPv4 address.
    bool startPreviewFor(MirrorVideoSink *sink, const QString &receiverAddress);
    // The preview of `sink` stopped: when it is the current target, its box
    // may no longer connect (connections already open stay). Frames still
    // go to it until another preview starts or it detaches.
    void stopPreviewFor(MirrorVideoSink *sink);
    // `sink` gets nothing more: returns once no call into it runs. Another
    // sink stays the target.
    void detach(MirrorVideoSink *sink);
    // The sound path (null: sessions are dropped). Sessions of a previous
    // sink are ended with its audioDestroy before this returns.
    void setSoundSink(MirrorSoundSink *sink);

private:
    struct SoundSession;
    struct Trampolines;
    friend struct Trampolines;

    // Marks a call into `sink` as running, so detaching waits for it.
    void *enter(void *const &current);
    void leave(void *sink);
    void waitIdle(std::unique_lock<std::mutex> &lock, void *sink);

    void makeKey(QString path);

    Options m_options;
    airtune_t *m_airtune = nullptr;
    // Makes the key when there is none yet; ends before m_airtune goes.
    std::thread m_keyThread;
    std::atomic<bool> m_keyAbort{false};
    QString m_keyPath; // where a key is to be made; empty when there is one

    std::mutex m_mutex;
    std::condition_variable m_idle;
    void *m_video = nullptr; // MirrorVideoSink
    void *m_sound = nullptr; // MirrorSoundSink
    std::vector<void *> m_busy;
    std::vector<SoundSession *> m_sessions;
};
