#pragma once

#include <QString>

// The style-sheet template shared by the kit's edit widgets: declarations
// separated by ";", the font size turned into "font-size: %1px" and, when
// asked for, the corner radius into "border-radius:%2px".
class EditStyleTemplate {
public:
    EditStyleTemplate(const QString &styleSheet, bool withRadius);

    // Whether the style sheet had a font size; only then is there a template.
    bool hasTemplate() const { return m_hasTemplate; }
    QString text() const { return m_text; }
    int baseFontSize() const { return m_baseFontSize; }
    int baseRadius() const { return m_baseRadius; }

private:
    bool m_hasTemplate = false;
    QString m_text;
    int m_baseFontSize = 0;
    int m_baseRadius = 0;
};
