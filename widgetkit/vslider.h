#pragma once

#include <QSlider>

// A slider whose horizontal look (grey groove, accent-coloured filled part,
// round handle) is generated from three templates scaled to the screen. A
// left click is reported as jumpClicked(value at the click); the slider does
// not move by itself, its owner sets the value it receives.
class VSlider : public QSlider {
    Q_OBJECT
public:
    explicit VSlider(QWidget *parent = nullptr);

    // Rebuilds the style text and sets it.
    void applyStyle();
    // Six hexadecimal digits without "#"; shows after the next applyStyle().
    int setAccentColor(const QString &color);
    QString styleText() const { return m_styleText; }

signals:
    void jumpClicked(int value);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    void buildStyleText();

    QString m_styleText;
    QString m_accentColor;
    QString m_grooveTemplate;
    QString m_subPageTemplate;
    QString m_handleTemplate;
};
