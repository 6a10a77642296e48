#pragma once

#include <QWidget>

namespace Ui {
class desktop_preview_toolbar;
}

// The vertical toolbar at the right edge of a preview window. Its six
// buttons become one menu code each:
//   1 back, 2 home, 4 hide the toolbar, 8 drawing on, 16 drawing off,
//   32 clear the drawing, 64 sound off, 128 sound on.
// The draw and sound buttons are toggles; the window sets their state with
// setButtonState (which emits nothing). The sound button stands for sound
// on while unchecked and for sound off while checked.
class desktop_preview_toolbar : public QWidget {
    Q_OBJECT
public:
    enum MenuCode {
        Back = 1,
        Home = 2,
        HideToolbar = 4,
        DrawOn = 8,
        DrawOff = 16,
        ClearDrawing = 32,
        SoundOff = 64,
        SoundOn = 128,
    };

    explicit desktop_preview_toolbar(QWidget *parent = nullptr);
    ~desktop_preview_toolbar() override;

    // 8 checks the draw button, 16 unchecks it; 64 unchecks the sound
    // button, 128 checks it (shows sound off). Other codes do nothing.
    void setButtonState(int code);

signals:
    void onMenuClicked(int code);

private slots:
    void onClicked();
    void on_btnDraw_clicked(bool checked);
    void on_btnAudio_clicked(bool checked);

private:
    Ui::desktop_preview_toolbar *ui;
};
