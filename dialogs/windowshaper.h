#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QVector>

class QPainter;
class QWidget;

// Keeps the X shapes of a top-level window with a see-through background in
// step with what the window paints, so that it behaves as such a window
// does where the system blends it:
// - while a compositing manager runs, the window is blended over what lies
//   below, and a click on a fully transparent pixel goes to the window below
//   (the input shape holds the pixels whose alpha is above 0);
// - without one, transparent pixels would show as black: the window is
//   clipped to its fully opaque pixels (the bounding shape), which leaves
//   out the soft shadow and every transparent margin; a window whose
//   outline is only soft (semi-transparent) paints one that is opaque when
//   compositing() is false.
// The shapes follow the window's size, its own child widgets that show,
// move or hide (a popup hanging below the body) and a compositing manager
// that starts or stops later.
class WindowShaper : public QObject {
    Q_OBJECT
public:
    // Shapes window from now on; the shaper belongs to the window. A second
    // call for the same window returns the first shaper.
    static WindowShaper *attach(QWidget *window);
    ~WindowShaper() override;
    // The window's shaper, or null.
    static WindowShaper *of(const QWidget *window);

    // True while a compositing manager blends the windows of the screen;
    // also true where that cannot be known (no X server), so that nothing
    // is clipped there.
    static bool compositing();

    // Without a compositing manager only fully opaque pixels show: a card
    // whose edge is only a soft shadow or a semi-transparent ring then has
    // no edge on a white background. Draws the card's outline opaque, along
    // the inside of card, in the grey such an edge shows over white, with
    // hard corners of this radius (filled white when asked, for the card's
    // own painting to go over); nothing while a compositing manager runs.
    static void paintOpaqueEdge(QPainter &painter, const QRect &card, qreal radius = 0, bool fillWhite = false);

    // Non-overlapping rectangles, in bands from the top, that cover exactly
    // the pixels of image whose alpha is at least minAlpha.
    static QVector<QRect> alphaRects(const QImage &image, int minAlpha);

    // Works the shapes out again at the next turn of the event loop.
    void scheduleUpdate();
    // A compositing manager started or stopped: the window is painted and
    // shaped again.
    void followCompositing();
    // Works the shapes out again now (nothing while the window is hidden).
    void updateNow();

    // How often the shapes were set (a test waits for the next one).
    int updates() const { return m_updates; }

signals:
    void shapesUpdated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowShaper(QWidget *window);
    void watchChild(QObject *child);

    QWidget *m_window;
    QTimer m_timer;
    int m_updates = 0;
};
