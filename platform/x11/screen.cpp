/*
 * Lists the monitors seen by the calling thread's X connection, shifted so that the first one
 * starts at (0, 0).
 */
#include "platform/screen.h"

#include "platform/x11/xconnection.h"

namespace plat {

QList<MonitorInfo> monitors()
{
    QList<MonitorInfo> list = x11::rootMonitors(x11::threadConnection());
    if (list.isEmpty())
        return list;
    // With the first monitor at x = 1920, one at x = 0 moves to -1920.
    const QPoint origin = list.first().geom.topLeft();
    for (MonitorInfo &m : list)
        m.geom.translate(-origin);
    return list;
}

QRect primaryRect()
{
    const QList<MonitorInfo> list = x11::rootMonitors(x11::threadConnection(), false);
    return list.isEmpty() ? QRect() : QRect(QPoint(0, 0), list.first().geom.size());
}

int monitorCount()
{
    return x11::rootMonitors(x11::threadConnection(), false).size();
}

void closeThreadConnection()
{
    x11::closeThreadConnection();
}

} // namespace plat
