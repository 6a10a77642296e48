#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

// Driving a modal dialog from inside its own event loop. Header-only, so
// that only test programs linking Qt Widgets pull it in.
namespace testenv {

// The object name of the page the dialog's "stackedWidget" shows.
inline QString currentPage(QWidget &dialog)
{
    return dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName();
}

// Clicks the named button, which must be visible.
inline void click(QWidget &dialog, const char *name)
{
    QPushButton *b = dialog.findChild<QPushButton *>(QLatin1String(name));
    QVERIFY(b && b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

// Runs steps inside the dialog's modal loop once it shows; a failed step
// closes the dialog, so that the test goes on to report it.
inline void whenShown(QDialog &dialog, std::function<void()> steps)
{
    QTimer::singleShot(0, &dialog, [&dialog, steps]() {
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 20000);
        steps();
        if (dialog.isVisible() && QTest::currentTestFailed())
            dialog.reject();
    });
}

// Runs steps once the dialog shows, for a dialog that a later event opens
// (a reply from a receiver, say) rather than the code right after this
// call: a short timer looks for it, also from inside the dialog's own modal
// loop. A failed step closes the dialog. Nothing runs when the dialog does
// not show within timeoutMs.
inline void whenVisible(QDialog &dialog, std::function<void()> steps, int timeoutMs = 30000)
{
    auto *timer = new QTimer(&dialog);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, &dialog, [timer, &dialog, steps, clock, timeoutMs]() {
        if (!dialog.isVisible()) {
            if (clock.elapsed() > timeoutMs)
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        steps();
        if (dialog.isVisible() && QTest::currentTestFailed())
            dialog.reject();
    });
    timer->start(20);
}

} // namespace testenv
