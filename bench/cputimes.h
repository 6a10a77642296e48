#pragma once

// CPU time of processes and threads as /proc counts it, for the benchmarks
// that measure their own threads (or a child's) beside another program.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <unistd.h>

namespace bench {

// User + system time of a /proc/.../stat line, in seconds (-1 when it
// cannot be read); the name in parentheses goes to `name`.
inline double statCpuSeconds(const QByteArray &stat, QByteArray *name = nullptr)
{
    // The name is in parentheses and may hold spaces; the fields after it
    // start with the state (field 3); utime and stime are fields 14 and 15.
    const int open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return -1;
    if (name)
        *name = stat.mid(open + 1, close - open - 1);
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// CPU seconds of every thread of this process, by thread id.
struct ThreadTimes {
    QMap<int, double> seconds;
    QMap<int, QByteArray> names;
};

inline ThreadTimes threadTimes()
{
    ThreadTimes t;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QByteArray name;
        const double s = statCpuSeconds(readFile(tasks.filePath(tid) + QStringLiteral("/stat")), &name);
        if (s >= 0) {
            t.seconds.insert(tid.toInt(), s);
            t.names.insert(tid.toInt(), name);
        }
    }
    return t;
}

} // namespace bench
