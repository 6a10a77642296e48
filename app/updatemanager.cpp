/*
 * Takes an update check from the form post to opening the downloaded package. checkUpdate() posts
 * the form and starts a timer; the reply or the timer ends the wait, and a good reply's body goes
 * to the VersionUpdate object. From there the signals wired in the constructor carry control: a
 * new version hides the main window and brings in the message dialog, whose answer starts the
 * download or shows the window again, and a finished download leads to install(). At most one
 * reply is current, held in m_reply, and checkUpdateResult() ignores any other.
 */
#include "app/updatemanager.h"

#include "app/downloadmanager.h"
#include "app/updatelog.h"
#include "app/updatemessagedialog.h"
#include "app/updateprogressdialog.h"
#include "app/updatesettings.h"
#include "app/versionupdate.h"
#include "core/hardinfomanager.h"
#include "core/replylimit.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkReply>
#include <QThread>
#include <QUrlQuery>
#include <QWidget>

namespace {

// The MAC address the update request reports when no provider was set.
// This is the one place that asks the network identity for it.
QString networkMacAddress()
{
    return HardInfoManager().macAddress();
}

} // namespace

// A mainWindow that is null or not a QWidget leaves m_mainWindow null; hiding and showing are then
// skipped while the rest works as usual.
UpdateManager::UpdateManager(QObject *mainWindow, const UpdateOptions &options)
    : m_options(options),
      m_versionUpdate(std::make_unique<VersionUpdate>(options.download)),
      m_progressDialog(std::make_unique<UpdateProgressDialog>()),
      m_messageDialog(std::make_unique<UpdateMessageDialog>()),
      m_mainWindow(qobject_cast<QWidget *>(mainWindow)),
      m_macAddress(networkMacAddress)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the service gets its full time.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UpdateManager::checkTimeout);

    VersionUpdate *vu = m_versionUpdate.get();
    UpdateProgressDialog *progress = m_progressDialog.get();
    UpdateMessageDialog *message = m_messageDialog.get();

    // The progress dialog hears of every step before anything acts on it.
    connect(vu, &VersionUpdate::EventCheckingFileFailed, progress, &UpdateProgressDialog::EventCheckingFileFailed);
    connect(vu, &VersionUpdate::EventCheckingFile, progress, &UpdateProgressDialog::EventCheckingFile);
    connect(vu, &VersionUpdate::EventDownloadStart, progress, &UpdateProgressDialog::EventDownloadStart);
    connect(vu, &VersionUpdate::EventDownloadFinish, progress, &UpdateProgressDialog::EventDownloadFinish);
    connect(vu, &VersionUpdate::EventDownloadError, progress, &UpdateProgressDialog::EventDownloadError);
    connect(vu, &VersionUpdate::EventDownloadProgress, progress, &UpdateProgressDialog::EventDownloadProgress);

    connect(vu, &VersionUpdate::EventNewVersion, message, &UpdateMessageDialog::Slot_EventNewVersion);
    connect(vu, &VersionUpdate::EventNewVersion, this, [this] {
        if (m_mainWindow)
            m_mainWindow->hide();
        emit signalNewVersion();
    });
    // Qt calls slots in the order they were connected, so this line must stay below the progress
    // dialog's connection to the same signal.
    connect(vu, &VersionUpdate::EventDownloadFinish, this, &UpdateManager::install);

    connect(message, &UpdateMessageDialog::EventdownLoadVersion, this, [this] {
        // The download itself refuses an address that is not https.
        const QUrl url = m_versionUpdate->packageUrl();
        if (url.isValid() && !url.isEmpty())
            m_versionUpdate->downloadManager()->download(url);
    });
    // Ignore and cancel end alike: both bring back the window that EventNewVersion hid.
    connect(message, &UpdateMessageDialog::EventIgnore, this, &UpdateManager::showMainWindow);
    connect(message, &UpdateMessageDialog::EventCancel, this, &UpdateManager::showMainWindow);

    connect(vu, &VersionUpdate::EventAlreadyNewestVersion, this, [this] {
        updateLog("already newest version");
        emit EventAlreadyNewestVersion();
    });
}

UpdateManager::~UpdateManager()
{
    m_timer.stop();
    if (m_reply) {
        // abort() emits finished before it returns, so without this disconnect checkUpdateResult()
        // would run on an object already being destroyed.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
}

void UpdateManager::setMacAddressProvider(std::function<QString()> provider)
{
    // An empty provider restores the default, so m_macAddress can be called without a test. It is
    // called anew for each check that gets past the address test.
    m_macAddress = provider ? std::move(provider) : std::function<QString()>(networkMacAddress);
}

QString UpdateManager::updateAppKey() const
{
    return readUpdateAppKey();
}

QString UpdateManager::updateAddress() const
{
    return readUpdateAddress();
}

void UpdateManager::checkUpdate(const QString &appKey, const QString &appName, const QString &updateAddress,
                                const QString &versionNumber, const QString &versionName)
{
    // Stopped before the address is tested, so a refused address leaves no timer from an earlier
    // check to fire later.
    m_timer.stop();

    updateLog("updater thread is is %llx",
              static_cast<unsigned long long>(reinterpret_cast<quintptr>(QThread::currentThreadId())));
    updateLog("APP_NAME:%s", qUtf8Printable(appName));
    updateLog("APP_UPDATE_URL:%s", qUtf8Printable(updateAddress));
    updateLog("VERSION_NUMBER:%s", qUtf8Printable(versionNumber));
    updateLog("VERSION_NAME:%s", qUtf8Printable(versionName));
    updateLog("local:%s", qUtf8Printable(QLocale().name()));

    // A check still outstanding is replaced: its late answer must not be
    // taken for the new one.
    if (m_reply) {
        QNetworkReply *old = m_reply;
        // Cleared and disconnected before the abort, which emits finished synchronously; the
        // replaced check therefore reports neither a result nor an error.
        m_reply = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->abort();
        old->deleteLater();
    }

    const QUrl address(updateAddress, QUrl::TolerantMode);
    // The test is made on the parsed address, the same object the request is built from. A refusal
    // is reported as a network error, and nothing is sent.
    if (!isSecureUrl(address)) {
        updateLog("update address is not https, no check made");
        emit sinnalNetworkError();
        return;
    }

    // Only colons are removed: "0a:1b:2c:00:11:22" is sent as "0A1B2C001122", while an address
    // written with hyphens would keep them.
    QString mac = m_macAddress().toUpper();
    mac.remove(QLatin1Char(':'));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("app_key"), appKey);
    form.addQueryItem(QStringLiteral("version_code"), versionNumber);
    form.addQueryItem(QStringLiteral("mac_address"), mac);

    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_reply = m_manager.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    limitReplySize(m_reply, m_options.maxReplyBytes);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateManager::checkUpdateResult);

    m_timer.start(m_options.checkTimeoutMs);
    updateLog("update timer start");
}

void UpdateManager::checkUpdateResult()
{
    m_timer.stop();
    QNetworkReply *reply = m_reply;
    // sender() is set only while a signal is being delivered, so a plain call to this method stops
    // the timer and does nothing else.
    if (!reply || sender() != reply)
        return;

    // Qt also reports HTTP statuses such as 404 or 500 as errors here, so the body of an error
    // page never reaches parseReply().
    if (reply->error() != QNetworkReply::NoError) {
        emit sinnalNetworkError();
        if (replyTooLarge(reply))
            updateLog("update answer longer than %lld bytes refused", static_cast<long long>(m_options.maxReplyBytes));
        updateLog("update request errorCode is %d", static_cast<int>(reply->error()));
        return;
    }
    m_versionUpdate->parseReply(reply->readAll());
}

// A timeout gives listeners two signals, EventAlreadyNewestVersion first and then
// sinnalNetworkError. The second comes from checkUpdateResult(), which runs inside the abort()
// call; m_reply must still point to the reply at that moment, or the sender test there would drop
// it.
void UpdateManager::checkTimeout()
{
    updateLog("check timeout");
    emit EventAlreadyNewestVersion();
    // The aborted request then finishes with an error, which reports the
    // network error as well.
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
}

// The two attempts are chained through callbacks: revealInFolder() is called only from the failure
// branch of openLocalFile(). The lambdas hold their own copy of path, since the reference may be
// gone by the time they run. If both attempts fail, the details are logged and the program keeps
// running.
void UpdateManager::install(const QString &path)
{
    updateLog("do install %s", qUtf8Printable(path));
    // The file reaches this point only after its checksum matched. When no
    // handler takes it, the folder is shown so the user can find it; the
    // program ends only once the desktop took one of them.
    plat::shell::openLocalFile(path, this, [this, path](bool opened, const QString &detail) {
        if (opened) {
            QCoreApplication::exit(0);
            return;
        }
        updateLog("%s was not opened: %s", qUtf8Printable(path), qUtf8Printable(detail));
        plat::shell::revealInFolder(path, this, [path](bool shown, const QString &detail) {
            if (shown) {
                QCoreApplication::exit(0);
                return;
            }
            updateLog("%s could not be handed to the desktop: %s", qUtf8Printable(path), qUtf8Printable(detail));
        });
    });
}

void UpdateManager::showMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->show();
}
