#pragma once

#include <QObject>
#include <QString>

// What the window needs of the update check. The application supplies the
// implementation (VexoraClientMain::setUpdateCheckerFactory); the outcome of
// each check arrives as exactly one of the three signals.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void checkUpdate(const QString &appKey, const QString &appName, const QString &updateAddress,
                             const QString &versionNumber, const QString &versionName) = 0;

    // The update service this checker is configured for: its application
    // key (never logged) and its address.
    virtual QString updateAppKey() const { return QString(); }
    virtual QString updateAddress() const { return QString(); }

signals:
    void EventAlreadyNewestVersion();
    void sinnalNetworkError();
    // A newer version is offered; the checker shows its own dialog.
    void signalNewVersion();
};
