#pragma once

// Looking at a window in the languages and on the screens it must serve,
// as the program shows it: the rows of a data-driven test, the scope that
// sets the language, the program's theme and the screen size, and a check
// that no label or button cuts its text off. Header-only, for test programs
// that link the app library (the theme) and Qt Widgets.
#include "app/loadstylesheet.h"
#include "tests/support/catalogue.h"
#include "tests/support/screenshot.h"
#include "tests/widgetkit/fakescreens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace testenv {

// Columns "language" and "screen": each language (by default English and
// Russian, whose texts are the longest) on the test X server's 1920 x 1080
// and on the larger and smaller screens the windows scale for.
inline void addLookRows(const QStringList &languages = {QStringLiteral("en"), QStringLiteral("ru")})
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("screen");
    for (const QString &language : languages) {
        for (const QSize screen : {QSize(1920, 1080), QSize(2560, 1440), QSize(1280, 720)}) {
            QTest::addRow("%s %dx%d", qPrintable(language), screen.width(), screen.height()) << language << screen;
        }
    }
}

// Lays out what changed: labels and buttons get their sizes for the texts
// just set, before a picture is taken or the texts are measured.
inline void settleLayouts()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// For as long as it lives: the language's catalogue over the English one,
// the program's theme (the style sheet and palette main() applies), and the
// screen size the widget kit measures. Windows are built inside it.
class Look {
public:
    Look(const QString &language, const QSize &screen)
        : m_language(language), m_screen(screen), m_catalogue(language), m_screens(screen),
          m_styleSheet(qApp->styleSheet()), m_palette(QApplication::palette())
    {
        loadStyleSheet(QStringLiteral("blue"));
    }
    // The language and screen of the running row of addLookRows.
    Look()
        : Look(*static_cast<QString *>(QTest::qData("language", qMetaTypeId<QString>())),
               *static_cast<QSize *>(QTest::qData("screen", qMetaTypeId<QSize>())))
    {
    }
    ~Look()
    {
        qApp->setStyleSheet(m_styleSheet);
        QApplication::setPalette(m_palette);
    }
    Look(const Look &) = delete;
    Look &operator=(const Look &) = delete;

    bool isReady() const { return m_catalogue.isInstalled(); }
    QSize screen() const { return m_screen; }
    // Saves a picture of the widget as "<name>-<language>-<width>x<height>"
    // (see keepScreenshot).
    void keep(QWidget &widget, const QString &name) const
    {
        settleLayouts();
        keepScreenshot(widget.grab().toImage(), QStringLiteral("%1-%2-%3x%4")
                                  .arg(name, m_language)
                                  .arg(m_screen.width())
                                  .arg(m_screen.height()));
    }

private:
    QString m_language;
    QSize m_screen;
    ScopedCatalogue m_catalogue;
    FakeScreens m_screens;
    QString m_styleSheet;
    QPalette m_palette;
};

// The object names of the visible labels and text buttons under root whose
// text does not fit: a label narrower or lower than its text (wrapped into
// lines when it wraps), a button narrower than its text.
inline QStringList cutTexts(const QWidget &root)
{
    settleLayouts();
    QStringList cut;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        const QFontMetrics metrics(label->font());
        const QSize needs = label->wordWrap()
                                ? metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap,
                                                       label->text()).size()
                                : QSize(metrics.horizontalAdvance(label->text()), metrics.height());
        if (needs.width() > room.width() || needs.height() > room.height())
            cut << label->objectName();
    }
    for (const QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&root) || button->text().isEmpty())
            continue;
        if (QFontMetrics(button->font()).horizontalAdvance(button->text()) > button->contentsRect().width())
            cut << button->objectName();
    }
    return cut;
}

} // namespace testenv

// Fails the calling test function, naming the widgets, when a text under
// widget is cut off (see cutTexts).
#define VERIFY_TEXTS_FIT(widget) \
    do { \
        const QStringList cut_ = testenv::cutTexts(widget); \
        QVERIFY2(cut_.isEmpty(), qPrintable(QStringLiteral("cut off: ") + cut_.join(QStringLiteral(", ")))); \
    } while (0)
