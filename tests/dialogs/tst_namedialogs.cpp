// The rename and about dialogs under the test X server: what the rename
// dialog stores, refuses and tells, and the about dialog's texts and
// buttons.
#include "core/datafolder.h"
#include "dialogs/dialogabout.h"
#include "dialogs/dialogchangename.h"
#include "tests/support/looks.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/screenshot.h"
#include "widgetkit/fontsubstitutes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

namespace {

// Finds by type and object name at any depth below w. The result is null when nothing matches, and
// the tests use it unchecked, so the names must stay those the dialogs give their widgets.
template <typename T>
T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

} // namespace

// One object serves the whole run: QtTest calls init() before and cleanup() after each test
// function and each data row. Every test therefore starts with a newly built rename dialog showing
// "Desk", even about() and looks(), which build dialogs of their own.
class TestNameDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Comes before anything touches the settings, since init() writes a client name through
        // vexoraIniPath().
        QVERIFY(m_data.install());
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        // The application keeps only the pointer, so the translator is a member that lasts for the
        // run. It is installed before any dialog is built because the tests compare English texts.
        QCoreApplication::installTranslator(&m_english);
    }

    void init()
    {
        // The list outlives a single test, so names left by the one before must go.
        m_written.clear();
        QSettings(vexoraIniPath(), QSettings::IniFormat).setValue(QStringLiteral("client_name"), QStringLiteral("Desk"));
        // The callback takes the place of the real store: an accepted name lands in m_written and
        // the settings file keeps "Desk".
        m_dialog = std::make_unique<DialogChangeName>([this](const QString &name) { m_written << name; });
        m_spy = std::make_unique<QSignalSpy>(m_dialog.get(), &DialogChangeName::signalNameChange);
        m_dialog->loadName();
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_edit = child<QLineEdit>(*m_dialog, "lineEdit");
        m_hint = child<QLabel>(*m_dialog, "label_empty");
    }
    void cleanup()
    {
        // The spy watches the dialog, so it goes first. m_edit and m_hint belong to the dialog and
        // dangle from here until init() sets them again.
        m_spy.reset();
        m_dialog.reset();
    }

    void loadsTheStoredName()
    {
        QCOMPARE(m_edit->text(), QStringLiteral("Desk"));
        // isHidden() asks about the label itself, whereas !isVisible() would also be true whenever
        // the dialog is not on screen.
        QVERIFY(m_hint->isHidden());
        QCOMPARE(child<QLabel>(*m_dialog, "label_name")->text(), QStringLiteral("Name"));
        QCOMPARE(child<QLabel>(*m_dialog, "label_tip")->text(), QStringLiteral("Your name will be showed on receiver"));
        QCOMPARE(m_hint->text(), QStringLiteral("Input cannot be empty!"));
        QCOMPARE(m_dialog->size(), QSize(320, 340));
        QCOMPARE(m_edit->font().pixelSize(), 18);
        testenv::keepScreenshot(m_dialog->grab().toImage(), QStringLiteral("dialog-changename"));
    }

    // Blanks at either end are dropped when stored; OK signals once.
    void storesTheTrimmedName()
    {
        m_edit->clear();
        QTest::keyClicks(m_edit, QStringLiteral("  Bob  "));
        QTest::mouseClick(child<QPushButton>(*m_dialog, "btn_ok"), Qt::LeftButton);
        // Comparing the whole list also proves that the callback ran exactly once.
        QCOMPARE(m_written, QStringList{QStringLiteral("Bob")});
        QCOMPARE(m_spy->count(), 1);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    }

    // Nothing but blanks: the hint, nothing stored, the dialog stays; typing
    // hides the hint, deleting everything does not bring it back.
    void refusesABlankName()
    {
        m_edit->clear();
        QTest::keyClicks(m_edit, QStringLiteral("   "));
        QTest::mouseClick(child<QPushButton>(*m_dialog, "btn_ok"), Qt::LeftButton);
        QVERIFY(m_dialog->isVisible());
        QVERIFY(!m_hint->isHidden());
        QVERIFY(m_written.isEmpty());
        QCOMPARE(m_spy->count(), 0);
        // focusWidget() is the dialog's own record of its focus child, so the check holds even if
        // the window is not the active one.
        QCOMPARE(m_dialog->focusWidget(), static_cast<QWidget *>(m_edit));
        QTest::keyClick(m_edit, Qt::Key_A);
        QVERIFY(m_hint->isHidden());
        m_edit->selectAll();
        QTest::keyClick(m_edit, Qt::Key_Delete);
        QCOMPARE(m_edit->text(), QString());
        QVERIFY(m_hint->isHidden());
    }

    // At most 13 characters, blanks included while typing.
    void thirteenCharactersAtMost()
    {
        m_edit->clear();
        // One blank, eleven letters and one blank make exactly 13, so the "z" below would be the
        // 14th and is dropped. Trimming happens only on OK, which leaves the eleven letters.
        QTest::keyClicks(m_edit, QStringLiteral(" abcdefghijk "));
        QCOMPARE(m_edit->text().size(), 13);
        QTest::keyClicks(m_edit, QStringLiteral("z"));
        QCOMPARE(m_edit->text(), QStringLiteral(" abcdefghijk "));
        QTest::mouseClick(child<QPushButton>(*m_dialog, "btn_ok"), Qt::LeftButton);
        QCOMPARE(m_written, QStringList{QStringLiteral("abcdefghijk")});
        // A pasted text that is too long is refused whole.
        m_dialog->loadName();
        // With everything selected, insert() would replace "Desk". The new text has 14 characters;
        // cutting it to the limit would leave "1234567890123", but the old text stays instead.
        m_edit->selectAll();
        m_edit->insert(QStringLiteral("12345678901234"));
        QCOMPARE(m_edit->text(), QStringLiteral("Desk"));
    }

    void cancelAndCloseStoreNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancel") << "btn_cancel";
        QTest::newRow("close") << "btn_close";
    }
    void cancelAndCloseStoreNothing()
    {
        QFETCH(QString, button);
        // Changes the text first, so that there is something a wrong button could store.
        QTest::keyClicks(m_edit, QStringLiteral("x"));
        QTest::mouseClick(m_dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QVERIFY(m_written.isEmpty());
        QCOMPARE(m_spy->count(), 0);
    }

    void about()
    {
        DialogAbout d;
        // The click below emits the signal before mouseClick() returns, so the count can be read
        // without waiting.
        QSignalSpy update(&d, &DialogAbout::updtateClickSignal);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The version is compared as fixed text, so this line has to change together with the
        // number the dialog shows.
        QCOMPARE(child<QLabel>(d, "label_ver")->text(), QStringLiteral("v2.0.627"));
        QCOMPARE(child<QLabel>(d, "label_title")->text(), QStringLiteral("About"));
        QCOMPARE(child<QLabel>(d, "label_vexora")->text(), QStringLiteral("Tavelo"));
        QCOMPARE(child<QPushButton>(d, "btn_update")->text(), QStringLiteral("Check Update"));
        QCOMPARE(child<QLabel>(d, "label_bottom")->text(), QStringLiteral("Copyright © Tavelo. All rights reserved."));
        for (const char *hidden : {"btn_policy", "btn_protocol", "label_line"})
            QVERIFY2(child<QWidget>(d, hidden)->isHidden(), hidden);
        QCOMPARE(d.size(), QSize(400, 430));
        testenv::keepScreenshot(d.grab().toImage(), QStringLiteral("dialog-about"));
        QTest::mouseClick(child<QPushButton>(d, "btn_update"), Qt::LeftButton);
        QCOMPARE(update.count(), 1);
        // Asking for an update leaves the dialog open; only the close button below ends it, as a
        // rejection.
        QVERIFY(d.isVisible());
        QTest::mouseClick(child<QPushButton>(d, "btn_close"), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // Both dialogs as the program shows them, in English and Russian on
    // three screen sizes: no text cut off.
    void looks_data() { testenv::addLookRows(); }
    void looks()
    {
        // Built before both dialogs and destroyed after them, so it is in place for their whole
        // life.
        const testenv::Look look;
        QVERIFY(look.isReady());
        // No button is pressed here, so the callback has nothing to do.
        DialogChangeName rename([](const QString &) {});
        rename.loadName();
        rename.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rename));
        look.keep(rename, QStringLiteral("dialog-changename"));
        VERIFY_TEXTS_FIT(rename);
        DialogAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        look.keep(about, QStringLiteral("dialog-about"));
        VERIFY_TEXTS_FIT(about);
    }

private:
    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
    std::unique_ptr<DialogChangeName> m_dialog;
    std::unique_ptr<QSignalSpy> m_spy;
    QLineEdit *m_edit = nullptr;
    QLabel *m_hint = nullptr;
    QStringList m_written;
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestNameDialogs)
#include "tst_namedialogs.moc"
