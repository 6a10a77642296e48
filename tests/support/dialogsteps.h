#pragma once

#include <QDialog>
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
        QTRY_VERIFY(dialog.isVisible());
        steps();
        if (dialog.isVisible() && QTest::currentTestFailed())
            dialog.reject();
    });
}

} // namespace testenv
