#pragma once

#include "widgetkit/fontstyle.h"
#include "widgetkit/paddingproperty.h"
#include "widgetkit/styleformatter.h"
#include "widgetkit/styleproperty.h"
#include "widgetkit/stylerule.h"

#include <QComboBox>

#include <string>
#include <vector>

// A combo box whose whole look (box, drop-down button, arrow and the list
// that pops up) is generated from style records with every length scaled to
// the screen. The mouse wheel never changes its selection. It has no
// meta-object of its own: its class name is "QComboBox".
class VCombobox : public QComboBox {
public:
    explicit VCombobox(QWidget *parent = nullptr);
    ~VCombobox() override;

    // Generates and sets the style sheets of the box and of its list view,
    // measured on the screen its parent VWidget recorded. Each run replaces
    // the previous result.
    void applyStyle();

protected:
    void wheelEvent(QWheelEvent *e) override;

private:
    StyleFormatter formatter;
    FontStyle comboFont;
    FontStyle listFont;
    StyleProperty outline;
    StyleProperty border;
    StyleProperty itemBorderLeft;
    StyleProperty itemBackground;
    StyleProperty borderRadius;
    StyleProperty background;
    StyleProperty arrowWidth;
    StyleProperty arrowHeight;
    StyleProperty arrowImage;
    PaddingProperty comboPadding;
    PaddingProperty itemPadding;
    std::vector<StyleProperty> comboProperties;
    StyleRule comboRule;
    StyleRule dropDownRule;
    StyleRule downArrowRule;
    StyleRule viewRule;
    StyleRule itemRule;
    StyleRule itemHoverRule;
    StyleRule itemSelectedRule;
    std::string comboText;
    std::string dropDownText;
    std::string arrowText;
};
