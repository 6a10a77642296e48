#pragma once

#include <QWidget>

class ScribbleArea;
class desktop_eventhelper;

namespace Ui {
class PreviewDrawWidget;
}

// The drawing overlay of a preview window: it covers the picture while
// drawing is on, holds the annotation canvas and links it to the preview's
// event channel. Any change of its size wipes the local drawing.
class PreviewDrawWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewDrawWidget(QWidget *parent = nullptr);
    ~PreviewDrawWidget() override;

    void setEventHelper(desktop_eventhelper *helper);
    // Hidden, cleared, and the channel forgotten.
    void detachEventHelper();
    void hideAndClear();
    // Clears the canvas and, with a channel, the receiver's drawing.
    void clearAll();

    ScribbleArea *canvas() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::PreviewDrawWidget *ui;
    desktop_eventhelper *m_eventHelper = nullptr;
};
