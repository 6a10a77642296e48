#pragma once

#include "app/downloadmanagerhttp.h"
#include "mainwindow/updatechecker.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QNetworkReply;
class QWidget;
class UpdateMessageDialog;
class UpdateProgressDialog;
class VersionUpdate;

// How the update check behaves; the defaults are the program's.
struct UpdateOptions {
    // A check without an answer for this long counts as "no update".
    int checkTimeoutMs = 12000;
    // The longest answer read (it carries the release notes); a longer one
    // counts as a network error.
    qint64 maxReplyBytes = 256 * 1024;
    DownloadOptions download;
};

// Drives the self-update on the GUI thread: asks the update service, offers
// a new version in the release-notes dialog (the main window hides meanwhile),
// downloads the installer with a progress dialog, and once its checksum
// matched hands it to the desktop and ends the program.
class UpdateManager : public UpdateChecker {
    Q_OBJECT
public:
    explicit UpdateManager(QObject *mainWindow, const UpdateOptions &options = {});
    ~UpdateManager() override;

    // Starts one check; a check still running is dropped. The key is sent to
    // the service and never logged. Only an https address is asked: the
    // answer names the installer and its checksum, so whoever could change
    // it in transit could hand over any program. Any other address reports
    // a network error at once.
    void checkUpdate(const QString &appKey, const QString &appName, const QString &updateAddress,
                     const QString &versionNumber, const QString &versionName) override;
    // "update/app_key" and "update/url" of settings.ini.
    QString updateAppKey() const override;
    QString updateAddress() const override;

    // Where the request takes the computer's MAC address from (text such as
    // "aa:bb:cc:dd:ee:ff" or "UNKNOWN MAC").
    void setMacAddressProvider(std::function<QString()> provider);

    VersionUpdate *versionUpdate() const { return m_versionUpdate.get(); }
    UpdateMessageDialog *messageDialog() const { return m_messageDialog.get(); }
    UpdateProgressDialog *progressDialog() const { return m_progressDialog.get(); }

public slots:
    void checkUpdateResult();
    void checkTimeout();

private:
    void install(const QString &path);
    void showMainWindow();

    UpdateOptions m_options;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    std::unique_ptr<VersionUpdate> m_versionUpdate;
    std::unique_ptr<UpdateProgressDialog> m_progressDialog;
    std::unique_ptr<UpdateMessageDialog> m_messageDialog;
    QPointer<QWidget> m_mainWindow;
    std::function<QString()> m_macAddress;
};
