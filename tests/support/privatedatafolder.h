#pragma once

#include "core/datafolder.h"

#include <QTemporaryDir>

namespace testenv {

// A data folder of the test's own: settings.ini and the other files of the
// program's data folder are read and written there, out of the way of tests
// running beside it. Header-only, so that only test programs linking the
// app library pull it in.
class PrivateDataFolder {
public:
    // Points XDG_DATA_HOME into the temporary folder; true when the
    // program's settings file now lies inside it.
    bool install()
    {
        if (!m_dir.isValid())
            return false;
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        return settingsIniPath().startsWith(m_dir.path());
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace testenv
