#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class QSettings;

// Where the mirror receiver's identity comes from. Nothing of it is built
// into the program:
// - the RSA private key is the PEM file named by the setting
//   "mirror_receiver/rsa_key_file", else "<data folder>/mirror_receiver_key.pem",
//   which is generated (RSA 2048) at first use and written atomically,
//   readable by the owner only. A key file that others may change, or that
//   someone else owns, is refused. The key never reaches a log; its public
//   fingerprint may.
// - the hardware address that enters every challenge answer is a random
//   locally administered address, generated once and kept in the settings
//   as "mirror_receiver/hw_address"; never the network card's address.
class MirrorKeyStore {
public:
    enum class Outcome {
        Loaded,    // the configured or stored key
        Generated, // a new key was made and stored
        NoKey,     // no key could be made or stored: run without challenge answers
        Refused,   // a key file exists but cannot be used: no control server
    };
    struct Key {
        Outcome outcome = Outcome::NoKey;
        std::string pem;
        QString path;
        QString message; // what to log (never the key)
    };

    static Key loadKey(QSettings &settings, const QString &dataFolder);
    static QByteArray hardwareAddress(QSettings &settings);

    // Reads a key file; refuses one not owned by this user or writable by
    // others, and makes one that others may read owner-only (with a warning
    // in `message`).
    static bool readKeyFile(const QString &path, std::string *pem, QString *message);
    // Writes a PEM text atomically with mode 0600, creating the folder
    // (mode 0700) when it is missing.
    static bool writeKeyFile(const QString &path, const std::string &pem, QString *message);
    // Overwrites a key text before it is let go.
    static void wipe(std::string &text);
};
