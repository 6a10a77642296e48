#include "engine/castingsettings.h"

#include "core/datafolder.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSettings>

#include <sys/stat.h>

namespace {

// What tells one version of a file from another: a rewrite through a
// temporary file gives a new inode, an edit in place a new size or time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileStamp stampOf(const QString &path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

// The values read from each settings file, kept while the file stays the
// same. The engine's loops ask several times per frame and per sound packet;
// parsing the file each time cost more than the rest of a still cast, while
// a look at the file's inode and times costs a few microseconds. A changed
// file is read again at the next call, as before.
class SettingsFiles {
public:
    QVariant value(const QString &file, const QString &key)
    {
        const FileStamp stamp = stampOf(file);
        QMutexLocker lock(&m_mutex);
        Entry &entry = m_files[file];
        if (!(entry.stamp == stamp)) {
            entry.stamp = stamp;
            entry.values.clear();
        }
        const auto found = entry.values.constFind(key);
        if (found != entry.values.constEnd())
            return *found;
        // Read after the stamp was taken, so what is kept is never older
        // than the stamp it is kept under.
        QSettings settings(file, QSettings::IniFormat);
        // Text that is not written as escapes is UTF-8 (a file edited by hand).
        settings.setIniCodec("UTF-8");
        const QVariant value = settings.value(key); // invalid when the key is missing
        entry.values.insert(key, value);
        return value;
    }

private:
    struct Entry {
        FileStamp stamp;
        QHash<QString, QVariant> values;
    };
    QMutex m_mutex;
    QHash<QString, Entry> m_files;
};

QVariant readValue(const QString &file, const QString &key, const QVariant &fallback)
{
    static SettingsFiles files;
    const QVariant value = files.value(file, key);
    return value.isValid() ? value : fallback;
}

void writeValue(const QString &file, const QString &key, const QVariant &value)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(key, value);
}

} // namespace

void saveClientName(const QString &name)
{
    writeValue(vexoraIniPath(), QStringLiteral("client_name"), name);
}

void saveExtendScreenEnable(int enable)
{
    writeValue(settingsIniPath(), QStringLiteral("extend_screen_enable"), enable);
}

void saveVirtualAudioEnable(int enable)
{
    writeValue(settingsIniPath(), QStringLiteral("virtual_audio_enable"), enable);
}

void saveVolume(int volume)
{
    writeValue(settingsIniPath(), QStringLiteral("/other/volume"), volume);
}

QString readClientName()
{
    return readValue(vexoraIniPath(), QStringLiteral("client_name"), QString()).toString();
}

int readAspectRatio()
{
    return readValue(vexoraIniPath(), QStringLiteral("AspectRatio"), 0).toInt();
}

int readSoundEnable()
{
    return readValue(vexoraIniPath(), QStringLiteral("sound_enable"), QStringLiteral("1")).toInt();
}

int readExtendScreenEnable()
{
    return readValue(settingsIniPath(), QStringLiteral("extend_screen_enable"), QStringLiteral("0")).toInt();
}

int readVirtualAudioEnable()
{
    return readValue(settingsIniPath(), QStringLiteral("virtual_audio_enable"), QStringLiteral("1")).toInt();
}

int readVolume()
{
    return readValue(settingsIniPath(), QStringLiteral("/other/volume"), QStringLiteral("100")).toInt();
}

QString virtualMonitorName()
{
    const QString fromEnv = qEnvironmentVariable("TAVELO_VIRTUAL_OUTPUT");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return readValue(settingsIniPath(), QStringLiteral("virtual_output"), QString()).toString();
}

bool isVirtualMonitorName(const plat::MonitorInfo &monitor, const QString &configured)
{
    if (!configured.isEmpty())
        return monitor.name == configured;
    if (monitor.primary)
        return false;
    return monitor.name.startsWith(QLatin1String("VIRTUAL")) || monitor.name.startsWith(QLatin1String("DUMMY"));
}

bool findVirtualMonitor(const QList<plat::MonitorInfo> &monitors, const QString &configured, QRect *geom)
{
    bool found = false;
    for (const plat::MonitorInfo &m : monitors) {
        if (isVirtualMonitorName(m, configured)) {
            *geom = m.geom;
            found = true;
        }
    }
    return found;
}

void getVirtualMonitorGeometry(int &width, int &height, int &x, int &y)
{
    QRect geom;
    if (!findVirtualMonitor(plat::monitors(), virtualMonitorName(), &geom))
        return;
    width = geom.width();
    height = geom.height();
    x = geom.x();
    y = geom.y();
}

bool isExtendScreenInactive()
{
    int width = 0, height = 0, x = 0, y = 0;
    getVirtualMonitorGeometry(width, height, x, y);
    if (width <= 0 || height <= 0)
        return true;
    return QPoint(x, y) == plat::primaryRect().topLeft();
}

QSize captureSize(plat::WindowHandle window)
{
    if (readExtendScreenEnable() != 0 && plat::monitorCount() > 1) {
        int width = 0, height = 0, x = 0, y = 0;
        getVirtualMonitorGeometry(width, height, x, y);
        return QSize(width, height);
    }
    return plat::windowRect(window).size();
}

int captureWidth(plat::WindowHandle window)
{
    return captureSize(window).width();
}

int captureHeight(plat::WindowHandle window)
{
    return captureSize(window).height();
}
