#include "testenv.h"

#include <QFile>
#include <QList>

namespace testenv {

QString sourceDir()
{
    return qEnvironmentVariable("TAVELO_SOURCE_DIR");
}

QString binaryDir()
{
    return qEnvironmentVariable("TAVELO_BINARY_DIR");
}

bool inPrivateNetwork()
{
    // /proc/self/net/dev lists the interfaces of this process's own network
    // namespace (/sys/class/net shows the namespace sysfs was mounted in).
    QFile dev(QStringLiteral("/proc/self/net/dev"));
    if (!dev.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = dev.readAll().split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QByteArray name = lines.at(i).split(':').value(0).trimmed();
        if (name.isEmpty() || name == "lo")
            continue;
        // Veth ends that tests create for themselves are named "tv...".
        if (!name.startsWith("tv"))
            return false;
    }
    return true;
}

} // namespace testenv
