#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One receiver the user reached by typing its address.
struct IPConnectData {
    QString name;       // the receiver's display name
    QString ip;         // the address text; at most one entry per address
    qint64 msecs = 0;   // connection time, milliseconds since 1970-01-01 UTC
};

// The short history of typed receivers, oldest first, at most five after an
// insertion. It is stored as "/other/ipConnectData" in "<data folder>/Vexora.ini":
// each entry as address "&" name "&" time, joined by "^". Receiver names
// come from the network, so "%", "&" and "^" in an address or a name are
// written as "%25", "%26" and "%5E" and decoded on reading; text without
// "%" reads exactly as it did before escaping was introduced.
// GUI thread only.
class IPConnectDataHelper {
public:
    static IPConnectDataHelper *instance();

    IPConnectDataHelper();

    // Stamps an entry with the current time and inserts it.
    void addIPConnectData(const QString &ip, const QString &name);
    QList<IPConnectData> getIPConnectDataList() const { return m_list; }

    // Removes every entry of the same address, appends the entry, drops the
    // oldest one when more than five remain, and stores the history.
    void insertIPConnectData(const IPConnectData &data);
    QString list2String() const;
    void string2List(const QString &text);
    QString readIPConnectData() const;
    void writeIPConnectData(const QString &text);
    void reloadIPConnectData();

    static constexpr int kMaxEntries = 5;

private:
    QList<IPConnectData> m_list;
};
