#pragma once

#include <QString>

// The receiver in use.
struct ServerInfo {
    QString name;     // display name; the receiver may rename itself later
    QString ip;       // IPv4 address as text
    QString extra;    // not used by the window
    QString password; // what the connection was made with; never logged
};
