#pragma once

#include <QString>

// The computer's network identity sent with a crash report. Kept in this one
// place: it is HardInfoManager's answer (MAC address, chosen local IPv4
// address) plus the host name as Qt reports it.
struct CrashIdentity {
    QString macAddress;
    QString ipAddress;
    QString hostName;
};

CrashIdentity currentCrashIdentity();
