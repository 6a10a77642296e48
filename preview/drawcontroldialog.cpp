/*
 * Lets the user choose pen colour, pen width and pen or mouse mode for a separate drawing window.
 * Colours, widths, clearing and closing go out as signals, while the mode buttons show or hide the
 * drawing window directly. That window is also the dialog's parent and is used without a null
 * check, so it must be given and must outlive the dialog.
 */
#include "preview/drawcontroldialog.h"

#include "ui_drawcontroldialog.h"
#include "widgetkit/screenprovider.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// How the current-colour field shows each palette colour, in button order.
const char *const currentColorStyles[] = {
    "QLabel { background-color : black;}",   "QLabel { background-color : red;}",
    "QLabel { background-color : blue;}",    "QLabel { background-color : green;}",
    "QLabel { background-color : #ffA500;}", "QLabel { background-color : yellow;}",
    "QLabel { background-color : #b22222;}", "QLabel { background-color :#708090 ;}",
    "QLabel { background-color : white;}",   "QLabel { background-color : #00ff7f;}",
};

const char *const penIdleStyle = "padding: 5px;\t  min-height: 0px; border:2px solid gray; border-radius: 5px;  "
                                 "image: url(:/res/pen_stete.png);  background: none;";
const char *const mouseIdleStyle = "padding: 5px;\t  min-height: 0px; border:2px solid gray; border-radius: 5px;  "
                                   "image: url(:/res/mouse_state.png);  background: none;";
// The selected styles set the picture alone, without the idle border, padding and background; that
// difference marks the active mode.
const char *const penSelectedStyle = "image: url(:/res/pen_stete.png);";
const char *const mouseSelectedStyle = "image: url(:/res/mouse_state.png);";

} // namespace

// The colours follow the same order as currentColorStyles and the numbered buttons, so all three
// must change together. Entry 3 is #008000 because that is what a style sheet's "green" means,
// while Qt::green is the brighter #00ff00.
DrawControlDialog::DrawControlDialog(QWidget *drawWindow)
    : QDialog(drawWindow), ui(new Ui::DrawControlDialog), m_drawWindow(drawWindow),
      m_colors{Qt::black,          Qt::red,           Qt::blue,          QColor("#008000"), QColor("#ffA500"),
               Qt::yellow,         QColor("#b22222"), QColor("#708090"), Qt::white,         QColor("#00ff7f")}
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // A quarter of the screen's width, at least 400, sets the size: 250 x 150
    // up to 1600 pixels wide, 300 x 180 on a 1920-pixel screen.
    const int quarter = ScreenProvider::primaryGeometry().width() / 4;
    // Fractions are cut off at each step: a 1680-pixel screen gives 420, then 262.5 becomes 262,
    // and the height 157.2 becomes 157.
    const int a = std::max(400, quarter);
    const int width = int(a * 0.625);
    setFixedSize(width, int(width * 0.6));
}

DrawControlDialog::~DrawControlDialog()
{
    delete ui;
}

void DrawControlDialog::pickColor(int index)
{
    // The index is the button's number minus one and must stay within 0 to 9, as the style array
    // is read without a range check.
    emit SignalColor(m_colors.at(index));
    ui->color_current->setStyleSheet(QLatin1String(currentColorStyles[index]));
}

void DrawControlDialog::on_btn_color_1_clicked() { pickColor(0); }
void DrawControlDialog::on_btn_color_2_clicked() { pickColor(1); }
void DrawControlDialog::on_btn_color_3_clicked() { pickColor(2); }
void DrawControlDialog::on_btn_color_4_clicked() { pickColor(3); }
void DrawControlDialog::on_btn_color_5_clicked() { pickColor(4); }
void DrawControlDialog::on_btn_color_6_clicked() { pickColor(5); }
void DrawControlDialog::on_btn_color_7_clicked() { pickColor(6); }
void DrawControlDialog::on_btn_color_8_clicked() { pickColor(7); }
void DrawControlDialog::on_btn_color_9_clicked() { pickColor(8); }
void DrawControlDialog::on_btn_color_10_clicked() { pickColor(9); }

void DrawControlDialog::on_horizontalSlider_valueChanged(int value)
{
    emit SignalValue(value);
    ui->label_slider->setText(QString::number(value));
}

void DrawControlDialog::resetModeButtons()
{
    // Both buttons go idle first, and the caller then marks one, so two modes never show as
    // selected together.
    ui->btn_pen->setStyleSheet(QLatin1String(penIdleStyle));
    ui->btn_mouse->setStyleSheet(QLatin1String(mouseIdleStyle));
}

void DrawControlDialog::resetToPenMode()
{
    resetModeButtons();
    ui->btn_pen->setStyleSheet(QLatin1String(penSelectedStyle));
}

void DrawControlDialog::on_btn_pen_clicked()
{
    // Pen mode needs the drawing window on screen to catch the strokes, and mouse mode may have
    // hidden it.
    if (m_drawWindow->isHidden())
        m_drawWindow->show();
    resetToPenMode();
}

void DrawControlDialog::on_btn_mouse_clicked()
{
    // Sent while the drawing window is still in its old state, before it is hidden. Unlike the
    // clear button, this does not depend on the window being visible.
    emit SignalClear();
    // Hidden, the drawing window lets the clicks through to the desktop.
    if (m_drawWindow->isVisible())
        m_drawWindow->hide();
    resetModeButtons();
    ui->btn_mouse->setStyleSheet(QLatin1String(mouseSelectedStyle));
}

void DrawControlDialog::on_btn_clear_clicked()
{
    if (m_drawWindow->isVisible())
        emit SignalClear();
}

void DrawControlDialog::on_btn_hide_clicked()
{
    // Going through the button's click runs on_btn_pen_clicked(), so closing from mouse mode shows
    // the drawing window again and leaves the pen marked for the next time the dialog opens.
    ui->btn_pen->click();
    hide();
    emit SignalClose();
}

void DrawControlDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Keeps the grab point under the cursor. A press at (500, 300) on a dialog at (450, 280)
        // stores (50, 20); moving the cursor to (520, 310) then puts the dialog at (470, 290).
        m_dragOffset = event->globalPos() - pos();
    }
    event->accept();
}

void DrawControlDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - m_dragOffset);
    event->accept();
}

void DrawControlDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing any button ends the drag, even if the left one is still held; a new left press is
    // needed to resume.
    m_dragging = false;
    event->accept();
}

void DrawControlDialog::keyPressEvent(QKeyEvent *event)
{
    // Swallowed: Esc would close a dialog.
    event->accept();
}
