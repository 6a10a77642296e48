#pragma once

#include <QDialog>
#include <QSize>

#include <initializer_list>
#include <utility>

// The shape every small dialog shares: frameless and always on top, with a
// see-through background on which it paints a white card 10 pixels in from
// each edge and a 10-step shadow around it. The size is taken once, at
// construction, from the primary screen's longer side, so a dialog looks
// the same on small and large screens.
//
// A subclass builds its form, calls setFrameFlags, runs its own set-up and
// then sizeFrame with its own values.
class FramedDialog : public QDialog {
    Q_OBJECT
public:
    // The sizing values of one dialog class: base side, screen factor, base
    // height.
    struct Frame {
        int base;
        double factor;
        int height;
    };

    // a = L x factor when that exceeds base, else base; truncated.
    static int frameSide(int longSide, const Frame &frame);
    // (a + 20) x (a x height / base + 20).
    static QSize frameSize(int longSide, const Frame &frame);
    // a / base.
    static float frameScale(int longSide, const Frame &frame);

protected:
    explicit FramedDialog(QWidget *parent = nullptr);

    enum class Kind { Tool, Plain };
    // Frameless, stays on top, translucent; a tool window or a plain one.
    void setFrameFlags(Kind kind);
    // Sizes the dialog for the current screen and gives each named child a
    // font of trunc(scale x base pixels) pixels and normal weight (the rest
    // of the child's font stays).
    void sizeFrame(const Frame &frame, std::initializer_list<std::pair<const char *, int>> fonts);

    void paintEvent(QPaintEvent *event) override;
};
