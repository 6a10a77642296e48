// The notices a start may show fit the notice dialog in every language and
// on every screen, the longest case (a Wayland session without a sound
// server, both in one notice) included.
#include "app/startupnotices.h"
#include "dialogs/dialogpublic.h"
#include "tests/support/looks.h"
#include "widgetkit/fontsubstitutes.h"

#include <QtTest>

class TestStartupNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }

    void bothNoticesFit_data() { testenv::addLookRows({"en", "es", "ja", "pl", "pt", "ru", "tw", "vi", "zh"}); }
    void bothNoticesFit()
    {
        const testenv::Look look;
        QVERIFY(look.isReady());
        DialogPublic dialog;
        dialog.showMessage(QString(),
                           StartupNotices::waylandText() + QStringLiteral("\n\n") + StartupNotices::noSoundText());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(StartupNotices::waylandText().contains(QLatin1String("Xorg")));
        look.keep(dialog, QStringLiteral("startupnotices"));
        VERIFY_TEXTS_FIT(dialog);
        dialog.reject();
    }
};

QTEST_MAIN(TestStartupNotices)
#include "tst_startupnotices.moc"
