/*
 * Supplies default behaviour for request handlers: nonempty reads count as activity, reading is
 * never paused or refused, and connects and disconnects change nothing.
 */
#include "api/tcprequesthandler.h"

#include <QDebug>

tcprequesthandler::ReadResult tcprequesthandler::handleMessage(QTcpSocket *, QByteArray data)
{
    qDebug("tcprequesthandler handle message \n");
    ReadResult result;
    result.lineDone = !data.isEmpty();
    return result;
}

bool tcprequesthandler::readyFor(QTcpSocket *)
{
    return true;
}

void tcprequesthandler::handleConnect(QTcpSocket *) {}

void tcprequesthandler::handleDisConnect(QTcpSocket *)
{
    qDebug("handleDisConnect \n");
}
