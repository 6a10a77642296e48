#pragma once

#include <QColor>
#include <QMainWindow>

class DrawControlDialog;
class OpenWindow;
class ScribbleArea;

// A transparent full-screen window for drawing over the desktop with the
// annotation canvas, driven by its tool palette (DrawControlDialog) and
// reopened by a small floating button (OpenWindow) once the palette was
// closed. The window system cannot close it: closing is the palette's.
class DrawWindow : public QMainWindow {
    Q_OBJECT
public:
    DrawWindow();
    ~DrawWindow() override;

    // Everything away: canvas cleared, window, palette and reopen button
    // hidden, the palette back in pen mode.
    void hideAll();
    // Palette and reopen button to the top right of the primary screen's
    // free area, and the reopen button shown.
    void placeTools();

public slots:
    // A valid colour becomes the pen's.
    void penColor(const QColor &color);
    // A width above 0 becomes the pen's.
    void penWidth(int width);
    // The reopen button: the window and the palette come back.
    void open_click();
    // The palette closed: canvas cleared, window hidden, reopen button shown.
    void close_click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ScribbleArea *m_canvas;
    DrawControlDialog *m_palette;
    OpenWindow *m_openWindow;
};
