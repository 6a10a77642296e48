// Text that comes from outside the program is shown as the characters it
// holds, never read as markup: a receiver's name from discovery and from the
// receiver itself, the wireless network's name, window titles in the picker,
// names in the connect history and in messages, notices, and the update
// service's notes (rich text, but loading nothing). The hostile text names a
// file as an image; Qt reads such a file on the GUI thread when it takes the
// text for rich text ("/dev/zero" never ends), so the test watches that the
// file is never opened.
#include "app/updatemessagedialog.h"
#include "connect/deviceentry.h"
#include "connect/ipconnectdatahelper.h"
#include "dialogs/dialogpublic.h"
#include "dialogs/mirroritem.h"
#include "mainwindow/deviceswidget.h"
#include "mainwindow/deviecenotfoundwidget.h"
#include "mainwindow/ipconnecthistoryitem.h"
#include "mainwindow/vexoraclientmain.h"
#include "mainwindow/vexoradeviceitemwidget.h"
#include "mainwindow/vexoradevicelistview.h"
#include "preview/previewnotice.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "widgetkit/messagebox.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int kWait = 20000;
// The file it names lies in the working directory, which the test sets.
const QString kHostile = QStringLiteral("<img src=s>");

// Tells whether anyone opened or read one file since the last look.
class FileWatch {
public:
    explicit FileWatch(const QString &path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_ok = m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~FileWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOk() const { return m_ok; }
    bool opened()
    {
        char events[4096];
        bool any = false;
        while (::read(m_fd, events, sizeof events) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
    bool m_ok = false;
};

// The characters a label shows.
QString shownText(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

// Some label under root shows the hostile text as it is.
bool showsLiterally(QWidget *root)
{
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(),
                       [](const QLabel *l) { return shownText(l).contains(kHostile); });
}

} // namespace

// Shows the hostile text on one surface and returns the window to draw;
// clears *literal when the text need not appear as it is.
using Surface = std::function<std::shared_ptr<QWidget>(bool *literal)>;
Q_DECLARE_METATYPE(Surface)

class TestOutsideText : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder m_data;
    QTemporaryDir m_dir;
    std::unique_ptr<FileWatch> m_watch;

    // Draws the widget as the screen would, then says whether the named file
    // stayed closed.
    bool rendersWithoutLoading(QWidget *widget)
    {
        widget->grab();
        QCoreApplication::processEvents();
        return !m_watch->opened();
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(m_data.install());
        QVERIFY(m_dir.isValid());
        QFile sentinel(m_dir.filePath(QStringLiteral("s")));
        QVERIFY(sentinel.open(QIODevice::WriteOnly));
        sentinel.close();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_watch = std::make_unique<FileWatch>(sentinel.fileName());
        QVERIFY(m_watch->isOk());
        // The watch itself sees what a rich-text label reads.
        QLabel probe(QStringLiteral("<img src=s>"));
        QVERIFY(!rendersWithoutLoading(&probe));
    }

    // One surface each: shows the hostile text there and returns the window
    // to draw; `literal` when the text must appear as it is (the update
    // notes are rich text on purpose: they only must load nothing).
    void surfaces_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::newRow("device list row") << Surface([](bool *) -> std::shared_ptr<QWidget> {
            auto list = std::make_shared<QWidget>();
            new VexoraDeviceItemWidget(list.get(), DeviceEntry{kHostile, kHostile, QStringLiteral("100000")});
            return list;
        });
        QTest::newRow("connect history entry") << Surface([](bool *) -> std::shared_ptr<QWidget> {
            auto popup = std::make_shared<QWidget>();
            new IPConnectHistoryItem(popup.get(), IPConnectData{kHostile, QStringLiteral("127.0.0.2"), 0});
            return popup;
        });
        QTest::newRow("network name, list page") << Surface([](bool *) -> std::shared_ptr<QWidget> {
            auto page = std::make_shared<DevicesWidget>();
            page->setNetworkText(kHostile);
            return page;
        });
        QTest::newRow("network name, not-found page") << Surface([](bool *) -> std::shared_ptr<QWidget> {
            auto page = std::make_shared<DevieceNotFoundWidget>();
            page->setNetworkText(kHostile);
            return page;
        });
        for (int kind = 0; kind < 3; ++kind) {
            const char *names[] = {"notice", "invitation", "request"};
            QTest::newRow(names[kind]) << Surface([kind](bool *) -> std::shared_ptr<QWidget> {
                auto dialog = std::make_shared<DialogPublic>();
                const QString text = QStringLiteral("%1 is inviting you").arg(kHostile);
                if (kind == 0)
                    dialog->showMessage(QString(), text);
                else if (kind == 1)
                    dialog->showConfirm(QString(), text);
                else
                    dialog->showRequest(QString(), text);
                return dialog;
            });
        }
        QTest::newRow("picker tile") << Surface([](bool *) -> std::shared_ptr<QWidget> {
            auto picker = std::make_shared<QWidget>();
            WindowInfo info;
            info.title = kHostile;
            new MirrorItem(info, picker.get(), picker.get());
            return picker;
        });
        QTest::newRow("preview notice") << Surface([](bool *) -> std::shared_ptr<QWidget> {
            std::shared_ptr<PreviewNotice> notice = PreviewNotice::create(nullptr);
            notice->showMessage(QStringLiteral("Vexora"), kHostile);
            return std::shared_ptr<QWidget>(notice, notice->widget());
        });
        QTest::newRow("message box") << Surface([](bool *) -> std::shared_ptr<QWidget> {
            auto box = std::make_shared<messageBox>();
            box->setAttribute(Qt::WA_DeleteOnClose, false);
            box->setMessage(kHostile);
            return box;
        });
        QTest::newRow("update notes") << Surface([](bool *literal) -> std::shared_ptr<QWidget> {
            *literal = false;
            auto dialog = std::make_shared<UpdateMessageDialog>();
            const QJsonObject reply{{"code", 0}, {"needUpdate", true}, {"versionCode", "422"},
                                    {"updateInfo", kHostile + QStringLiteral("<b>notes</b>")}};
            dialog->Slot_EventNewVersion(QJsonDocument(reply).toJson(QJsonDocument::Compact));
            return dialog;
        });
    }
    void surfaces()
    {
        QFETCH(Surface, surface);
        bool literal = true;
        const std::shared_ptr<QWidget> widget = surface(&literal);
        QVERIFY(rendersWithoutLoading(widget.get()));
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                QVERIFY2(rendersWithoutLoading(top), qPrintable(top->metaObject()->className()));
        }
        if (literal)
            QVERIFY(showsLiterally(widget.get()));
    }

    // A receiver on the network that calls itself by markup: its row, the
    // connected page and the shortcut button's tool tip show the name as
    // it is, and nothing it names is read.
    void receiverNameFromTheNetwork()
    {
        assumeWiredNetwork();
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(QJsonObject{{"identities", QJsonArray{QJsonObject{
                                                       {"name", "r1"},
                                                       {"address", "127.0.0.2"},
                                                       {"receiver_name", kHostile},
                                                       {"ports", QJsonObject{{"51040", 0}, {"51030", 0}}}}}}}),
                 qPrintable(sim.errorString()));
        VexoraClientMain window;
        window.show();
        auto *list = window.findChild<VexoraDeviceListView *>(QStringLiteral("listWidget"));
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, kWait);
        QWidget *row = list->itemWidget(list->item(0));
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("name"))->text(), kHostile);
        QVERIFY(showsLiterally(row));
        QVERIFY(rendersWithoutLoading(&window));

        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("btnConnect")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(VexoraClientMain::PageConnected), kWait);
        auto *name = window.findChild<QLabel *>(QStringLiteral("label_name"));
        QCOMPARE(name->text(), kHostile);
        QCOMPARE(shownText(name), kHostile);
        QVERIFY(rendersWithoutLoading(&window));

        auto *shortcut = window.findChild<QPushButton *>(QStringLiteral("btn_shortcut"));
        QToolTip::showText(QPoint(10, 10), shortcut->toolTip(), shortcut);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kWait);
        QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;img")));
        QVERIFY(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().replace(QChar(0xa0), ' ').contains(
            kHostile));
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                QVERIFY(rendersWithoutLoading(top));
        }
        QToolTip::hideText();
        QVERIFY(sim.violationsExceptCutPayload(0).isEmpty());
    }
};

QTEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
