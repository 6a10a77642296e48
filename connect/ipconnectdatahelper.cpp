/*
 * Keeps the list of typed receivers in memory and mirrors it as one string in the INI file.
 * Construction and reloadIPConnectData replace m_list with what string2List parses from the file;
 * an insertion changes m_list, then list2String and writeIPConnectData overwrite the whole stored
 * value. Position in the list, not the time stamp, decides which entry is oldest. Fields are
 * escaped before joining and unescaped only after splitting.
 */
#include "connect/ipconnectdatahelper.h"

#include "core/datafolder.h"
#include "core/logger.h"

#include <QDateTime>
#include <QSettings>

namespace {

const QString kKey = QStringLiteral("/other/ipConnectData");

// The separators of the stored text, and the escape character itself, are
// percent-encoded inside a field.
QString escapeField(const QString &text)
{
    // Each character is looked at once, so the "%" of an escape just written is not escaped again:
    // "A&B" becomes "A%26B".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('&'))
            out += QLatin1String("%26");
        else if (c == QLatin1Char('^'))
            out += QLatin1String("%5E");
        else
            out += c;
    }
    return out;
}

// Decodes only the three escapes written above; any other "%" stands as it
// is, so text stored before escaping existed reads unchanged.
QString unescapeField(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size());
    // A single pass undoes exactly one level: "%2526" becomes "%26", not "&", because i moves past
    // the whole escape. Near the end of the text midRef returns fewer than three characters, which
    // match no escape.
    for (int i = 0; i < text.size(); ++i) {
        const QStringRef code = text.midRef(i, 3);
        if (code.compare(QLatin1String("%25"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char('%');
            i += 2;
        } else if (code.compare(QLatin1String("%26"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char('&');
            i += 2;
        } else if (code.compare(QLatin1String("%5E"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char('^');
            i += 2;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

} // namespace

IPConnectDataHelper *IPConnectDataHelper::instance()
{
    // Made once on first use; never deleted.
    static IPConnectDataHelper *const helper = new IPConnectDataHelper();
    return helper;
}

IPConnectDataHelper::IPConnectDataHelper()
{
    string2List(readIPConnectData());
}

void IPConnectDataHelper::addIPConnectData(const QString &ip, const QString &name)
{
    insertIPConnectData(IPConnectData{name, ip, QDateTime::currentDateTime().toMSecsSinceEpoch()});
}

void IPConnectDataHelper::insertIPConnectData(const IPConnectData &data)
{
    // The index stays put after a removal, since the next entry has moved into that place.
    for (int i = 0; i < m_list.size();) {
        if (m_list.at(i).ip == data.ip)
            m_list.removeAt(i);
        else
            ++i;
    }
    // Appending makes a receiver reached again the newest, so removeFirst drops the one unused for
    // longest.
    m_list.append(data);
    if (m_list.size() > kMaxEntries)
        m_list.removeFirst();
    writeIPConnectData(list2String());
}

QString IPConnectDataHelper::list2String() const
{
    QStringList pieces;
    for (const IPConnectData &d : m_list)
        pieces << escapeField(d.ip) + QLatin1Char('&') + escapeField(d.name) + QLatin1Char('&')
                      + QString::number(d.msecs);
    const QString text = pieces.join(QLatin1Char('^'));
    if (!text.isEmpty()) {
        LOG_DEBUG() << "IPConnectDataHelper::list2String" << " string:" << text;
    }
    return text;
}

void IPConnectDataHelper::string2List(const QString &text)
{
    m_list.clear();
    if (text.isEmpty())
        return;
    const QStringList pieces = text.split(QLatin1Char('^'));
    for (const QString &piece : pieces) {
        // Split while still escaped: a "&" inside a name is "%26" here and cannot shift the
        // fields.
        const QStringList parts = piece.split(QLatin1Char('&'));
        if (parts.size() < 3)
            continue;
        bool ok = false;
        const qint64 msecs = parts.at(2).toLongLong(&ok);
        // The stored order is address, name, time, but the struct begins with the name. An
        // unreadable time becomes 0 and the entry is kept.
        m_list.append(IPConnectData{unescapeField(parts.at(1)), unescapeField(parts.at(0)), ok ? msecs : 0});
    }
}

QString IPConnectDataHelper::readIPConnectData() const
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    // Reading and writing must use the same codec, or names outside ASCII would come back changed.
    settings.setIniCodec("UTF-8");
    return settings.value(kKey).toString();
}

void IPConnectDataHelper::writeIPConnectData(const QString &text)
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(kKey, text);
    // Forces the write now, so that status() below can report its failure; otherwise it would
    // happen only later or in the destructor.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        LOG_WARN() << "IPConnectDataHelper::writeIPConnectData" << "could not write" << vexoraIniPath();
    }
}

void IPConnectDataHelper::reloadIPConnectData()
{
    string2List(readIPConnectData());
}
