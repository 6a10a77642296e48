#pragma once

#include "connect/connectserverhelper.h"
#include "tests/support/eventwait.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace testenv {

// Connect-helper waits shortened for tests: every connect wait connectMs,
// every reply wait replyMs.
inline ConnectServerHelper::Timing shortConnectTiming(int connectMs, int replyMs)
{
    ConnectServerHelper::Timing t;
    t.addressConnectMs = connectMs;
    t.addressReplyMs = replyMs;
    t.letterConnectMs = connectMs;
    t.letterReplyMs = replyMs;
    t.pinConnectMs = connectMs;
    t.pinCheckMs = replyMs;
    t.pinInfoMs = replyMs;
    t.portsReplyMs = replyMs;
    return t;
}

// One connect_device_signal, field by field.
struct ConnectResult {
    QString ip;
    bool isKelvadonPro = false;
    QString name;
    bool havePassword = false;
    bool byIp = false;
    bool isPreviewV2 = false;
    QString pincode;
    bool byCmd = false;
};

// What the main window hears from the connect helper, in order: the events
// "connecting", "finished", "ip error", "server error" and "result" (with
// the result's fields in results). Header-only, so that only test programs
// linking the connect library pull it in.
class ConnectRecorder : public QObject {
public:
    explicit ConnectRecorder(ConnectServerHelper *helper, int defaultWaitMs = 5000) : m_defaultWaitMs(defaultWaitMs)
    {
        connect(helper, &ConnectServerHelper::connecttingSignal, this, [this]() { events << "connecting"; });
        connect(helper, &ConnectServerHelper::connectFinishSignal, this, [this]() { events << "finished"; });
        connect(helper, &ConnectServerHelper::signalIPError, this, [this]() { events << "ip error"; });
        connect(helper, &ConnectServerHelper::signalGetServerInforError, this,
                [this]() { events << "server error"; });
        connect(helper, &ConnectServerHelper::connect_device_signal, this,
                [this](QString ip, bool pro, QString name, bool password, bool byIp, bool v2, QString pincode,
                       bool byCmd) {
                    events << "result";
                    results.append(ConnectResult{ip, pro, name, password, byIp, v2, pincode, byCmd});
                });
    }

    // Processes events until the event has been heard, or ms (by default the
    // recorder's wait) have passed.
    bool waitFor(const QString &event, int ms = -1)
    {
        return processEventsUntil([this, event] { return events.contains(event); }, ms < 0 ? m_defaultWaitMs : ms);
    }
    // Lets queued signals that might still come arrive.
    void settle(int ms) { processEventsFor(ms); }

    QStringList events;
    QList<ConnectResult> results;

private:
    int m_defaultWaitMs;
};

} // namespace testenv
