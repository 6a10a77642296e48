#pragma once

#include <QLabel>

// A label for a text from outside (a receiver's name) whose room the form
// decides: it asks for the room of its whole text but makes do with less,
// so a long text never widens the window; what does not fit is cut at the
// right with an ellipsis, and the whole text is in the tooltip. The text is
// always plain text, and text() gives it whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Hides QLabel::setText: also sets the tooltip.
    void setText(const QString &text);

    // What is drawn: the text, cut to the room it has.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
