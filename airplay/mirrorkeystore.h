#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <string>

class QSettings;

// Where the mirror receiver's identity comes from. Nothing of it is built
// into the program:
// - the RSA private key is the PEM file named by the setting
//   "mirror_receiver/rsa_key_file", else "<data folder>/mirror_receiver_key.pem",
//   which is generated (RSA 2048) at first use and written atomically,
//   readable by the owner only. Reading a key is quick and happens where
//   the receiver is made; making one takes up to a second, so the receiver
//   does that on a thread of its own (generateKey). A key file that others
//   may change, that someone else owns, that cannot be read or that is
//   protected by a passphrase is refused with a message that says which;
//   nobody is ever asked for a passphrase. The key never reaches a log; its
//   public fingerprint may.
// - the hardware address that enters every challenge answer is a random
//   locally administered address, generated once and kept in the settings
//   as "mirror_receiver/hw_address"; never the network card's address.
class MirrorKeyStore {
public:
    enum class Outcome {
        Loaded,    // the configured or stored key
        Missing,   // no key yet: one must be made (generateKey)
        Generated, // a new key was made and stored
        NoKey,     // no key could be made or stored: run without challenge answers
        Refused,   // a key file exists but cannot be used: no control server
    };
    // Makes the PEM text of a new RSA key of `bits`; empty on failure or
    // once `abort` is set.
    using Generator = std::function<std::string(int bits, const std::atomic<bool> &abort)>;
    struct Key {
        Outcome outcome = Outcome::NoKey;
        std::string pem;
        QString path;
        QString message; // what to log (never the key)
    };

    // The configured or stored key, or Missing (with the path where a new
    // one goes). Never makes one.
    static Key loadKey(QSettings &settings, const QString &dataFolder);
    // Makes a key (with `generator`, or OpenSSL when it is empty), stores
    // it at `path` and returns it as Generated; NoKey when that fails or is
    // aborted. For any thread.
    static Key generateKey(const QString &path, const std::atomic<bool> &abort, const Generator &generator = {});
    // Whether a PEM text holds a usable RSA private key; when not, *why
    // (when given) says what is wrong with the file at `path`.
    static bool usable(const std::string &pem, const QString &path, QString *why);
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
