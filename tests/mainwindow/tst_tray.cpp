// The window's menus, global shortcuts and volume on an X server of the
// test's own (the shortcuts grab its keyboard and the test presses them
// through XTest) and a sound server of its own (with the null sink
// "speakers"; a test adds the virtual audio cable), with the receiver
// simulator for the casts they start.
#include "core/datafolder.h"
#include "engine/audioutils.h"
#include "engine/castingsettings.h"
#include "engine/desktop_rtsp.h"
#include "mainwindow/myslider.h"
#include "mainwindow/vexoraclientmain.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "tests/support/xvfbmain.h"
#include "tests/widgetkit/fakescreens.h"
#include "widgetkit/fontsubstitutes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// After the Qt headers: Xlib defines names (None, Status) that Qt uses.
#include "tests/support/xtestkeys.h"

#include <X11/keysym.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using testenv::ReceiverSim;

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");

class RecordingLauncher : public plat::shell::Launcher {
public:
    bool openLocalFile(const QString &path) override
    {
        opened << path;
        return true;
    }
    bool revealInFolder(const QString &) override { return true; }
    QStringList opened;
};

// A menu's entries as the user reads them; "-" for a separator, "> " before
// a submenu's title.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? QStringLiteral("> ") + a->text() : a->text());
    return texts;
}

bool writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size()
           && (!executable || f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Environment variables set (or, with a null value, removed) for as long
// as it lives.
struct EnvSetting {
    const char *name;
    QByteArray value;
};
class EnvScope {
public:
    explicit EnvScope(const QList<EnvSetting> &settings)
    {
        for (const EnvSetting &s : settings) {
            m_saved.append({s.name, qgetenv(s.name), qEnvironmentVariableIsSet(s.name)});
            if (s.value.isNull())
                qunsetenv(s.name);
            else
                qputenv(s.name, s.value);
        }
    }
    ~EnvScope()
    {
        for (const Saved &s : qAsConst(m_saved)) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

// What this process writes to its standard error while it lives goes to a
// file instead (child processes that inherit it too).
class StderrCapture {
public:
    explicit StderrCapture(const QString &path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    QString text() const
    {
        std::fflush(stderr);
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    QString m_path;
    int m_saved = -1;
};

QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void storeSetting(const QString &file, const QString &key, const QVariant &value)
{
    QSettings settings(file, QSettings::IniFormat);
    if (value.isNull())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

template <typename T>
T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

} // namespace

class TestTray : public QObject {
    Q_OBJECT

private:
    Display *dpy = nullptr; // the test's own connection, for XTest

    // Presses a combination and waits until the window has seen it.
    void pressAndWait(const std::vector<KeySym> &keys, testenv::LogCapture &log, const QString &slot)
    {
        const int before = log.linesWith({slot}).size();
        testenv::pressKeys(dpy, keys);
        QTRY_VERIFY_WITH_TIMEOUT(log.linesWith({slot}).size() > before, 20000);
    }

    std::unique_ptr<VexoraClientMain> newWindow()
    {
        auto w = std::make_unique<VexoraClientMain>();
        w->move(500, 100);
        w->show();
        return w;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        // Connected windows that lose their network after a few seconds
        // would leave the receiver in the middle of a test.
        assumeWiredNetwork();
        dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        QVERIFY(m_data.install());
        QString why;
        if (!m_pulse.start(&why))
            QSKIP(qPrintable(why));
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
        // The program's own style sheet, which gives the menus their look.
        QFile css(QStringLiteral(":/res/blue.css"));
        QVERIFY(css.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
        plat::shell::setLauncher(&m_launcher);
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    }
    void cleanupTestCase()
    {
        plat::shell::setLauncher(nullptr);
        XCloseDisplay(dpy);
        // The window's X connection of this thread goes before the server.
        plat::closeThreadConnection();
    }

    // The menus, their texts and looks; the invitation entries follow their
    // setting. The cable entry is unchecked until the cable is known to be
    // there (asked when the menu opens), whatever the setting says.
    void menus_data()
    {
        QTest::addColumn<QVariant>("autoAccept");
        QTest::addColumn<QVariant>("virtualAudio");
        QTest::addColumn<QString>("inviteChecked");
        QTest::addColumn<bool>("cableChecked");
        QTest::newRow("fresh settings") << QVariant() << QVariant() << "Auto-accept" << false;
        QTest::newRow("notify, cable off") << QVariant(0) << QVariant(0) << "Notify me" << false;
        QTest::newRow("accept, cable on") << QVariant(1) << QVariant(1) << "Auto-accept" << false;
    }
    void menus()
    {
        QFETCH(QVariant, autoAccept);
        QFETCH(QVariant, virtualAudio);
        QFETCH(QString, inviteChecked);
        QFETCH(bool, cableChecked);
        storeSetting(settingsIniPath(), QStringLiteral("invate_cast_auto_accept"), autoAccept);
        storeSetting(settingsIniPath(), QStringLiteral("virtual_audio_enable"), virtualAudio);
        VexoraClientMain w;
        MainWindowProbe probe(w);

        QMenu *settings = probe.settingsMenu();
        QCOMPARE(entries(settings), (QStringList{"Name", "-", "> Invitation for Mirroring", "-", "Shortcut Keys", "-",
                                                 "Virtual Audio Cable", "-", "Get Logs", "-", "About"}));
        QMenu *invite = probe.inviteMenu();
        QCOMPARE(entries(invite), (QStringList{"Auto-accept", "-", "Notify me"}));
        QCOMPARE(entry(settings, QStringLiteral("Invitation for Mirroring"))->menu(), invite);
        for (const QString &text : {QStringLiteral("Auto-accept"), QStringLiteral("Notify me")}) {
            QAction *a = entry(invite, text);
            QVERIFY(a->isCheckable() && a->actionGroup() && a->actionGroup()->isExclusive());
            QCOMPARE(a->isChecked(), text == inviteChecked);
        }
        QAction *cable = entry(settings, QStringLiteral("Virtual Audio Cable"));
        QVERIFY(cable->isCheckable());
        QCOMPARE(cable->isChecked(), cableChecked);
        QCOMPARE(entries(probe.trayMenu()), (QStringList{"Open", "-", "Exit"}));
        auto *shareMode = w.findChild<QMenu *>(QStringLiteral("MirrorContent"));
        QVERIFY(shareMode);
        QCOMPARE(entries(shareMode), (QStringList{"Share full screen", "Share app window", "Share extend screen"}));
        QCOMPARE(shareMode->font().pixelSize(), 13);

        for (QMenu *menu : {settings, invite}) {
            QCOMPARE(menu->windowFlags() & (Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
                     Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
            QVERIFY(menu->testAttribute(Qt::WA_TranslucentBackground));
            QCOMPARE(menu->font().pixelSize(), 14);
            QCOMPARE(menu->font().weight(), int(QFont::Normal));
        }
        QVERIFY(probe.trayMenu()->windowFlags() & Qt::FramelessWindowHint);

        QSystemTrayIcon *tray = probe.trayIcon();
        QCOMPARE(tray->toolTip(), QStringLiteral("Tavelo"));
        QCOMPARE(tray->contextMenu(), probe.trayMenu());
        QVERIFY(!tray->icon().isNull());
        QVERIFY(tray->isVisible());
        // Nothing of the menus is on screen at start.
        QVERIFY(!settings->isVisible());
    }

    // The settings menu opens just above the button that opens it, left
    // edges aligned (right edges where it would leave the window's body),
    // already at its final height the first time.
    void settingsMenuAboveItsButton_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        QTest::newRow("not-found page") << int(VexoraClientMain::PageNotFound) << "btn_settings";
        QTest::newRow("device list") << int(VexoraClientMain::PageDevices) << "btn_settings_2";
        QTest::newRow("connected page") << int(VexoraClientMain::PageConnected) << "btn_settings_3";
    }
    void settingsMenuAboveItsButton()
    {
        QFETCH(int, page);
        QFETCH(QString, button);
        testenv::LogCapture log;
        auto w = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        MainWindowProbe probe(*w);
        probe.setPage(page);
        QMenu *menu = probe.settingsMenu();
        const int height = menu->height();
        QCOMPARE(height, menu->sizeHint().height());
        auto *btn = w->findChild<QPushButton *>(button);
        QTest::mouseClick(btn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 20000);
        const QPoint origin = btn->mapToGlobal(QPoint(0, 0));
        QCOMPARE(menu->height(), height);
        const int bodyLeft = w->mapToGlobal(QPoint(10, 0)).x();
        const int bodyRight = w->mapToGlobal(QPoint(w->width() - 10, 0)).x();
        const int x = origin.x() + menu->width() <= bodyRight ? origin.x() : origin.x() + btn->width() - menu->width();
        QCOMPARE(menu->pos(), QPoint(x, origin.y() - height - 5));
        QVERIFY2(menu->x() >= bodyLeft && menu->x() + menu->width() <= bodyRight,
                 qPrintable(QStringLiteral("menu from %1 to %2, body from %3 to %4")
                                .arg(menu->x()).arg(menu->x() + menu->width()).arg(bodyLeft).arg(bodyRight)));
        QVERIFY(log.contains(QStringLiteral("mapToGlobal")));
        if (page == VexoraClientMain::PageConnected) {
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            testenv::keepScreenshot(menu->grab().toImage(), QStringLiteral("menu-settings"));
            menu->setActiveAction(entry(menu, QStringLiteral("Invitation for Mirroring")));
            probe.inviteMenu()->popup(menu->geometry().topRight());
            QVERIFY(QTest::qWaitForWindowExposed(probe.inviteMenu()));
            testenv::keepScreenshot(probe.inviteMenu()->grab().toImage(), QStringLiteral("menu-invitation"));
            probe.inviteMenu()->hide();
            auto *shareMode = w->findChild<QMenu *>(QStringLiteral("MirrorContent"));
            shareMode->popup(btn->mapToGlobal(QPoint(0, btn->height())));
            QVERIFY(QTest::qWaitForWindowExposed(shareMode));
            testenv::keepScreenshot(shareMode->grab().toImage(), QStringLiteral("menu-sharemode"));
            shareMode->hide();
        }
        menu->hide();
    }

    // Each dialog of the menu opens modal, without blocking, over the
    // window's body; "Get Logs" opens the data folder.
    void settingsMenuEntries()
    {
        auto w = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        MainWindowProbe probe(*w);
        QSettings(vexoraIniPath(), QSettings::IniFormat).setValue(QStringLiteral("client_name"), QStringLiteral("Desk 7"));
        const struct {
            const char *entry;
            QDialog *dialog;
        } openers[] = {{"Name", probe.changeNameDialog()},
                       {"About", probe.aboutDialog()},
                       {"Shortcut Keys", probe.shortcutDialog()}};
        for (const auto &opener : openers) {
            entry(probe.settingsMenu(), QString::fromLatin1(opener.entry))->trigger();
            QVERIFY2(opener.dialog->isVisible(), opener.entry);
            QVERIFY(opener.dialog->isModal());
            QCOMPARE(opener.dialog->pos(), w->centerPosFor(opener.dialog));
            opener.dialog->reject();
        }
        QCOMPARE(child<QLineEdit>(*probe.changeNameDialog(), "lineEdit")->text(), QStringLiteral("Desk 7"));
        // A name typed there is the client's name from then on.
        entry(probe.settingsMenu(), QStringLiteral("Name"))->trigger();
        auto *nameEdit = child<QLineEdit>(*probe.changeNameDialog(), "lineEdit");
        nameEdit->clear();
        QTest::keyClicks(nameEdit, QStringLiteral(" Desk 8 "));
        QTest::mouseClick(child<QPushButton>(*probe.changeNameDialog(), "btn_ok"), Qt::LeftButton);
        QVERIFY(!probe.changeNameDialog()->isVisible());
        QCOMPARE(readClientName(), QStringLiteral("Desk 8"));

        m_launcher.opened.clear();
        entry(probe.settingsMenu(), QStringLiteral("Get Logs"))->trigger();
        QCOMPARE(m_launcher.opened, QStringList{dataFolder()});

        // The invitation entries store the choice; the share-mode entries
        // choose what is shared.
        const auto autoAccept = [] {
            return QSettings(settingsIniPath(), QSettings::IniFormat).value("invate_cast_auto_accept").toInt();
        };
        entry(probe.inviteMenu(), QStringLiteral("Notify me"))->trigger();
        QCOMPARE(autoAccept(), 0);
        entry(probe.inviteMenu(), QStringLiteral("Auto-accept"))->trigger();
        QCOMPARE(autoAccept(), 1);
        storeSetting(settingsIniPath(), QStringLiteral("extend_screen_enable"), 1);
        QAction *fullScreen = entry(w->findChild<QMenu *>(QStringLiteral("MirrorContent")), "Share full screen");
        fullScreen->trigger();
        QVERIFY(fullScreen->isChecked());
        QCOMPARE(readExtendScreenEnable(), 0);
        QCOMPARE(child<QPushButton>(*w, "btn_mirror_select_text")->text(), QStringLiteral("Share full screen"));


        // The tray's "Open" brings the window back.
        w->showMinimized();
        entry(probe.trayMenu(), QStringLiteral("Open"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isMinimized(), 20000);
    }

    // The cable entry, as the user opens the settings menu: checked only
    // while the sound of a cast goes through the cable, that is with the
    // setting on and the cable there (asked for off the GUI thread as the
    // menu opens); the sound server's speakers alone never check it. With
    // the cable there, a click flips the setting the sound sender reads,
    // with the check mark.
    void cableEntry_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("cable");
        QTest::newRow("on, speakers only") << 1 << false;
        QTest::newRow("off, speakers only") << 0 << false;
        QTest::newRow("on, cable there") << 1 << true;
        QTest::newRow("off, cable there") << 0 << true;
    }
    void cableEntry()
    {
        QFETCH(int, setting);
        QFETCH(bool, cable);
        int module = -1;
        if (cable) {
            module = m_pulse.addNullSink(QStringLiteral("tvcable"), QStringLiteral("Virtual Audio Cable"));
            QVERIFY(module >= 0);
        }
        const auto unload = qScopeGuard([&] {
            if (module >= 0)
                m_pulse.pactl({QStringLiteral("unload-module"), QString::number(module)});
        });
        VexoraClientMain::setVirtualAudioEnable(setting);
        auto w = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        MainWindowProbe probe(*w);
        probe.setPage(VexoraClientMain::PageNotFound);
        QMenu *menu = probe.settingsMenu();
        QAction *entryCable = entry(menu, QStringLiteral("Virtual Audio Cable"));
        QVERIFY(!entryCable->isChecked());

        // The answers as the window gets them (after it, on its thread).
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::instance()->isQuerying() && !AudioUtils::instance()->isBusy(), 20000);
        QCoreApplication::processEvents();
        QList<bool> answers;
        QObject context;
        connect(AudioUtils::instance(), &AudioUtils::cableChecked, &context,
                [&answers](bool present) { answers << present; });
        QTest::mouseClick(child<QPushButton>(*w, "btn_settings"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 20000);
        QVERIFY2(testenv::processEventsUntil([&answers]() { return !answers.isEmpty(); }, 20000),
                 "opening the menu did not ask whether the cable is there");
        QCOMPARE(answers.first(), cable);
        QCOMPARE(entryCable->isChecked(), setting == 1 && cable);
        testenv::keepScreenshot(menu->grab().toImage(),
                                QStringLiteral("menu-cable-%1-%2").arg(setting).arg(cable ? "cable" : "speakers"));
        menu->hide();
        if (!cable)
            return;
        entryCable->trigger();
        QCOMPARE(readVirtualAudioEnable(), setting == 0 ? 1 : 0);
        QCOMPARE(entryCable->isChecked(), setting == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::instance()->isBusy(), 20000);
        QCOMPARE(entryCable->isChecked(), setting == 0);
    }

    // "Get Logs", clicked in the menu, hands the data folder to the
    // desktop's opener, xdg-open, on a desktop of the test's own making: a
    // file manager there opens it; without one the notice shows where the
    // logs are, as text to select, and the log says why. Nothing the opener
    // prints reaches the terminal.
    void getLogs_data()
    {
        QTest::addColumn<bool>("fileManager");
        QTest::newRow("no file manager") << false;
        QTest::newRow("a file manager") << true;
    }
    void getLogs()
    {
        QFETCH(bool, fileManager);
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            QSKIP("xdg-open is not installed (package xdg-utils, tools/install-deps)");
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        const QString recorder = desktop.filePath(QStringLiteral("files"));
        QVERIFY(QDir(desktop.path()).mkpath(QStringLiteral("applications/applications")));
        QVERIFY(QDir(desktop.path()).mkpath(QStringLiteral("config")));
        if (fileManager) {
            // A file manager that notes what it was asked to open.
            QVERIFY(writeFile(recorder, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.opened\"\n",
                              true));
            QVERIFY(writeFile(desktop.filePath(QStringLiteral("applications/applications/tavelo-files.desktop")),
                                    "[Desktop Entry]\nType=Application\nName=Files\nExec=" + recorder.toUtf8()
                                        + " %f\nMimeType=inode/directory;\n"));
            QVERIFY(writeFile(desktop.filePath(QStringLiteral("config/mimeapps.list")),
                                    "[Default Applications]\ninode/directory=tavelo-files.desktop\n"));
        }
        // The opener's view of the desktop: these folders (the data folder
        // stays the program's), no desktop session to hand over to, no
        // browser to fall back on. The home folder holds the data folder.
        const QList<EnvSetting> environment{
            {"HOME", m_data.path().toUtf8()},
            {"XDG_DATA_DIRS", desktop.filePath(QStringLiteral("applications")).toUtf8()},
            {"XDG_CONFIG_HOME", desktop.filePath(QStringLiteral("config")).toUtf8()},
            {"XDG_CONFIG_DIRS", desktop.filePath(QStringLiteral("none")).toUtf8()},
            {"BROWSER", "tavelo-no-browser"},
            {"XDG_CURRENT_DESKTOP", {}},
            {"XDG_SESSION_DESKTOP", {}},
            {"DESKTOP_SESSION", {}},
            {"KDE_FULL_SESSION", {}},
            {"GNOME_DESKTOP_SESSION_ID", {}},
            {"MATE_DESKTOP_SESSION_ID", {}},
            {"DBUS_SESSION_BUS_ADDRESS", {}},
        };
        const EnvScope scope(environment);
        plat::shell::setLauncher(nullptr);
        const auto recording = qScopeGuard([this] { plat::shell::setLauncher(&m_launcher); });

        auto w = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        MainWindowProbe probe(*w);
        probe.setPage(VexoraClientMain::PageNotFound);
        testenv::LogCapture log;
        QString terminal;
        {
            const StderrCapture stderrCapture(desktop.filePath(QStringLiteral("stderr")));
            QTest::mouseClick(child<QPushButton>(*w, "btn_settings"), Qt::LeftButton);
            QMenu *menu = probe.settingsMenu();
            QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 20000);
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(entry(menu, QStringLiteral("Get Logs"))).center());
            QVERIFY2(testenv::processEventsUntil(
                         [&]() { return log.contains(QStringLiteral("VexoraClientMain::showLogDir:")); }, 20000),
                     "the opener never ended");
            terminal = stderrCapture.text();
        }
        QVERIFY2(!terminal.contains(QLatin1String("xdg-open")) && !terminal.contains(QLatin1String("not found")),
                 qPrintable(terminal));
        DialogPublic *notice = probe.messageDialog();
        if (fileManager) {
            QVERIFY(log.contains(QStringLiteral("VexoraClientMain::showLogDir: opened")));
            QFile opened(recorder + QStringLiteral(".opened"));
            QVERIFY(opened.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(opened.readAll()), dataFolder());
            QVERIFY(!notice || !notice->isVisible());
            return;
        }
        QCOMPARE(log.linesWith({QStringLiteral("WARN"), QStringLiteral("the log folder"),
                                QStringLiteral("exited with status 3"), QStringLiteral("no method available")})
                     .size(),
                 1);
        QVERIFY2(notice && notice->isVisible(), "nothing visible happened");
        auto *text = child<QLabel>(*notice, "label_msg_msg");
        QVERIFY(dataFolder().startsWith(m_data.path() + QLatin1Char('/')));
        QCOMPARE(text->text(), QStringLiteral("The log folder could not be opened. The logs are in:\n~")
                                   + dataFolder().mid(m_data.path().length()));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        testenv::keepScreenshot(notice->grab().toImage(), QStringLiteral("get-logs-no-file-manager"));
        // The folder's line is not cut off.
        const QString folderLine = text->text().section(QLatin1Char('\n'), 1);
        QVERIFY2(text->fontMetrics().horizontalAdvance(folderLine) <= text->width(), qPrintable(folderLine));
        notice->reject();
    }

    // Ctrl+E and Ctrl+P, pressed on the keyboard, act only on the connected
    // page: start, pause, resume and stop a cast; Num Lock does not matter.
    void castShortcuts()
    {
        testenv::LogCapture log;
        auto w = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        MainWindowProbe probe(*w);
        QVERIFY(probe.shortcutDialog()->isRegistered(DialogShortcut::StartStop));
        probe.connectTo(kReceiver, QStringLiteral("Tavelo Sim"), false);
        const int mark = m_sim.mark();

        probe.setPage(VexoraClientMain::PageDevices);
        pressAndWait({XK_Control_L, XK_e}, log, QStringLiteral("shortCutKeyPressedCtrlE"));
        QCOMPARE(w->currentStatus(), -1);
        QVERIFY(!w->castController().session());

        probe.setPage(VexoraClientMain::PageConnected);
        // Not casting: the pause button is hidden, Ctrl+P does nothing.
        pressAndWait({XK_Control_L, XK_p}, log, QStringLiteral("shortCutKeyPressedCtrlP"));
        QCOMPARE(w->currentStatus(), -1);

        testenv::pressKeys(dpy, {XK_Num_Lock});
        QTRY_VERIFY_WITH_TIMEOUT(testenv::numLockOn(dpy), 20000);
        pressAndWait({XK_Control_L, XK_e}, log, QStringLiteral("shortCutKeyPressedCtrlE"));
        QVERIFY(w->castController().session());
        QVERIFY(!m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(w->currentStatus(), 6, 20000);
        testenv::pressKeys(dpy, {XK_Num_Lock});
        QTRY_VERIFY_WITH_TIMEOUT(!testenv::numLockOn(dpy), 20000);

        pressAndWait({XK_Control_L, XK_p}, log, QStringLiteral("shortCutKeyPressedCtrlP"));
        QCOMPARE(w->currentStatus(), 8);
        QTRY_VERIFY_WITH_TIMEOUT(w->castController().session()->isPaused(), 20000);
        pressAndWait({XK_Control_L, XK_p}, log, QStringLiteral("shortCutKeyPressedCtrlP"));
        QCOMPARE(w->currentStatus(), 9);
        QVERIFY(!w->castController().session()->isPaused());

        pressAndWait({XK_Control_L, XK_e}, log, QStringLiteral("shortCutKeyPressedCtrlE"));
        QCOMPARE(w->currentStatus(), 36);
        QVERIFY(!w->castController().session());
        QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
    }

    // The mute shortcut: silence, then 50 (not what it was); the sound
    // sender reads what is stored; the popup and the button follow.
    void muteShortcut()
    {
        testenv::LogCapture log;
        VexoraClientMain::setVolume(37);
        auto w = newWindow();
        MainWindowProbe probe(*w);
        auto *slider = child<QSlider>(*probe.voiceWidget(), "slider_voice");
        auto *label = child<QLabel>(*probe.voiceWidget(), "labelVol");
        auto *button = child<QPushButton>(*w, "btn_voice");
        QCOMPARE(slider->value(), 37);
        QCOMPARE(label->text(), QStringLiteral("37"));
        QVERIFY(button->styleSheet().contains(QLatin1String("connected_volume_btn_normal.png")));

        pressAndWait({XK_Control_L, XK_Alt_L, XK_m}, log, QStringLiteral("shortCutKeyMute"));
        QCOMPARE(readVolume(), 0);
        QCOMPARE(slider->value(), 0);
        QCOMPARE(label->text(), QStringLiteral("0"));
        QVERIFY(button->styleSheet().contains(QLatin1String("mute_volume_btn_normal.png")));

        pressAndWait({XK_Control_L, XK_Alt_L, XK_m}, log, QStringLiteral("shortCutKeyMute"));
        QCOMPARE(readVolume(), 50);
        QCOMPARE(slider->value(), 50);
        QVERIFY(button->styleSheet().contains(QLatin1String("connected_volume_btn_normal.png")));
    }

    // The popup opens above its button and closes again; a press on the
    // slider jumps there and is stored; the API's setter changes only the
    // setting.
    void volumePopup()
    {
        VexoraClientMain::setVolume(80);
        auto w = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        MainWindowProbe probe(*w);
        probe.setPage(VexoraClientMain::PageConnected);
        QWidget *popup = probe.voiceWidget();
        auto *button = child<QPushButton>(*w, "btn_voice");
        QCOMPARE(popup->size(), QSize(56, 180));
        QVERIFY(popup->windowFlags() & Qt::Popup);

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 20000);
        const QPoint origin = button->mapToGlobal(QPoint(0, 0));
        QCOMPARE(popup->pos(), QPoint(origin.x() - 10, origin.y() - popup->height() - 5));
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        testenv::keepScreenshot(popup->grab().toImage(), QStringLiteral("volume-popup"));

        auto *slider = child<QSlider>(*popup, "slider_voice");
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() - 1));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() - 1));
        QCOMPARE(readVolume(), 0);
        QVERIFY(button->styleSheet().contains(QLatin1String("mute_volume_btn_normal.png")));
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 0));
        QCOMPARE(readVolume(), 100);
        QVERIFY(button->styleSheet().contains(QLatin1String("connected_volume_btn_normal.png")));

        // The button closes an open popup.
        QVERIFY(QMetaObject::invokeMethod(w.get(), "on_btn_voice_clicked"));
        QVERIFY(!popup->isVisible());

        VexoraClientMain::setVolume(0);
        QCOMPARE(readVolume(), 0);
        QCOMPARE(slider->value(), 100);
        QVERIFY(button->styleSheet().contains(QLatin1String("connected_volume_btn_normal.png")));
    }

    // Where a left press puts the slider (the window's test presses the top
    // and bottom rows of the real popup).
    void sliderJumpsToThePress_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<int>("value");
        QTest::newRow("top row") << true << QSize(20, 150) << QPointF(10, 0) << 100;
        QTest::newRow("bottom row of a tall slider") << true << QSize(20, 150) << QPointF(10, 149) << 0;
        QTest::newRow("bottom row of a short one") << true << QSize(20, 80) << QPointF(10, 79) << 1;
        QTest::newRow("middle") << true << QSize(20, 150) << QPointF(10, 75) << 50;
        QTest::newRow("half a pixel rounds away from zero") << true << QSize(20, 80) << QPointF(10, 78.5) << 1;
        QTest::newRow("horizontal left") << false << QSize(200, 20) << QPointF(0, 10) << 0;
        QTest::newRow("horizontal right") << false << QSize(200, 20) << QPointF(199, 10) << 99;
        QTest::newRow("horizontal middle") << false << QSize(200, 20) << QPointF(100, 10) << 50;
    }
    void sliderJumpsToThePress()
    {
        QFETCH(bool, vertical);
        QFETCH(QSize, size);
        QFETCH(QPointF, pos);
        QFETCH(int, value);
        MySlider slider;
        slider.setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        slider.setRange(0, 100);
        slider.setValue(23);
        slider.resize(size);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QCOMPARE(slider.valueAt(pos), value);
        // Another button does not jump. (After a left press the slider's own
        // handling goes on from the new value, as the style has it.)
        QTest::mousePress(&slider, Qt::RightButton, {}, pos.toPoint());
        QTest::mouseRelease(&slider, Qt::RightButton, {}, pos.toPoint());
        QCOMPARE(slider.value(), 23);
    }

    // Above scale 1 the popup grows and its slider gets a look for that
    // scale; at scale 1 the form's look stays.
    void popupFollowsTheScale()
    {
        QString formStyle;
        {
            VexoraClientMain w;
            formStyle = child<QSlider>(*MainWindowProbe(w).voiceWidget(), "slider_voice")->styleSheet();
            QVERIFY(formStyle.contains(QLatin1String("height: 18px")));
        }
        FakeScreens screens(QSize(2560, 1440)); // scale 1126 / 860
        VexoraClientMain w;
        QWidget *popup = MainWindowProbe(w).voiceWidget();
        QCOMPARE(popup->size(), QSize(73, 235));
        QCOMPARE(child<QSlider>(*popup, "slider_voice")->styleSheet(),
                 QStringLiteral("QSlider::add-page:vertical {background: #DC4B29; border-radius:2px;}"
                                "QSlider::sub-page:vertical { background: #cccccc;border-radius:2px; }"
                                " QSlider::groove:vertical {border: 1px solid #999999; width:3px;border-radius:2px;}"
                                " QSlider::handle:vertical {height:23px;width:23px;border-radius:11px;"
                                "border:none;background:#DC4B29;margin:-10px;}"));
        QCOMPARE(child<QLabel>(*popup, "labelVol")->font().pixelSize(), 18);
    }

    // The desktop-shortcut button names the receiver, or its address when
    // it has no name.
    void shortcutToolTip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << "Tavelo Sim" << "Tavelo Sim";
        QTest::newRow("no name") << "" << "127.0.0.2";
    }
    void shortcutToolTip()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        VexoraClientMain w;
        MainWindowProbe probe(w);
        probe.connectTo(kReceiver, name, false);
        probe.status(29);
        QCOMPARE(child<QPushButton>(w, "btn_shortcut")->toolTip(),
                 QStringLiteral("Create a shortcut to the desktop for %1").arg(shown));
    }

private:
    testenv::PrivateDataFolder m_data;
    testenv::PrivatePulse m_pulse;
    QTranslator m_english;
    RecordingLauncher m_launcher;
    ReceiverSim m_sim;
};

int main(int argc, char **argv)
{
    return testenv::execOnPrivateXvfb<TestTray>(argc, argv, "tst_tray");
}

#include "tst_tray.moc"
