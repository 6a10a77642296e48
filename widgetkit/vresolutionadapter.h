#pragma once

#include <QObject>
#include <QString>

// A widget whose style-sheet font size (and sizes derived from it) can be
// rescaled without knowing its class. The scaler calls prepareStyle(), then
// baseFontSize(), then applyFontSize() with the scaled size.
//
// - prepareStyle() reads the base sizes from the widget's style sheet and
//   builds a template from it; only the first call works (returns 0), later
//   calls return -1 and change nothing.
// - applyFontSize(px) fills the template and sets it as the style sheet
//   (0), or returns 1 and leaves the style sheet alone.
// - setStyleText() only stores the text.
//
// Objects are never destroyed through this interface.
class VResolutionAdapter {
public:
    virtual int applyFontSize(int px) = 0;
    virtual int baseFontSize() = 0;
    virtual int prepareStyle() = 0;
    virtual int setStyleText(QString text) = 0;

protected:
    ~VResolutionAdapter() = default;
};

Q_DECLARE_INTERFACE(VResolutionAdapter, "VResolutionAdapter")
