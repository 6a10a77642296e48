#pragma once

#include "widgetkit/fontstyle.h"
#include "widgetkit/styleproperty.h"
#include "widgetkit/vresolutionadapter.h"

#include <QPushButton>

// A push button whose style-sheet font size and corner radius can be
// rescaled. It has no meta-object of its own: its class name is
// "QPushButton".
//
// prepareStyle() reads "font-size: Npx;" and "border-radius: Npx;" from the
// form's style sheet and turns every font size into "font-size: %1px" and
// every radius into "border-radius:%2px"; applyFontSize(px) fills in px and
// the radius scaled in the same proportion (base radius x px / base size).
class VPushButton : public VResolutionAdapter, public QPushButton {
public:
    explicit VPushButton(QWidget *parent = nullptr);
    ~VPushButton() override;

    int applyFontSize(int px) override;
    int baseFontSize() override;
    int prepareStyle() override;
    int setStyleText(QString text) override;

    // Gives the button the kit's default look (font, thin grey border,
    // rounded corners, grey background) scaled to the screen.
    int buildDefaultStyle();
    int applyStyleText(const QString &text);

private:
    bool m_preparePending = true;
    int m_baseFontSize = 0;
    int m_baseRadius = 0;
    FontStyle m_defaultFont;
    StyleProperty m_border;
    StyleProperty m_borderRadius;
    StyleProperty m_background;
    QString m_styleTemplate;
    QString m_appliedStyle;
    QString m_styleText;
};
