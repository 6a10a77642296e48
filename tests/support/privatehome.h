#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testenv {

// A throw-away home for programs a test starts: HOME, XDG_RUNTIME_DIR
// (mode 0700), XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME all point
// into one temporary folder, removed with the object. The program's real
// user files are never touched.
class PrivateHome {
public:
    PrivateHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString runtimeDir() const { return m_dir.path() + QStringLiteral("/run"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString cacheHome() const { return m_dir.path() + QStringLiteral("/cache"); }

    // The current environment with the folders above, the minimal Qt
    // platform and no proxy.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
};

} // namespace testenv
