/*
 * Converts between IPv4 addresses and the short codes that stand for them. Decoding enters at
 * codeToIp, which picks a decoder by length and character class; encoding an address into letters
 * goes through encodeWithHigh. The letter code is a base-26 number whose low 32 bits hold the
 * negated address less the c8 offset, so encoder and decoder apply the same arithmetic. Both
 * directions fetch the constants from the settings at the moment of use, so a code decodes
 * correctly only while c8 is the same as when it was made.
 */
#include "connect/addresscodes.h"

#include "core/datafolder.h"
#include "core/logger.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

namespace {

const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

QString dotted(quint32 n)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QString::number(n >> 24), QString::number((n >> 16) & 0xff), QString::number((n >> 8) & 0xff),
             QString::number(n & 0xff));
}

// 26^0 .. 26^7
quint64 base26Power(int exponent)
{
    // Needs 64 bits: 26^7 is 8031810176, which no longer fits in 32.
    quint64 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 26;
    return p;
}

} // namespace

AddressCodeConstants addressCodeConstants()
{
    AddressCodeConstants constants;
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    bool ok = false;
    const QVariant k6 = settings.value(QStringLiteral("codes/k6"));
    if (k6.isValid()) {
        // Converted into a local first, because a failed conversion yields 0 and must not replace
        // the default.
        const qint32 value = k6.toString().trimmed().toInt(&ok);
        if (ok)
            constants.k6 = value;
    }
    const QVariant c8 = settings.value(QStringLiteral("codes/c8"));
    if (c8.isValid()) {
        const quint32 value = c8.toString().trimmed().toUInt(&ok);
        if (ok)
            constants.c8 = value;
    }
    return constants;
}

bool isSixDigitCode(const QString &text)
{
    // Length is not looked at here; codeToIp tests it before calling.
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

bool isEightLetterCode(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 65 || c.unicode() > 122)
            return false;
    }
    return true;
}

QString sixDigitCodeToHostPart(const QString &pincode)
{
    bool ok = false;
    const qint32 pin = pincode.toInt(&ok, 10);
    if (!ok) {
        // The text itself is a code and stays out of the log.
        LOG_DEBUG() << "the pincode is unable,pincode::";
        return QStringLiteral("0.0");
    }
    // 64-bit so that no PIN text can overflow; the receivers' PINs keep the
    // difference well inside 32 bits.
    const qint64 x = qint64(addressCodeConstants().k6) - pin;
    // With k6 at 842150, PIN 841000 leaves 1150: 1150 / 256 gives 4 and the remainder is 126, so
    // the result is "4.126".
    const qint64 c = (x % 65536) / 256;
    const qint64 d = x % 256;
    return QString::number(c) + QLatin1Char('.') + QString::number(d);
}

QString eightLetterCodeToIp(const QString &code)
{
    quint64 value = 0;
    const int length = code.size();
    for (int i = 0; i < length; ++i) {
        const int digit = kAlphabet.indexOf(code.at(i));
        if (digit < 0)
            return QString();
        value += quint64(digit) * base26Power(length - 1 - i);
    }
    // Unsigned wrap-around undoes the encoder's negation, and the cast drops whatever the high
    // part added above 32 bits. "AAAAAAAA" has value 0, so with the default c8 the address number
    // is 1640531527, or 97.200.134.71.
    const quint32 n = quint32(0u - value - addressCodeConstants().c8);
    return dotted(n);
}

QString codeToIp(const QString &code, const QString &localIp)
{
    if (code.size() == 8 && isEightLetterCode(code))
        return eightLetterCodeToIp(code);
    if (code.size() == 6 && isSixDigitCode(code)) {
        const QStringList parts = localIp.split(QLatin1Char('.'));
        if (parts.size() > 3)
            return parts.at(0) + QLatin1Char('.') + parts.at(1) + QLatin1Char('.') + sixDigitCodeToHostPart(code);
        return QString();
    }
    return QString();
}

QString encodeWithHigh(const QString &ip, int high)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() < 4)
        return QString();
    const quint64 address = (quint64(qint64(parts.at(0).toInt())) << 24) + (quint64(qint64(parts.at(1).toInt())) << 16)
                            + (quint64(qint64(parts.at(2).toInt())) << 8) + quint64(qint64(parts.at(3).toInt()));
    const quint32 low = quint32(0u - address - addressCodeConstants().c8);
    // The modulus keeps the value below 48 * 2^32 = 206158430208, which is under 26^8 =
    // 208827064576, so eight letters suffice and the first digit stays within 0 to 25. A factor of
    // 49 would already exceed that.
    quint64 value = (quint64(quint32(high) % 48u) << 32) + low;

    int digits[8];
    // Peels off digits from the most significant down, the order in which eightLetterCodeToIp
    // weighs them.
    for (int i = 0; i < 8; ++i) {
        const quint64 p = base26Power(7 - i);
        digits[i] = int(value / p);
        value %= p;
    }
    QChar letters[8];
    digitsToLetters(letters, digits, kAlphabet, 8);
    return QString(letters, 8);
}

QString ipToEightLetterCode(const QString &ip)
{
    return encodeWithHigh(ip, int(QRandomGenerator::global()->bounded(48)));
}

QString ipToSixDigitCode(const QString &)
{
    return QString();
}

QString ipToCode(const QString &ip, bool eightLetters)
{
    return eightLetters ? ipToEightLetterCode(ip) : ipToSixDigitCode(ip);
}

QString randomIpString()
{
    QRandomGenerator *random = QRandomGenerator::global();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QString::number(random->bounded(255)), QString::number(random->bounded(255)),
             QString::number(random->bounded(255)), QString::number(random->bounded(255)));
}

void codeSelfTest()
{
    for (;;) {
        const QString ip = randomIpString();
        const QString code = ipToSixDigitCode(ip);
        const QString decoded = codeToIp(code, ip);
        qDebug() << "ip:" << ip << "  pincode:" << code << "  switch_ip:" << decoded;
        if (decoded != ip)
            break;
    }
}

// The caller provides room for count characters and digits that are valid indexes into the
// alphabet. No terminator is written, so the length has to be passed along when a string is built
// from out.
int digitsToLetters(QChar *out, const int *digits, const QString &alphabet, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = alphabet.at(digits[i]);
    return count;
}
