/*
 * Supplies the two lasting parts of the receiver's identity, an RSA key and a hardware address.
 * loadKey() settles whether a key is there; on Missing, its path is what generateKey() needs to
 * make and store one. Both put the PEM text through usable() before they report success, and wipe
 * it when they give up. Nothing is remembered between calls: results live in the returned Key, the
 * key file and the settings.
 */
#include "airplay/mirrorkeystore.h"

#include "airplay/rsakey.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char keyFileSetting[] = "mirror_receiver/rsa_key_file";
const char hwAddressSetting[] = "mirror_receiver/hw_address";
const char keyFileName[] = "mirror_receiver_key.pem";
constexpr int keyBits = 2048;
constexpr off_t maxKeyFile = 65536;

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Parses the PEM again to get a text from its public half, so a log line can identify the key
// without containing it; a text that does not parse gives an empty string.
QString fingerprintOf(const std::string &pem)
{
    rsakey_t *key = rsakey_init_pem(pem.c_str());
    const QString text = key ? QString::fromStdString(rsakey_public_fingerprint(key)) : QString();
    rsakey_destroy(key);
    return text;
}

} // namespace

bool MirrorKeyStore::usable(const std::string &pem, const QString &path, QString *why)
{
    int needsPassphrase = 0;
    rsakey_t *key = rsakey_init_pem_checked(pem.c_str(), &needsPassphrase);
    rsakey_destroy(key);
    // The pointer is only tested here, not followed: whether parsing gave a key is the whole
    // answer.
    if (key)
        return true;
    if (why) {
        *why = needsPassphrase ? QStringLiteral("%1 is protected by a passphrase, which the receiver cannot ask for; "
                                                "name a key file without one")
                                     .arg(path)
                               : QStringLiteral("%1 holds no RSA private key").arg(path);
    }
    return false;
}

void MirrorKeyStore::wipe(std::string &text)
{
    // OPENSSL_cleanse rather than memset, because a compiler may drop a plain overwrite of memory
    // that is not read again.
    if (!text.empty())
        OPENSSL_cleanse(&text[0], text.size());
    text.clear();
}

bool MirrorKeyStore::readKeyFile(const QString &path, std::string *pem, QString *message)
{
    // Not waiting for a writer when the name is a pipe: that is refused below.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *message = QStringLiteral("cannot open the key file %1: %2").arg(path, systemError());
        return false;
    }
    struct stat info = {};
    // The checks go by the open descriptor, not the path, so they hold for the very file that is
    // read below even if the name is pointed elsewhere meanwhile.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) {
        *message = QStringLiteral("the key file %1 is not a regular file").arg(path);
    } else if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH))) {
        *message = QStringLiteral("the key file %1 is owned by someone else or writable by others; not used").arg(path);
        ok = false;
    } else if (info.st_size > maxKeyFile) {
        *message = QStringLiteral("the key file %1 is too large").arg(path);
        ok = false;
    } else if (info.st_mode & (S_IRGRP | S_IROTH)) {
        *message = QStringLiteral("the key file %1 was readable by others; now owner-only").arg(path);
        // Not a refusal: ok stays true, so for a file with mode 0644 this asks for 0600, the key
        // is read, and loadKey() adds the message to its own as a warning.
        fchmod(fd, S_IRUSR | S_IWUSR);
    }
    if (ok) {
        // Sized once from fstat and filled in place. If the file shrank meanwhile, read returns 0
        // and the text is cut to what arrived; judging the content is left to usable().
        std::string text(size_t(info.st_size), '\0');
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = read(fd, &text[got], text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        text.resize(got);
        // After the swap `text` holds what the caller's string held before, so the wipe clears an
        // earlier key instead of just freeing it.
        pem->swap(text);
        wipe(text);
    }
    close(fd);
    return ok;
}

bool MirrorKeyStore::writeKeyFile(const QString &path, const std::string &pem, QString *message)
{
    const QString folder = QFileInfo(path).absolutePath();
    // An existing folder keeps its mode; only one made here is narrowed to the owner.
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder) || chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0) {
            *message = QStringLiteral("cannot create the folder %1").arg(folder);
            return false;
        }
    }
    // The temporary file sits beside the target because rename replaces a file atomically only
    // within one file system. mkostemp fills in the X's in this buffer, so the later rename and
    // unlink use the real name.
    QByteArray temp = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        *message = QStringLiteral("cannot write the key file %1: %2").arg(path, systemError());
        return false;
    }
    size_t written = 0;
    while (written < pem.size()) {
        const ssize_t n = write(fd, pem.data() + written, pem.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // The rename comes last, so a failure in an earlier step leaves an existing key file as it
    // was; fsync precedes it so that the final name is not given to data still on its way to the
    // disk.
    const bool ok = written == pem.size() && fsync(fd) == 0 && close(fd) == 0
        && rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        *message = QStringLiteral("cannot write the key file %1: %2").arg(path, systemError());
        // After the message, since unlink may change the errno it reports.
        unlink(temp.constData());
    }
    return ok;
}

MirrorKeyStore::Key MirrorKeyStore::loadKey(QSettings &settings, const QString &dataFolder)
{
    Key key;
    const QString configured = settings.value(QLatin1String(keyFileSetting)).toString();
    key.path = configured.isEmpty() ? QDir(dataFolder).filePath(QLatin1String(keyFileName)) : configured;

    // A configured path is tried even if no file is there, and then ends as Refused: a mistyped
    // setting does not lead to a new key. Only an absent default file gives Missing.
    if (!configured.isEmpty() || QFileInfo::exists(key.path)) {
        QString warning;
        QString why;
        if (!readKeyFile(key.path, &key.pem, &warning) || !usable(key.pem, key.path, &why)) {
            key.outcome = Outcome::Refused;
            // `why` is filled only when the file was read but its text is unusable, and then it
            // outranks a warning about the mode; after a failed read the reason is in `warning`.
            key.message = QStringLiteral("mirror receiver key (setting %1): %2")
                              .arg(QLatin1String(keyFileSetting), why.isEmpty() ? warning : why);
            wipe(key.pem);
            return key;
        }
        key.outcome = Outcome::Loaded;
        key.message = QStringLiteral("mirror receiver key %1, public key SHA-256 %2%3")
                          .arg(key.path, fingerprintOf(key.pem),
                               warning.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(warning));
        return key;
    }
    key.outcome = Outcome::Missing;
    key.message = QStringLiteral("mirror receiver key: none yet; making one for %1").arg(key.path);
    return key;
}

MirrorKeyStore::Key MirrorKeyStore::generateKey(const QString &path, const std::atomic<bool> &abort,
                                                const Generator &generator)
{
    Key key;
    key.path = path;
    key.pem = generator ? generator(keyBits, abort) : rsakey_generate_pem(keyBits, &abort);
    QString error = abort ? QStringLiteral("the receiver stopped before the key was made")
                          : QStringLiteral("the key could not be generated");
    // The order matters: abort is looked at again after the slow generation, and an unusable text
    // is caught before it can reach the file. `error` keeps the text chosen above unless
    // writeKeyFile() is what fails and replaces it.
    if (key.pem.empty() || abort || !usable(key.pem, path, nullptr) || !writeKeyFile(key.path, key.pem, &error)) {
        wipe(key.pem);
        key.outcome = Outcome::NoKey;
        key.message = QStringLiteral("mirror receiver key: %1; challenges get no answer").arg(error);
        return key;
    }
    key.outcome = Outcome::Generated;
    key.message = QStringLiteral("mirror receiver key generated in %1, public key SHA-256 %2")
                      .arg(key.path, fingerprintOf(key.pem));
    return key;
}

QByteArray MirrorKeyStore::hardwareAddress(QSettings &settings)
{
    const QByteArray stored = QByteArray::fromHex(settings.value(QLatin1String(hwAddressSetting)).toString()
                                                      .remove(QLatin1Char(':')).toLatin1());
    // A stored address is used when it is a unicast, locally administered one.
    if (stored.size() == 6 && (stored[0] & 0x03) == 0x02)
        return stored;
    unsigned char bytes[6];
    size_t got = 0;
    // getrandom may be interrupted or return fewer bytes; only a positive count moves `got`, so
    // the rest is asked for again.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += size_t(n);
    }
    // Clears the multicast bit and sets the locally administered one: 0xAB becomes 0xA8, then
    // 0xAA. Without this the check above could reject the stored address on the next call and make
    // a different one.
    bytes[0] = static_cast<unsigned char>((bytes[0] & 0xFC) | 0x02);
    const QByteArray address(reinterpret_cast<const char *>(bytes), 6);
    settings.setValue(QLatin1String(hwAddressSetting), QString::fromLatin1(address.toHex(':')));
    // Writes the setting now instead of at some later point, so the address outlasts an abrupt end
    // of the program.
    settings.sync();
    return address;
}
