// Pushing a file to the receiver simulator through the window: the file
// dialog, the two messages on the command port byte for byte, the
// simulator's fetch of the announced file (whole and in part), what the
// file server refuses, the port it takes, a receiver that does not answer,
// and the MIME table.
#include "mainwindow/vexoraclientmain.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/vethpair.h"
#include "widgetkit/fontsubstitutes.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

using testenv::ReceiverSim;

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray hexOf(const QJsonObject &event)
{
    return event.value(QStringLiteral("raw")).toString().toLatin1();
}

// Runs `act` on the modal dialog of type T while it is up, again at every
// look until it has gone: a file dialog still reading its folder may not
// take the first answer (it can even ask back, with a message box, which is
// closed so that the next look answers again). Returns the timer that
// watches; the caller keeps it until the dialog went.
template <typename T>
std::unique_ptr<QTimer> whenModal(std::function<void(T *)> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, t, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->reject();
        } else if (auto *dialog = qobject_cast<T *>(modal)) {
            if (dialog->isVisible())
                act(dialog);
        }
    });
    t->start(20);
    return timer;
}

} // namespace

class TestPlayFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        // Connected windows that lose their network after a few seconds
        // would leave the receiver in the middle of a test.
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        QVERIFY(m_files.isValid());
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        // The dialog opens on the desktop folder, which a user has.
        QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));

        m_clip = m_files.filePath(QString::fromUtf8("Clips é/clip 1 Ж.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(m_clip).path()));
        m_content.resize(70000);
        for (int i = 0; i < m_content.size(); ++i)
            m_content[i] = char((i * 31 + i / 97) & 0xff);
        QFile file(m_clip);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(m_content) == m_content.size());
    }

    void init()
    {
        m_window = std::make_unique<VexoraClientMain>();
        m_probe = std::make_unique<MainWindowProbe>(*m_window);
        m_probe->connectTo(kReceiver, QStringLiteral("Tavelo Sim"), false);
        m_probe->setPage(VexoraClientMain::PageConnected);
        m_mark = m_sim.mark();
    }
    void cleanup()
    {
        VexoraClientMain::setFilePicker({});
        m_probe.reset();
        m_window.reset();
        QVERIFY(m_sim.violations(m_mark).isEmpty());
    }

    // The user picks the file in the dialog; the receiver hears the port
    // and the file, fetches it whole and in part, and nothing else.
    void pushThroughTheDialog()
    {
        QString caption, folder;
        QStringList filters;
        const auto watch = whenModal<QFileDialog>([&](QFileDialog *dialog) {
            if (caption.isEmpty()) { // as it first shows
                caption = dialog->windowTitle();
                folder = dialog->directory().absolutePath();
                filters = dialog->nameFilters();
            }
            // As a person does: the whole path in the file name field, then
            // Open. (The dialog's own selectFile() leaves the field as it is
            // once the field has the focus, and Open then has nothing to
            // open: the dialog would stay up for good.)
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(m_clip);
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("btn_doc")), Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("Push File"));
        QCOMPARE(folder, QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absolutePath());
        QCOMPARE(filters.size(), 1);
        QVERIFY(filters.first().startsWith(QLatin1String("*.txt *.pdf *.c ")));
        QVERIFY(filters.first().endsWith(QLatin1String(" *.mp4 *.mkv")));

        const QByteArray encoded = QUrl::toPercentEncoding(m_clip);
        QVERIFY(encoded.contains("%20") && encoded.contains("%C3%A9") && encoded.contains("%D0%96"));
        const QJsonObject auth = m_sim.waitEvent({{"service", "command"}, {"event", "auth"}}, 20000, m_mark);
        QCOMPARE(QByteArray::fromHex(hexOf(auth)), QByteArray("auth\r\ntest 8989 Vexora \r\n\r\n"));
        const QJsonObject open = m_sim.waitEvent({{"service", "command"}, {"event", "openfile"}}, 20000, m_mark);
        QCOMPARE(QByteArray::fromHex(hexOf(open)), "Openfile\r\nOpen /" + encoded + " video/mp4 \r\n");
        QCOMPARE(open.value(QStringLiteral("path")).toString(), m_clip);
        QVERIFY(open.value(QStringLiteral("since_auth_ms")).toInt() >= 190);

        // The simulator fetches the announced path by itself, from its own
        // address.
        const QJsonObject whole = m_sim.waitEvent({{"service", "command"}, {"event", "file_fetched"}}, 20000, m_mark);
        QCOMPARE(whole.value(QStringLiteral("status")).toInt(), 200);
        QCOMPARE(whole.value(QStringLiteral("source")).toString(), kReceiver);
        QCOMPARE(whole.value(QStringLiteral("content_type")).toString(), QStringLiteral("video/mp4"));
        QCOMPARE(whole.value(QStringLiteral("sha256")).toString().toLatin1(), sha256(m_content));

        QCOMPARE(fetch({{"range", "bytes=10-19"}}).value(QStringLiteral("status")).toInt(), 206);
        const QJsonObject part = m_lastFetch;
        QCOMPARE(part.value(QStringLiteral("content_range")).toString(), QStringLiteral("bytes 10-19/70000"));
        QCOMPARE(part.value(QStringLiteral("sha256")).toString().toLatin1(), sha256(m_content.mid(10, 10)));
        QCOMPARE(fetch({{"method", "HEAD"}}).value(QStringLiteral("length")).toInt(), 0);
        QCOMPARE(m_lastFetch.value(QStringLiteral("content_length")).toString(), QStringLiteral("70000"));

        // Refused: another path, another source address, another method.
        QCOMPARE(fetch({{"path", "/%2Fetc%2Fpasswd"}}).value(QStringLiteral("status")).toInt(), 404);
        QCOMPARE(fetch({{"path", "/" + QString::fromLatin1(QUrl::toPercentEncoding(m_files.path()))}})
                     .value(QStringLiteral("status"))
                     .toInt(),
                 404);
        QCOMPARE(fetch({{"source", "127.0.0.3"}}).value(QStringLiteral("status")).toInt(), 403);
        QCOMPARE(fetch({{"method", "POST"}}).value(QStringLiteral("status")).toInt(), 405);

        // Once the receiver is left nobody may fetch.
        m_probe->status(4);
        QCOMPARE(fetch({}).value(QStringLiteral("status")).toInt(), 403);
    }

    // The suffix decides the type, in lower case; unknown or missing: empty.
    void typeOnTheOpenLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("Report.PDF") << "Report.PDF" << "application/pdf";
        QTest::newRow("unknown suffix") << "notes.xyz" << "";
        QTest::newRow("no dot") << "README" << "";
        QTest::newRow("a dot in the folder only") << "dir.d/README" << "";
    }
    void typeOnTheOpenLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        const QString path = m_files.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        pick(path);
        m_window->findChild<QPushButton *>(QStringLiteral("btn_doc"))->click();
        const QJsonObject open = m_sim.waitEvent({{"service", "command"}, {"event", "openfile"}}, 20000, m_mark);
        QCOMPARE(QString::fromLatin1(QByteArray::fromHex(hexOf(open))),
                 QStringLiteral("Openfile\r\nOpen /%1 %2 \r\n").arg(QString::fromLatin1(QUrl::toPercentEncoding(path)), type));
        const QJsonObject fetched = m_sim.waitEvent({{"service", "command"}, {"event", "file_fetched"}}, 20000, m_mark);
        QCOMPARE(fetched.value(QStringLiteral("status")).toInt(), 200);
    }

    void mimeTable_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "pdf" << "application/pdf";
        QTest::newRow("ts") << "ts" << "video/mp2ts";
        QTest::newRow("c") << "c" << "text/plain";
        QTest::newRow("tar") << "tar" << "application/x-tar";
        QTest::newRow("mp2: the first row wins") << "mp2" << "audio/cedara";
        QTest::newRow("aac") << "aac" << "audio/aac";
        QTest::newRow("m3u") << "m3u" << "audio/x-mpegurl";
        QTest::newRow("m3u8") << "m3u8" << "application/vnd.apple.mpegurl";
        QTest::newRow("mkv, the last row") << "mkv" << "video/*";
        QTest::newRow("mp1, the first") << "mp1" << "audio/cedara";
        QTest::newRow("upper case is not looked up") << "PDF" << "";
        QTest::newRow("unknown") << "xyz" << "";
    }
    void mimeTable()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, type);
        QCOMPARE(VexoraClientMain::getMimeType(suffix), type);
    }

    // Cancelled: no connection; a receiver that cannot be reached: nothing
    // said, and the next push still works.
    void cancelledOrUnreachable()
    {
        testenv::LogCapture log;
        pick(QString());
        m_window->findChild<QPushButton *>(QStringLiteral("btn_doc"))->click();
        QVERIFY(log.contains(QStringLiteral("VexoraClientMain::doPlayFile")));
        QVERIFY(m_sim.sync());
        QVERIFY(m_sim.events({{"service", "command"}, {"event", "connected"}}, m_mark).isEmpty());

        m_probe->connectTo(QStringLiteral("127.0.0.9"), QString(), false);
        pick(m_clip);
        m_window->findChild<QPushButton *>(QStringLiteral("btn_doc"))->click();
        QVERIFY(!m_probe->messageDialog()->isVisible());

        m_probe->connectTo(kReceiver, QStringLiteral("Tavelo Sim"), false);
        m_window->findChild<QPushButton *>(QStringLiteral("btn_doc"))->click();
        QVERIFY(!m_sim.waitEvent({{"service", "command"}, {"event", "file_fetched"}, {"status", 200}}, 20000, m_mark)
                     .isEmpty());
    }

    // A receiver that does not answer holds nothing up: the click returns
    // while the connection is still being made, and the attempt is given
    // up later without a word.
    void windowGoesOnWhileConnecting()
    {
        testenv::VethPair veth(QStringLiteral("tvpf0"), QStringLiteral("10.77.11.1/24"), QStringLiteral("tvpf1"));
        QVERIFY2(veth.isValid(), qPrintable(veth.errorString()));
        m_probe->connectTo(QStringLiteral("10.77.11.2"), QString(), false);
        testenv::LogCapture log;
        pick(m_clip);
        m_window->findChild<QPushButton *>(QStringLiteral("btn_doc"))->click();
        QVERIFY(log.contains(QStringLiteral("CONNECT 8121")));
        const QString gaveUp = QStringLiteral("the receiver cannot be reached");
        QVERIFY(!log.contains(gaveUp));
        QVERIFY(QTest::qWaitFor([&] { return log.contains(gaveUp); }, 30000));
        QVERIFY(!m_probe->messageDialog()->isVisible());
    }

    // With 8989 held by another program the server takes 8990, and keeps it
    // when 8989 is free again; a second push replaces the first one's
    // connection.
    void portHeldElsewhere()
    {
        auto held = std::make_unique<QTcpServer>();
        QVERIFY(held->listen(QHostAddress::Any, 8989));
        pick(m_clip);
        m_window->findChild<QPushButton *>(QStringLiteral("btn_doc"))->click();
        const QJsonObject first = m_sim.waitEvent({{"service", "command"}, {"event", "auth"}}, 20000, m_mark);
        QCOMPARE(first.value(QStringLiteral("port")).toInt(), 8990);
        QVERIFY(!m_sim.waitEvent({{"service", "command"}, {"event", "file_fetched"}, {"status", 200}}, 20000, m_mark)
                     .isEmpty());
        held.reset();

        const int mark = m_sim.mark();
        m_window->findChild<QPushButton *>(QStringLiteral("btn_doc"))->click();
        const QJsonObject second = m_sim.waitEvent({{"service", "command"}, {"event", "auth"}}, 20000, mark);
        QCOMPARE(second.value(QStringLiteral("port")).toInt(), 8990);
        QVERIFY(second.value(QStringLiteral("connection")) != first.value(QStringLiteral("connection")));
        // The first push's connection went when the second one began.
        QVERIFY(!m_sim.waitEvent({{"service", "command"}, {"event", "closed"},
                                  {"connection", first.value(QStringLiteral("connection"))}},
                                 20000, m_mark)
                     .isEmpty());
    }

private:
    void pick(const QString &path)
    {
        VexoraClientMain::setFilePicker([path](QWidget *, const QString &, const QUrl &, const QString &) {
            return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
        });
    }

    // One fetch on command, for the file the last push announced unless
    // the arguments say otherwise; its outcome.
    QJsonObject fetch(const QJsonObject &arguments)
    {
        const int mark = m_sim.mark();
        QJsonObject cmd = arguments;
        cmd.insert(QStringLiteral("cmd"), QStringLiteral("fetch"));
        if (!m_sim.command(cmd).value(QStringLiteral("ok")).toBool())
            return {};
        m_lastFetch = m_sim.waitEvent({{"service", "command"}, {"event", "file_fetched"}}, 20000, mark);
        return m_lastFetch;
    }

    testenv::PrivateDataFolder m_data;
    QTemporaryDir m_files;
    QTranslator m_english;
    ReceiverSim m_sim;
    QString m_clip;
    QByteArray m_content;
    std::unique_ptr<VexoraClientMain> m_window;
    std::unique_ptr<MainWindowProbe> m_probe;
    QJsonObject m_lastFetch;
    int m_mark = 0;
};

QTEST_MAIN(TestPlayFile)
#include "tst_playfile.moc"
