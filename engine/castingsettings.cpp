#include "engine/castingsettings.h"

#include "core/datafolder.h"

#include <QSettings>

namespace {

QVariant readValue(const QString &file, const QString &key, const QVariant &fallback)
{
    QSettings settings(file, QSettings::IniFormat);
    // Text that is not written as escapes is UTF-8 (a file edited by hand).
    settings.setIniCodec("UTF-8");
    return settings.value(key, fallback);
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
