#pragma once

#include "platform/audio.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

class QThread;

// Keeps the default playback device off the virtual audio cable outside a
// cast. The cable is a sound device the casting engine makes the default
// while it casts; here it is a PulseAudio null sink whose description holds
// "Virtual Audio Cable". Devices are the sound server's sinks, and a
// device's friendly name is the sink's description.
//
// Two jobs: after the cable was installed, wait for it to appear and give
// the user's device back the default (on a one-shot thread of its own); and
// at start-up, move the default off the cable when the cable is the default.
// Every call talks to the sound server over a short connection of its own,
// so a missing server makes each one return at once with nothing done. A
// server that takes the connection and never answers holds each call up to
// its limit of a few seconds: the window's uses therefore go through the
// start... operations, which run the calls on a thread of their own and
// return at once.
class AudioUtils : public QObject {
    Q_OBJECT
public:
    // How the restore waits for the cable: checks pollIntervalMs apart,
    // ending after the check numbered lastCheck + 1.
    struct Timing {
        int pollIntervalMs = 1000;
        int lastCheck = 60;
    };

    // The one object of the process.
    static AudioUtils *instance();
    ~AudioUtils() override;

    void setTiming(const Timing &timing) { m_timing = timing; }

    // The default playback device, or nothing without a sound server.
    static std::optional<plat::audio::SinkInfo> defaultRenderEndpoint();
    // The playback devices that can play, in the server's order: those
    // without ports, and those whose port in use is not known to be
    // unplugged (an HDMI output without a screen is left out).
    static QList<plat::audio::SinkInfo> activeRenderEndpoints();
    // Makes the device with this sink name the default.
    static bool setDefaultEndpoint(const QString &id);
    // Makes the device the default again; nothing for none.
    static void restoreDefaultEndpoint(const std::optional<plat::audio::SinkInfo> &endpoint);
    // Whether a device's friendly name, lower-cased, contains "virtual audio cable".
    static bool isVirtualAudioCable(const QString &friendlyName);
    // Whether a device that is the cable exists.
    static bool hasVirtualAudioCable();

    // The cable's installation: loads the null sink "tavelo_virtual_cable"
    // described as "Virtual Audio Cable". True when the server took it.
    static bool loadVirtualCable();

    // Starts the restore on a thread of its own unless one runs. The
    // device to give the default back to is userDefault (a sink name) when
    // given, else whatever is the default when the thread starts.
    void startDeaultAudio(const QString &userDefault = QString());
    // True from startDeaultAudio until the restore has ended.
    bool isBusy() const { return m_busy.load(); }

    // When the default is the cable (or its name cannot be read), makes each
    // device that is neither the cable nor a screen-share device the default
    // in turn, so the last of them stays the default.
    void switchToNoVexoraAudio();
    // The same on a thread of its own; switchFinished() follows from that
    // thread. Asked again while one runs, it runs once more after it.
    void startSwitchToNoVexoraAudio();
    // hasVirtualAudioCable on a thread of its own; cableChecked() follows
    // from that thread. Asked again while one runs, the check runs once more
    // after it, so every request is answered by a check that began after it.
    void startCableCheck();
    // True while one of these two runs.
    bool isQuerying() const;
    // Returns once neither runs (at most the sound server's answer limit of
    // a few seconds).
    void waitForQueries();

    // The cable's installation, on the restore's thread unless a restore
    // runs (false then, and nothing starts): when the cable is there
    // already, nothing more; otherwise remembers the user's device, loads
    // the cable and, when the server took it, restores the user's device as
    // startDeaultAudio does. Busy from here until it has ended; its last
    // step emits cableChecked() from that thread.
    bool startInstallation();

signals:
    void switchFinished();
    void cableChecked(bool present);

public slots:
    // The restore itself, on its thread: remembers the user's device, checks
    // for the cable until it appears or the checks run out, then makes the
    // remembered device the default again.
    void doSetDeaultAudio();

private:
    AudioUtils() = default;
    // Sleeps between two checks; false when the object is going away.
    bool pause();
    // Starts the restore's thread running doSetDeaultAudio (m_busy is set).
    void startRestoreThread();
    // The installation's first part, on the restore's thread: true when
    // the cable was loaded (m_userDefault then names the user's device).
    bool install();
    // The restore's checks and the user's device made the default again.
    void restore();
    static void waitAndDelete(QPointer<QThread> &thread);
    // One kind of query and the thread that runs it.
    struct Query {
        QPointer<QThread> thread;
        bool running = false; // under m_queryMutex, like again
        bool again = false;   // asked for while it ran: it runs once more
    };
    // Runs job on a thread of its own named name, kept in query; while that
    // runs, job is run once more after it instead.
    void startQuery(Query &query, const QString &name, std::function<void()> job);

    Timing m_timing;
    std::atomic<bool> m_busy{false};
    QPointer<QThread> m_thread;
    std::mutex m_queryMutex;
    Query m_switch;
    Query m_cableCheck;
    QString m_userDefault; // set on the GUI thread before the thread starts
    bool m_installFirst = false; // likewise: the restore thread installs first

    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;
};
