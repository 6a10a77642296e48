/*
 * Walks the object tree below a root widget and applies scaled fonts, sizes or style sheets to the
 * widgets of a matching class. The passes work on the list that descendants() gathers, compare
 * class names from the meta object, and where they need the toolkit's own methods also cast to its
 * type, so plain Qt widgets are passed over there. setWidgetFont() stands apart and changes just
 * the widget it is given. The shared instance is created on first use.
 */
#include "widgetkit/resolutionscaler.h"

#include "widgetkit/vcombobox.h"
#include "widgetkit/veditline.h"
#include "widgetkit/veditplaintext.h"
#include "widgetkit/vlabel.h"
#include "widgetkit/vpushbutton.h"
#include "widgetkit/vwidgetbutton.h"

#include <QMutex>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
std::atomic<ResolutionScaler *> g_instance{nullptr};
QMutex g_instanceMutex;

bool named(const QObject *object, const char *className)
{
    // Compares the exact class name, unlike inherits(): a subclass with its own Q_OBJECT reports
    // its own name and does not match, while one without it still reports the name of its base.
    return std::strcmp(object->metaObject()->className(), className) == 0;
}

void rescaleAdapter(VResolutionAdapter *adapter, float factor)
{
    adapter->prepareStyle();
    // The cast drops the fraction: a base size of 15 with factor 1.5 gives 22.5 and is applied as
    // 22.
    adapter->applyFontSize(int(float(adapter->baseFontSize()) * factor));
}
} // namespace

ResolutionScaler *ResolutionScaler::instance()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished object, and later calls need no lock.
    ResolutionScaler *scaler = g_instance.load(std::memory_order_acquire);
    if (!scaler) {
        QMutexLocker lock(&g_instanceMutex);
        // Checked again under the lock, since another thread may have created the object between
        // the first load and here.
        scaler = g_instance.load(std::memory_order_relaxed);
        if (!scaler) {
            // Never destroyed: it lives as long as the process.
            scaler = new ResolutionScaler;
            g_instance.store(scaler, std::memory_order_release);
        }
    }
    return scaler;
}

QObjectList ResolutionScaler::descendants(QObject *root)
{
    QObjectList result;
    if (!root)
        return result;
    const QObjectList children = root->children();
    // Direct children come first, then the subtree of each: a root with A and B, where A holds A1,
    // yields A, B, A1. The root itself is not in the list.
    result = children;
    for (QObject *child : children)
        result += descendants(child);
    return result;
}

void ResolutionScaler::rescaleAllLabels(QWidget *root, float factor)
{
    for (QObject *object : descendants(root)) {
        if (!named(object, "QLabel"))
            continue;
        // Objects that report themselves as QLabel may be plain labels; the C++ type check picks
        // out the VLabel ones. qobject_cast goes by the meta object and could not tell them apart.
        if (auto *label = dynamic_cast<VLabel *>(object)) {
            label->parseStyle(0);
            label->setFontSize(int(label->fontSize() * factor));
        }
    }
}

void ResolutionScaler::rescaleButtons(QWidget *root, float factor)
{
    for (QObject *object : descendants(root)) {
        if (!named(object, "QPushButton"))
            continue;
        if (auto *button = dynamic_cast<VPushButton *>(object))
            rescaleAdapter(button, factor);
    }
}

void ResolutionScaler::rescaleLineEdits(QWidget *root, float factor)
{
    for (QObject *object : descendants(root)) {
        if (!named(object, "VEditLine"))
            continue;
        if (auto *edit = qobject_cast<VEditLine *>(object))
            rescaleAdapter(edit, factor);
    }
}

void ResolutionScaler::rescalePlainTextEdits(QWidget *root, float factor)
{
    for (QObject *object : descendants(root)) {
        if (!named(object, "QPlainTextEdit"))
            continue;
        if (auto *edit = dynamic_cast<VEditPlainText *>(object))
            rescaleAdapter(edit, factor);
    }
}

void ResolutionScaler::resizeButtons(QWidget *root, int width, int height, float factor)
{
    for (QObject *object : descendants(root)) {
        // The class name already proves that this is a QPushButton, so the unchecked cast to
        // QWidget holds.
        if (named(object, "QPushButton"))
            static_cast<QWidget *>(object)->resize(int(float(width) * factor), int(float(height) * factor));
    }
}

void ResolutionScaler::fixButtonSizes(QWidget *root, int width, int height, float factor)
{
    for (QObject *object : descendants(root)) {
        if (!named(object, "QPushButton"))
            continue;
        auto *widget = static_cast<QWidget *>(object);
        const QSize size(int(float(width) * factor), int(float(height) * factor));
        // Equal minimum and maximum pin the size, so that a layout cannot change it as it could
        // after a mere resize(). A size of 80 by 30 with factor 1.5 becomes 120 by 45.
        widget->setMinimumSize(size);
        widget->setMaximumSize(size);
    }
}

void ResolutionScaler::applyDefaultButtonStyle(QWidget *root)
{
    for (QObject *object : descendants(root)) {
        if (!named(object, "QPushButton"))
            continue;
        if (auto *button = dynamic_cast<VPushButton *>(object)) {
            button->prepareStyle();
            button->buildDefaultStyle();
        }
    }
}

void ResolutionScaler::applyComboStyles(QWidget *root)
{
    for (QObject *object : descendants(root)) {
        if (!named(object, "QComboBox"))
            continue;
        if (auto *combo = dynamic_cast<VCombobox *>(object))
            combo->applyStyle();
    }
}

void ResolutionScaler::rebuildStyleSheets(QWidget *root, const QStringList &classNames)
{
    for (QObject *object : descendants(root)) {
        auto *widget = qobject_cast<QWidget *>(object);
        // Without an object name no selector line can be recognised.
        if (!widget || widget->objectName().isEmpty())
            continue;
        const QString className = QString::fromLatin1(object->metaObject()->className());
        // The first entry that contains the class name anywhere wins, so the order of the list
        // counts; the entry, not the class name, goes to the parser.
        const auto entry = std::find_if(classNames.begin(), classNames.end(),
                                        [&](const QString &name) { return name.contains(className); });
        if (entry == classNames.end())
            continue;
        const VWidgetButton::ParsedRules rules =
            VWidgetButton::parseRules(widget->styleSheet(), widget->objectName(), entry->toStdString(), true);
        // Qt lets the later of two equally specific rules win, so the order in which the states
        // are joined matters.
        const std::string text = rules.normal.text() + rules.hover.text() + rules.disabled.text() + rules.checked.text();
        // When the parser yields nothing, the widget keeps its present sheet instead of losing it.
        if (!text.empty())
            widget->setStyleSheet(QString::fromStdString(text));
    }
}

void ResolutionScaler::setWidgetFont(QWidget *widget, int pixelSize, int weight)
{
    // Sizes outside 1 to 299 leave the font as it is.
    if (!widget || pixelSize < 1 || pixelSize > 299)
        return;
    // Working on a copy of the current font keeps its family and other traits; only size and
    // weight change.
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}
