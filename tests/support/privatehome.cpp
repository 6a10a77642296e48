/*
 * Builds a throw-away folder tree and the environment that leads a started program into it. The
 * constructor makes the folders; environment() edits a copy, so this process's own variables stay
 * as they are.
 */
#include "privatehome.h"

#include <QDir>
#include <QFile>

namespace testenv {

PrivateHome::PrivateHome()
{
    if (!m_dir.isValid())
        return;
    for (const QString &dir : {home(), runtimeDir(), configHome(), dataHome(), cacheHome()})
        QDir().mkpath(dir);
    // mkpath() leaves the mode to the umask, while a runtime folder must be open to its owner
    // only.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment PrivateHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QString::fromLatin1(proxy));
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
    return env;
}

} // namespace testenv
