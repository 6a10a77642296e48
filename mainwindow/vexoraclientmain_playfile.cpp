// Pushing a file to the receiver through the embedded file server.
//
// The receiver is told over its command port which port the server listens
// on and which file to open; it then fetches the file by itself. The server
// only hands out the files picked here, and only to the receiver in use.
#include "mainwindow/vexoraclientmain.h"

#include "core/logger.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr quint16 kCommandPort = 8121;
constexpr int kConnectWaitMs = 4000;
constexpr int kAuthPauseMs = 200;

// The extensions the receiver knows, searched from the top: where two rows
// name one extension, the first wins.
const struct {
    const char *mimeType;
    std::initializer_list<const char *> extensions;
} kMimeTable[] = {
    {"audio/cedara", {".mp1", ".mp2", ".ra", ".m4r", ".omg", ".dts", ".ac3", ".flac", ".ape"}},
    {"application/x-android-drm-fl", {".fl"}},
    {"video/cedarx", {".flv", ".f4v", ".vob", ".pmp", ".3dm", ".3dv"}},
    {"video/3gpp", {".3gp", ".3gpp"}},
    {"video/3gpp2", {".3g2", ".3gpp2"}},
    {"application/vnd.android.package-archive", {".apk"}},
    {"video/x-ms-asf", {".asf"}},
    {"audio/aac", {".aac"}},
    {"audio/amr", {".amr"}},
    {"audio/amr-wb", {".awb"}},
    {"video/x-msvideo", {".avi"}},
    {"image/bmp", {".bmp"}},
    {"text/plain", {".c", ".conf", ".cpp", ".h", ".java", ".log", ".prop", ".rc", ".sh", ".txt", ".xml"}},
    {"text/csv", {".csv"}},
    {"application/msword", {".doc", ".docx"}},
    {"application/msexcel", {".xls", ".xlsx"}},
    {"application/epub", {".epub"}},
    {"application/fb2", {".fb2"}},
    {"image/gif", {".gif"}},
    {"application/x-gtar", {".gtar"}},
    {"application/x-gzip", {".gz"}},
    {"text/html", {".htm", ".html"}},
    {"image/jpeg", {".jpeg", ".jpg"}},
    {"image/png", {".png"}},
    {"application/x-javascript", {".js"}},
    {"audio/x-mpegurl", {".m3u"}},
    {"audio/mp4a-latm", {".m4a", ".m4b", ".m4p"}},
    {"video/vnd.mpegurl", {".m4u"}},
    {"video/x-m4v", {".m4v"}},
    {"video/quicktime", {".mov"}},
    {"audio/x-mpeg", {".mp3", ".ogg", ".oga"}},
    {"video/mp4", {".mp4", ".mpg4"}},
    {"application/vnd.mpohun.certificate", {".mpc"}},
    {"video/mpeg", {".mpe", ".mpeg", ".mpg"}},
    {"audio/mpeg", {".mpga"}},
    {"application/vnd.ms-outlook", {".msg"}},
    {"audio/x-matroska", {".mka"}},
    {"audio/midi", {".mid", ".midi", ".xmf", ".rtttl", ".rtx", ".ota", ".mxmf"}},
    {"audio/x-scpls", {".pls"}},
    {"application/vnd.apple.mpegurl", {".m3u8"}},
    {"audio/sp-midi", {".smf"}},
    {"audio/imelody", {".imy"}},
    {"video/ogg", {".ogv"}},
    {"application/pdf", {".pdf"}},
    {"application/vnd.ms-powerpoint", {".pps", ".ppt", ".pptx"}},
    {"audio/x-pn-realaudio", {".ram", ".rm"}},
    {"application/x-rar-compressed", {".rar"}},
    {"video/vnd.rn-realvideo", {".rmvb"}},
    {"application/rtf", {".rtf"}},
    {"application/x-tar", {".tar"}},
    {"application/x-compressed", {".tgz"}},
    {"video/mp2ts", {".ts", ".tp", ".m2ts"}},
    {"audio/x-wav", {".wav"}},
    {"audio/x-ms-wma", {".wma"}},
    {"video/webm", {".webm"}},
    {"video/x-ms-wmv", {".wmv"}},
    {"image/vnd.wap.wbmp", {".wbmp"}},
    {"image/webp", {".webp"}},
    {"application/vnd.ms-works", {".wps"}},
    {"application/vnd.ms-wpl", {".wpl"}},
    {"application/x-compress", {".z"}},
    {"application/zip", {".zip"}},
    {"video/*", {".mkv"}},
};

// The four kinds of file the dialog offers, as one entry of its type list.
const char *const kFileFilter = "*.txt *.pdf *.c *.htm *.html *.doc *.docx *.xml *.xls *.xlsx *.ppt *.pptx "
                                "*.jpg *.gif *.bmp *.png *.jpeg "
                                "*.mp3 *.ra *.m4r *.ogg *.flac *.aac *.dts *.amr "
                                "*.flv *.f4v *.pmp *.3gp *.mov *.3gpp *.asf *.avi *.m4v *.mov *.mpe *.mpeg *.rmvb *.ts "
                                "*.tp *.m2ts *.wmv *.mp4 *.mkv";

VexoraClientMain::FilePicker &filePicker()
{
    static VexoraClientMain::FilePicker picker;
    return picker;
}

} // namespace

void VexoraClientMain::setFilePicker(FilePicker picker)
{
    filePicker() = std::move(picker);
}

QString VexoraClientMain::getMimeType(const QString &suffix)
{
    const QString extension = QLatin1Char('.') + suffix;
    for (const auto &row : kMimeTable) {
        for (const char *candidate : row.extensions) {
            if (extension == QLatin1String(candidate))
                return QString::fromLatin1(row.mimeType);
        }
    }
    return QString();
}

void VexoraClientMain::playFile()
{
    doPlayFile();
}

void VexoraClientMain::doPlayFile()
{
    if (!startFileServer()) {
        showMessage(QString(), tr("The file cannot be pushed: no network port is free for it."));
        return;
    }

    const QString caption = tr("openfile");
    const QUrl desktop = QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QString filter = QString::fromLatin1(kFileFilter);
    const QUrl url = filePicker() ? filePicker()(this, caption, desktop, filter)
                                  : QFileDialog::getOpenFileUrl(this, caption, desktop, filter);
    LOG_DEBUG() << "VexoraClientMain::doPlayFile" << " path" << url.toString();
    if (url.isEmpty())
        return;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) {
        LOG_WARN() << "VexoraClientMain::doPlayFile" << "not a local file" << url.toString();
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    const QString mimeType = suffix.isEmpty() ? QString() : getMimeType(suffix.toLower());

    // The receiver may fetch this file from now on, and only this receiver.
    mFileServer->addFile(path, mimeType);
    mFileServer->setAllowedPeer(QHostAddress(mConnection.server.ip));

    // The connection is made and written while the window goes on: the
    // auth request once it is up, the open request after the pause the
    // receiver needs between them. Everything pending goes with the socket
    // when the next push or the end of the connection replaces it.
    mPlayFileSocket = std::make_unique<QTcpSocket>();
    QTcpSocket *socket = mPlayFileSocket.get();
    const QByteArray auth = QStringLiteral("auth\r\ntest %1 %2 \r\n\r\n").arg(mFileServerPort).arg(QStringLiteral("Vexora")).toUtf8();
    // Only the unreserved characters stay as they are: "/" becomes %2F, a
    // blank %20, every byte of a non-ASCII letter its own escape.
    const QByteArray open = "Openfile\r\nOpen /" + QUrl::toPercentEncoding(path) + ' ' + mimeType.toUtf8() + " \r\n";
    // Runs while the connection is being made; a failure after it was made
    // is not the receiver being out of reach.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    const auto unreachable = [socket] {
        LOG_DEBUG() << "VexoraClientMain::doPlayFile" << "the receiver cannot be reached" << socket->errorString();
    };
    connect(deadline, &QTimer::timeout, socket, [socket, unreachable] {
        socket->abort();
        unreachable();
    });
    connect(socket, &QAbstractSocket::errorOccurred, deadline, [deadline, unreachable] {
        if (!deadline->isActive())
            return;
        deadline->stop();
        unreachable();
    });
    connect(socket, &QTcpSocket::connected, socket, [socket, deadline, auth, open] {
        deadline->stop();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write(auth);
        socket->flush();
        QTimer::singleShot(kAuthPauseMs, socket, [socket, open] {
            socket->write(open);
            socket->flush();
            LOG_DEBUG() << "send openfile " << QString::fromUtf8(open);
        });
    });
    deadline->start(kConnectWaitMs);
    socket->connectToHost(mConnection.server.ip, kCommandPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    LOG_DEBUG() << "CONNECT 8121";
    // The connection stays open until the next push or the end of the
    // connection to the receiver; nothing is read from it.
}

bool VexoraClientMain::startFileServer()
{
    if (!mFileServer)
        mFileServer = std::make_unique<FileServer>();
    if (mFileServer->isRunning())
        return true;
    // The first port from mFileServerPort on that can be taken; a failed
    // search leaves the start port as it was, for the next push to try again.
    QString error;
    if (!mFileServer->start(mFileServerPort, &error)) {
        LOG_ERROR() << "VexoraClientMain::startFileServer" << error;
        return false;
    }
    mFileServerPort = mFileServer->port();
    return true;
}

void VexoraClientMain::releasePlayFile()
{
    mPlayFileSocket.reset();
    // Nobody may fetch until the next push names the receiver again.
    if (mFileServer)
        mFileServer->setAllowedPeer(QHostAddress());
}

void VexoraClientMain::stopFileServer()
{
    mPlayFileSocket.reset();
    if (mFileServer)
        mFileServer->stop();
}
