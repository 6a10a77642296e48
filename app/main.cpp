#include "app/logger.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TaveloClient"));

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    if (!QDir(dataFolder).exists())
        QDir().mkpath(dataFolder);
    Log::setupProgramLog(dataFolder);
    LOG_INFO() << QByteArray(72, '*').constData();
    LOG_INFO() << "Vexora Client Start" << "ver::" << "2.0.627";

    QLabel window(QStringLiteral("Tavelo"));
    window.resize(904, 600);
    window.show();
    return app.exec();
}
