#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// A loading indicator: the animated ":/res/loader.gif" beside a text
// ("Loading..." until setText()).
class CircleLoadingProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit CircleLoadingProgressBar(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_animationLabel;
    QLabel *m_textLabel;
    QMovie *m_movie;
};
