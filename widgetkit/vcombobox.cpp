/*
 * Keeps the look of a combo box as style records and turns them into two style sheets, one for the
 * box and one for its list view. The constructor only fills the records; nothing is styled until
 * applyStyle() runs. That pass measures the screen, builds the selectors from the current object
 * name, refreshes the factors and only then assembles the texts. Parent and object name should
 * therefore be set before it, and a later change of either needs another run.
 */
#include "widgetkit/vcombobox.h"

#include "widgetkit/screenprovider.h"
#include "widgetkit/vwidget.h"

#include <QListView>
#include <QWheelEvent>

VCombobox::VCombobox(QWidget *parent)
    : QComboBox(parent),
      comboFont(18.0f, "微软雅黑", "black", "normal", ScreenProvider::screenFactor()),
      listFont(18.0f, "微软雅黑", "black", "normal", ScreenProvider::screenFactor()),
      comboPadding(0.0f, 0.0f, 2.0f, 8.0f, ScreenProvider::screenFactor()),
      itemPadding(2.0f, 0.0f, 2.0f, 0.0f, ScreenProvider::screenFactor())
{
    // The combo box takes ownership of the view.
    setView(new QListView);

    const float f = ScreenProvider::screenFactor();
    formatter.assign(outline, StyleProperty("outline:", "none;", "", 0.0f, f));
    formatter.assign(border, StyleProperty("border:", "%.0fpx solid %s;", "gray", 1.0f, f));
    // The transparent border keeps a gap to the left of the item: 6px at factor 1, 8px at 1.333.
    formatter.assign(itemBorderLeft, StyleProperty("border-left:", "%.0fpx solid %s;", "transparent", 6.0f, f));
    // Records that hold only a colour or url carry factor -1, so their format receives the text
    // alone.
    formatter.assign(itemBackground, StyleProperty("background:", "%s;", "#CDE8FF", 0.0f, -1.0f));
    formatter.assign(borderRadius, StyleProperty("border-radius:", "%.0fpx;", "", 5.0f, f));
    formatter.assign(background, StyleProperty("background:", "%s;", "#E7E7E7", 0.0f, -1.0f));
    formatter.assign(arrowWidth, StyleProperty("width:", "%.0fpx;", "", 25.0f, f));
    formatter.assign(arrowHeight, StyleProperty("height:", "%.0fpx;", "", 25.0f, f));
    // The url text brings its own semicolon, which is why this format has none.
    formatter.assign(arrowImage,
                     StyleProperty("image:", "%s", "url(:/res/ic_v4_guide_hide_black_normal.png);", 0.0f, -1.0f));
}

VCombobox::~VCombobox() = default;

void VCombobox::applyStyle()
{
    // The screen the parent VWidget recorded; any other parent means the
    // primary screen.
    int screen = 0;
    // The cast also yields null when there is no parent. A recorded number of -1, meaning no
    // screen, falls back to 0 as well.
    if (auto *owner = qobject_cast<VWidget *>(parentWidget()))
        screen = owner->screenNumber < 0 ? 0 : owner->screenNumber;
    const QRect geometry = ScreenProvider::geometry(screen);
    // The references follow the primary screen's orientation even when the box is on another
    // screen. With a landscape primary, a 1920x1200 screen gives f = 1 and heightFactor = 1200 /
    // 1080 = 1.11.
    const float f = float(geometry.width()) / ScreenProvider::referenceWidth();
    const float heightFactor = float(geometry.height()) / ScreenProvider::referenceHeight();

    const std::string id = objectName().toStdString();
    comboRule = StyleRule(id, "QComboBox", "", "");
    dropDownRule = StyleRule(id, "QComboBox", "drop-down", "");
    downArrowRule = StyleRule(id, "QComboBox", "down-arrow", "");

    // The view's name is derived from the box's, so "size" gives "sizeListView". It must be set
    // before viewId is read, as the selectors of the view and its items match on it.
    view()->setObjectName(objectName() + QStringLiteral("ListView"));
    const std::string viewId = view()->objectName().toStdString();
    viewRule = StyleRule(viewId, "QListView", "", "");
    itemRule = StyleRule(viewId, "QListView", "item", "");
    itemHoverRule = StyleRule(viewId, "QListView", "item", "hover");
    itemSelectedRule = StyleRule(viewId, "QListView", "item", "selected");

    listFont.setFactor(f);
    itemPadding.setFactor(f);
    itemBorderLeft.factor = f;

    // The list holds copies, so the loop below changes their factors and leaves the members as
    // they are.
    comboProperties = {outline, border, borderRadius, background};
    comboText.clear();
    for (StyleProperty &property : comboProperties) {
        // Skips the -1 marker so that the background stays text-only. A factor of 0, left from a
        // construction without any screen, is still replaced.
        if (property.factor >= 0.0f)
            property.factor = f;
        comboText += formatter.propertyText(property);
    }

    comboFont.setFactor(f);
    // The arrow alone uses both factors: at 1920x1200 its 25 units become 28px high and 25px wide.
    arrowHeight.factor = heightFactor;
    arrowWidth.factor = f;
    comboText += comboFont.text() + comboPadding.text();

    arrowText = formatter.propertyText(arrowHeight) + formatter.propertyText(arrowWidth)
                + formatter.propertyText(arrowImage);
    // The drop-down button takes the arrow's width, so the two stay equally wide at any factor.
    dropDownText = formatter.propertyText(arrowWidth) + "background:transparent;";

    const std::string listFontText = listFont.text();
    // Selected and hovered items share this body. The resting item has the same left border and
    // padding, so its text does not shift when the highlight comes or goes.
    const std::string highlightedBody = formatter.propertyText(itemBorderLeft) + formatter.propertyText(outline)
                                        + listFontText + formatter.propertyText(itemBackground) + itemPadding.text();
    const std::string itemBody =
        formatter.propertyText(itemBorderLeft) + formatter.propertyText(outline) + itemPadding.text();
    const std::string viewBody = listFontText + formatter.propertyText(outline);

    const std::string viewSheet = viewRule.text(viewBody) + itemRule.text(itemBody)
                                  + itemSelectedRule.text(highlightedBody) + itemHoverRule.text(highlightedBody);
    const std::string comboSheet =
        comboRule.text(comboText) + dropDownRule.text(dropDownText) + downArrowRule.text(arrowText);

    comboText.clear();
    dropDownText.clear();
    arrowText.clear();

    // Each call replaces the widget's whole sheet, so declarations a form had set on the box or
    // the view are gone afterwards.
    view()->setStyleSheet(QString::fromStdString(viewSheet));
    setStyleSheet(QString::fromStdString(comboSheet));
}

void VCombobox::wheelEvent(QWheelEvent *e)
{
    // Scrolling over a closed combo box scrolls the page, not the selection.
    e->ignore();
}
