/*
 * Lays out a movie label and a text label side by side. The movie follows the visibility of its
 * label, so nothing here starts it directly.
 */
#include "widgetkit/circleloadingprogressbar.h"

#include "widgetkit/animatewhilevisible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

CircleLoadingProgressBar::CircleLoadingProgressBar(QWidget *parent)
    : QWidget(parent), m_animationLabel(new QLabel(this)), m_textLabel(new QLabel(this)),
      m_movie(new QMovie(QStringLiteral(":/res/loader.gif"), QByteArray(), this))
{
    m_animationLabel->setMovie(m_movie);
    // The label is not visible yet, and pausing a movie that has not started does nothing.
    animateWhileVisible(m_animationLabel, m_movie);
    m_textLabel->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: white"));
    m_textLabel->setText(tr("str_loading"));

    auto *layout = new QHBoxLayout(this);
    // The stretches at both ends keep the pair centred.
    layout->addStretch();
    layout->addWidget(m_animationLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_textLabel, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void CircleLoadingProgressBar::setText(const QString &text)
{
    m_textLabel->setText(text);
}

QString CircleLoadingProgressBar::text() const
{
    return m_textLabel->text();
}
