#include "app/updatesettings.h"

#include "core/datafolder.h"

#include <QSettings>

namespace {

// Placeholders until a deployment names its update service: the host is in
// the reserved ".invalid" domain, so an unconfigured client never reaches
// anyone, and the key is a public, meaningless value.
const char kDefaultUpdateAddress[] = "https://update.tavelo.invalid/app_update.php";
const char kDefaultAppKey[] = "TaveloClientUpdate00000000000000";

QString readSetting(const char *key, const char *fallback)
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    const QString value = settings.value(QLatin1String(key)).toString().trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

QString readUpdateAddress()
{
    return readSetting("update/url", kDefaultUpdateAddress);
}

QString readUpdateAppKey()
{
    return readSetting("update/app_key", kDefaultAppKey);
}

QString skipVersionIniPath()
{
    // On Linux the roaming application data folder is the data folder.
    return vexoraIniPath();
}

int readSkipVersionNumber()
{
    QSettings settings(skipVersionIniPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Update/SkipVersionNumber"), 0).toInt();
}

void writeSkipVersionNumber(int version)
{
    QSettings settings(skipVersionIniPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Update/SkipVersionNumber"), version);
}
