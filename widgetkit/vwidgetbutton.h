#pragma once

#include "widgetkit/stylerule.h"

#include <QStringList>
#include <QWidget>

class QMouseEvent;
class QWheelEvent;

// A plain widget that behaves as a button, and as a checkable button when
// its style sheet has a ":checked" block. Forms give it a style sheet of one
// selector line, "{", one declaration per line and "}" per block, e.g.
//
//   QWidget#tile
//   {
//       border-radius: 12px;
//       border:3px solid transparent;
//   }
//   QWidget#tile:checked
//   {
//       default-checked:true;
//       border:3px solid #009EA1;
//   }
//
// On its first paint the widget parses that text once into a normal, hover,
// disabled and checked rule, with every pixel length scaled to the screen,
// and from then on sets the generated text of the normal or the checked rule
// (plus the hover rule) itself; Qt's ":checked" state plays no part. The
// checked rule carries the normal declarations it does not set itself, and
// "default-checked:true;" in the ":checked" block makes the widget start
// checked.
class VWidgetButton : public QWidget {
    Q_OBJECT
public:
    explicit VWidgetButton(QWidget *parent = nullptr);
    ~VWidgetButton() override;

    // Sets the state and shows its look; emits nothing. Parses the style
    // sheet first when that has not happened yet.
    bool setChecked(bool state);
    bool isChecked() const { return m_checked; }
    bool isCheckable() const { return m_checkable; }
    bool setCheckable(bool checkable, bool checked);
    bool toggleCheckable();

    // Sets the text of the checked (or normal) rule followed by the hover rule.
    void applyStateStyle();

    // The four rules of a style sheet written in the form above, for the
    // widget named objectName, with rule type `type`. A block's declarations
    // are scaled by the screen factor of the moment.
    struct ParsedRules {
        StyleRule normal;
        StyleRule hover;
        StyleRule disabled;
        StyleRule checked;
        bool hasChecked = false;
    };
    static ParsedRules parseRules(const QString &styleSheet, const QString &objectName, const std::string &type,
                                  bool stripBackgroundTabs);
    // Parses the block after the selector line at selectorIndex into rule and
    // returns the index of the closing "}" line (lines.size() when there is
    // none; the rule then keeps no declarations).
    static int parseBlock(const QStringList &lines, int selectorIndex, StyleRule &rule,
                          bool stripBackgroundTabs = false);

signals:
    void clicked();
    void doubleClicked();
    void hover(bool inOrOut);
    void checked(bool isCheck);
    void signalMousePress(QMouseEvent *e);
    void signalMouseRelease(QMouseEvent *e);
    void signalMouseMove(QMouseEvent *e);
    void signalWheel(QWheelEvent *e);
    void signalDoubleClick(QMouseEvent *e);
    void signalTouchEvent(QEvent *e);
    void signalEnter(QEvent *);
    void signalLeave(QEvent *);
    void signalDeactive(QEvent *);
    void signalActive(QEvent *);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void parseStyleSheet();
    void parseIfPending();

    bool m_parsed = false;
    bool m_checkable = false;
    bool m_checked = false;
    int m_styleDirty = 1;
    StyleRule normalRule;
    StyleRule hoverRule;
    StyleRule disabledRule;
    StyleRule checkedRule;
};
