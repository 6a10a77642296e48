#pragma once

#include <QLabel>
#include <QStringList>

// A label whose style sheet (one declaration per line, as forms write it) can
// be re-applied with another font size. It has no meta-object of its own:
// its class name is "QLabel".
//
// parseStyle() reads the base font size from the line "font-size: Npx;" and
// keeps the style sheet as a template; setFontSize(px) writes px into that
// line. Icon labels (a style sheet with an "image") are left alone.
class VLabel : public QLabel {
public:
    explicit VLabel(QWidget *parent = nullptr);
    ~VLabel() override;

    // Runs once; the argument is not used.
    void parseStyle(int unused);
    float fontSize() const { return m_baseFontSize; }
    // 0 when applied; -1 before parseStyle() or for an icon label.
    int setFontSize(int px);
    // -1 before parseStyle(), else 0.
    int setColor(const QString &color);
    // Shows the text with the style sheet's line height (scaled by factor);
    // -1 and the plain text when the label has no line height.
    int setLineHeightText(const QString &text, float factor);

private:
    QString m_template;
    QString m_color;
    QStringList m_templateLines;
    QStringList m_sourceLines;
    int m_fontSizeLine = -1;
    int m_colorLine = -1;
    bool m_parsePending = true;
    float m_baseFontSize = 0.0f;
    float m_lineHeight = 0.0f;
};
