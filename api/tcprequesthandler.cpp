#include "api/tcprequesthandler.h"

#include <QDebug>

void tcprequesthandler::handleMessage(QTcpSocket *, QByteArray)
{
    qDebug("tcprequesthandler handle message \n");
}

void tcprequesthandler::handleConnect(QTcpSocket *) {}

void tcprequesthandler::handleDisConnect(QTcpSocket *)
{
    qDebug("handleDisConnect \n");
}
