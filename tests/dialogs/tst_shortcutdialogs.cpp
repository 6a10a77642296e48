// The global-shortcut dialogs on an X server of the test's own (the hot
// keys grab the keyboard's combinations, and the test presses them through
// XTest): the key capture, what is stored and shown, the defaults, the
// restore link's short click, and the hot keys themselves, also when
// another program holds one.
#include "core/datafolder.h"
#include "dialogs/clickablelabel.h"
#include "dialogs/dialoggetshorcut.h"
#include "dialogs/dialogshortcut.h"
#include "tests/support/looks.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/screenshot.h"
#include "tests/support/xvfbmain.h"
#include "widgetkit/fontsubstitutes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

// After the Qt headers: Xlib defines names (None, Status) that Qt uses.
#include "tests/support/xtestkeys.h"

#include <X11/keysym.h>

#include <vector>

namespace {

QString buttonText(DialogShortcut &d, const char *name)
{
    return d.findChild<QPushButton *>(QLatin1String(name))->text();
}

QVariant stored(const QString &key)
{
    return QSettings(vexoraIniPath(), QSettings::IniFormat).value(key);
}

void store(const QString &key, const QVariant &value)
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    if (value.isNull())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

void clearShortcuts()
{
    for (int action = 0; action < 3; ++action)
        store(DialogShortcut::settingsKey(action), QVariant());
}

} // namespace

class TestShortcutDialogs : public QObject {
    Q_OBJECT

private:
    Display *dpy = nullptr; // the test's own connection: "another program"

    // Captures one key combination for an action through its button and OK.
    void capture(DialogShortcut &d, const char *button, int key, Qt::KeyboardModifiers modifiers, bool ok = true)
    {
        QTest::mouseClick(d.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        DialogGetShorCut *c = d.captureDialog();
        QVERIFY(c->isVisible());
        QVERIFY(c->isModal());
        QTest::keyClick(c, Qt::Key(key), modifiers);
        QTest::mouseClick(c->findChild<QPushButton *>(ok ? "btn_ok" : "btn_cancel"), Qt::LeftButton);
        QVERIFY(!c->isVisible());
    }

private slots:
    void initTestCase()
    {
        dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        QVERIFY(m_data.install());
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
    }
    void cleanupTestCase() { XCloseDisplay(dpy); }
    void init() { clearShortcuts(); }

    // The capture: letters with their modifiers, modifiers alone wait,
    // every other key means none; no key closes the dialog.
    void captureTable_data()
    {
        QTest::addColumn<QList<int>>("keys"); // key, modifiers, key, modifiers, ...
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("captured");
        const int ctrl = int(Qt::ControlModifier), shift = int(Qt::ShiftModifier), alt = int(Qt::AltModifier);
        QTest::newRow("E") << QList<int>{Qt::Key_E, 0} << "E" << true;
        QTest::newRow("Ctrl, Shift, then E")
            << QList<int>{Qt::Key_Control, ctrl, Qt::Key_Shift, ctrl | shift, Qt::Key_E, ctrl | shift}
            << "Ctrl+Shift+E" << true;
        QTest::newRow("all three, in the order Ctrl Shift Alt")
            << QList<int>{Qt::Key_M, alt | shift | ctrl} << "Ctrl+Shift+Alt+M" << true;
        QTest::newRow("Meta and keypad are not written")
            << QList<int>{Qt::Key_Q, int(Qt::MetaModifier | Qt::KeypadModifier) | ctrl} << "Ctrl+Q" << true;
        QTest::newRow("Ctrl alone: nothing yet") << QList<int>{Qt::Key_Control, ctrl} << "Ctrl+P" << false;
        QTest::newRow("F5") << QList<int>{Qt::Key_F5, 0} << "None" << true;
        QTest::newRow("a digit with Ctrl") << QList<int>{Qt::Key_5, ctrl} << "None" << true;
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape, 0} << "None" << true;
        QTest::newRow("Return") << QList<int>{Qt::Key_Return, 0} << "None" << true;
        QTest::newRow("the Windows key") << QList<int>{Qt::Key_Meta, int(Qt::MetaModifier)} << "None" << true;
    }
    void captureTable()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, shown);
        QFETCH(bool, captured);
        DialogGetShorCut c;
        c.setCurrentKey(QStringLiteral("Ctrl+P"));
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        for (int i = 0; i < keys.size(); i += 2)
            QTest::keyPress(&c, Qt::Key(keys.at(i)), Qt::KeyboardModifiers(keys.at(i + 1)));
        QVERIFY(c.isVisible());
        QCOMPARE(c.findChild<QLabel *>("label_result")->text(), shown);
        QCOMPARE(c.capturedKey(), shown == QLatin1String("None") ? QStringLiteral("NONE") : shown);
        QSignalSpy accepted(&c, &DialogGetShorCut::signalAccept);
        QTest::mouseClick(c.findChild<QPushButton *>("btn_ok"), Qt::LeftButton);
        QCOMPARE(accepted.count(), captured ? 1 : 0);
        QVERIFY(!c.isVisible());
    }

    // Fresh settings: the defaults are shown and fire, and nothing is
    // written back; an empty value counts as the default.
    void defaultsWork()
    {
        store(QStringLiteral("/other/PauseCastShortcut"), QString());
        DialogShortcut d;
        QCOMPARE(buttonText(d, "btn_start_end"), QStringLiteral("Ctrl+E"));
        QCOMPARE(buttonText(d, "btn_pause_resume"), QStringLiteral("Ctrl+P"));
        QCOMPARE(buttonText(d, "btn_mute"), QStringLiteral("Ctrl+Alt+M"));
        for (int action = 0; action < 3; ++action)
            QVERIFY(d.isRegistered(action));
        QSignalSpy start(&d, &DialogShortcut::signal_start_cast);
        QSignalSpy pause(&d, &DialogShortcut::signal_pause_cast);
        QSignalSpy mute(&d, &DialogShortcut::signal_mute);
        testenv::pressKeys(dpy, {XK_Control_L, XK_e});
        testenv::pressKeys(dpy, {XK_Control_L, XK_p});
        testenv::pressKeys(dpy, {XK_Control_L, XK_Alt_L, XK_m});
        QTRY_VERIFY_WITH_TIMEOUT(start.count() == 1 && pause.count() == 1 && mute.count() == 1, 20000);
        QVERIFY(!stored(QStringLiteral("/other/CastShortcut")).isValid());
        QCOMPARE(stored(QStringLiteral("/other/PauseCastShortcut")).toString(), QString());
        QVERIFY(!stored(QStringLiteral("/other/MuteShortcut")).isValid());

        QCOMPARE(d.windowTitle(), QStringLiteral("Tavelo"));
        QCOMPARE(d.findChild<QLabel *>("label_title")->text(), QStringLiteral("Shortcut Keys"));
        QCOMPARE(d.findChild<QLabel *>("label_start_stop")->text(), QStringLiteral("Start/Stop Sharing"));
        QCOMPARE(d.findChild<QLabel *>("label_pause_resume")->text(), QStringLiteral("Pause/Restore Sharing"));
        QCOMPARE(d.findChild<QLabel *>("label_mute")->text(), QStringLiteral("Mute"));
        QCOMPARE(d.findChild<QLabel *>("label_to_default")->text(), QStringLiteral("Restore Defaults"));
        QCOMPARE(d.findChild<QLabel *>("label_title")->font().pixelSize(), 19);
        QCOMPARE(d.size(), QSize(370, 430));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        testenv::keepScreenshot(d.grab().toImage(), QStringLiteral("dialog-shortcut"));
        // Each action's name fits on one line in English.
        for (const char *name : {"label_start_stop", "label_pause_resume", "label_mute"}) {
            const QLabel *label = d.findChild<QLabel *>(name);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), name);
        }
        d.captureDialog()->setCurrentKey(QStringLiteral("Ctrl+Shift+E"));
        d.captureDialog()->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.captureDialog()));
        testenv::keepScreenshot(d.captureDialog()->grab().toImage(), QStringLiteral("dialog-getshortcut"));
        d.captureDialog()->hide();
    }

    // A change is stored at once and moves the hot key; "None" removes it;
    // Cancel after a key changes nothing.
    void changesAreStoredAndRegistered()
    {
        DialogShortcut d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy start(&d, &DialogShortcut::signal_start_cast);
        QSignalSpy mute(&d, &DialogShortcut::signal_mute);

        capture(d, "btn_start_end", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(stored(QStringLiteral("/other/CastShortcut")).toString(), QStringLiteral("Ctrl+Shift+E"));
        QCOMPARE(buttonText(d, "btn_start_end"), QStringLiteral("Ctrl+Shift+E"));
        // The keys reach the dialog in the order pressed: once the pause key
        // pressed last has fired, the two before it have been handled.
        QSignalSpy pause(&d, &DialogShortcut::signal_pause_cast);
        testenv::pressKeys(dpy, {XK_Control_L, XK_e});
        testenv::pressKeys(dpy, {XK_Control_L, XK_Shift_L, XK_e});
        testenv::pressKeys(dpy, {XK_Control_L, XK_p});
        QTRY_COMPARE_WITH_TIMEOUT(pause.count(), 1, 20000);
        QCOMPARE(start.count(), 1);

        capture(d, "btn_mute", Qt::Key_F5, Qt::NoModifier);
        QCOMPARE(stored(QStringLiteral("/other/MuteShortcut")).toString(), QStringLiteral("NONE"));
        QCOMPARE(buttonText(d, "btn_mute"), QStringLiteral("None"));
        QVERIFY(!d.isRegistered(DialogShortcut::Mute));
        // Reopened, the capture dialog shows "None" for it.
        QTest::mouseClick(d.findChild<QPushButton *>("btn_mute"), Qt::LeftButton);
        QCOMPARE(d.captureDialog()->findChild<QLabel *>("label_result")->text(), QStringLiteral("None"));
        d.captureDialog()->reject();

        capture(d, "btn_pause_resume", Qt::Key_K, Qt::ControlModifier, false);
        QVERIFY(!stored(QStringLiteral("/other/PauseCastShortcut")).isValid());
        QCOMPARE(buttonText(d, "btn_pause_resume"), QStringLiteral("Ctrl+P"));

        // Mute pressed now fires nothing; the start key a second time does.
        testenv::pressKeys(dpy, {XK_Control_L, XK_Alt_L, XK_m});
        testenv::pressKeys(dpy, {XK_Control_L, XK_Shift_L, XK_e});
        QTRY_COMPARE_WITH_TIMEOUT(start.count(), 2, 20000);
        QCOMPARE(mute.count(), 0);

        // A new dialog reads what was stored.
        d.releaseShortcuts();
        DialogShortcut again;
        QCOMPARE(buttonText(again, "btn_start_end"), QStringLiteral("Ctrl+Shift+E"));
        QCOMPARE(buttonText(again, "btn_mute"), QStringLiteral("None"));
    }

    // "Restore Defaults" takes a left click shorter than 300 ms.
    void restoreDefaultsNeedsAShortClick_data()
    {
        QTest::addColumn<quint32>("heldMs");
        QTest::addColumn<bool>("restored");
        QTest::newRow("299 ms") << 299u << true;
        QTest::newRow("300 ms") << 300u << false;
        QTest::newRow("across the tick's wrap") << 10u << true;
    }
    void restoreDefaultsNeedsAShortClick()
    {
        QFETCH(quint32, heldMs);
        QFETCH(bool, restored);
        store(QStringLiteral("/other/CastShortcut"), QStringLiteral("NONE"));
        DialogShortcut d;
        quint32 now = QTest::currentDataTag() == QLatin1String("across the tick's wrap") ? 0xfffffffbu : 1000u;
        ClickableLabel::setClock([&now] { return now; });
        auto *link = d.findChild<ClickableLabel *>("label_to_default");
        QTest::mousePress(link, Qt::LeftButton);
        now += heldMs;
        QTest::mouseRelease(link, Qt::LeftButton);
        // The right button never clicks.
        QTest::mousePress(link, Qt::RightButton);
        QTest::mouseRelease(link, Qt::RightButton);
        ClickableLabel::setClock({});
        QCOMPARE(buttonText(d, "btn_start_end"), restored ? QStringLiteral("Ctrl+E") : QStringLiteral("None"));
        QCOMPARE(stored(QStringLiteral("/other/CastShortcut")).toString(),
                 restored ? QStringLiteral("Ctrl+E") : QStringLiteral("NONE"));
        QCOMPARE(d.isRegistered(DialogShortcut::StartStop), restored);
    }

    // A combination another program holds stays stored and shown, only
    // not registered; once free, the next registration takes it.
    void takenShortcut()
    {
        const Window root = DefaultRootWindow(dpy);
        const KeyCode m = XKeysymToKeycode(dpy, XK_m);
        XGrabKey(dpy, m, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(dpy, False);
        DialogShortcut d;
        QVERIFY(!d.isRegistered(DialogShortcut::Mute));
        QVERIFY(d.isRegistered(DialogShortcut::StartStop));
        QCOMPARE(buttonText(d, "btn_mute"), QStringLiteral("Ctrl+Alt+M"));
        XUngrabKey(dpy, m, ControlMask | Mod1Mask, root);
        XSync(dpy, False);
        capture(d, "btn_mute", Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(d.isRegistered(DialogShortcut::Mute));
    }

    // OK and the close button only close.
    void closing()
    {
        DialogShortcut d;
        d.show();
        QTest::mouseClick(d.findChild<QPushButton *>("btn_OK"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        d.show();
        QTest::mouseClick(d.findChild<QPushButton *>("btn_close"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.isRegistered(DialogShortcut::StartStop));
    }

    // The shortcut dialog and its key capture as the program shows them, in
    // English and Russian on three screen sizes: no text cut off.
    void looks_data() { testenv::addLookRows(); }
    void looks()
    {
        const testenv::Look look;
        QVERIFY(look.isReady());
        DialogShortcut d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        look.keep(d, QStringLiteral("dialog-shortcut"));
        VERIFY_TEXTS_FIT(d);
        d.captureDialog()->setCurrentKey(QStringLiteral("Ctrl+Shift+E"));
        d.captureDialog()->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.captureDialog()));
        look.keep(*d.captureDialog(), QStringLiteral("dialog-getshortcut"));
        VERIFY_TEXTS_FIT(*d.captureDialog());
        d.captureDialog()->hide();
    }

private:
    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
};

int main(int argc, char **argv)
{
    return testenv::execOnPrivateXvfb<TestShortcutDialogs>(argc, argv, "tst_shortcutdialogs");
}

#include "tst_shortcutdialogs.moc"
