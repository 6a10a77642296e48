#pragma once

#include <QString>

#include <atomic>

// The ports of the receiver the client is connecting or connected to. The
// connect paths reset the table before each attempt and apply the receiver's
// "getListenedPort" reply; every channel reads its port when it connects.
// Ports are atomic: the connect paths write them on their threads while the
// channels read them on theirs.
class socketPortTool {
public:
    static socketPortTool *instance();

    int getMirrorDataPort() const { return m_mirrorDataPort; }
    int getRtspPort() const { return m_rtspPort; }
    int getHeartbeatPort() const { return m_heartbeatPort; }
    int getRemoteControlPort() const { return m_remoteControlPort; }
    int getMirrorStatePort() const { return m_mirrorStatePort; }
    int getMessengerPort() const { return m_messengerPort; }

    void setMirrorDataPort(int port) { m_mirrorDataPort = port; }
    void setRtspPort(int port) { m_rtspPort = port; }
    void setHeartbeatPort(int port) { m_heartbeatPort = port; }
    void setRemoteControlPort(int port) { m_remoteControlPort = port; }
    void setMirrorStatePort(int port) { m_mirrorStatePort = port; }
    void setMessengerPort(int port) { m_messengerPort = port; }

    void resetPorts();
    // Applies a "getListenedPort" reply: only when "hasChanged" is a JSON
    // true, each known key of "ports" replaces the port it names.
    void pausePortJson(const QString &content);

private:
    socketPortTool() { resetPorts(); }

    std::atomic<int> m_mirrorDataPort{0};
    std::atomic<int> m_rtspPort{0};
    std::atomic<int> m_heartbeatPort{0};
    std::atomic<int> m_remoteControlPort{0};
    std::atomic<int> m_mirrorStatePort{0};
    std::atomic<int> m_messengerPort{0};
    // A receiver port that no channel reads; kept at its default.
    std::atomic<int> m_unusedPort{0};
};
