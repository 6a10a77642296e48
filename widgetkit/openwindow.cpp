/*
 * Builds a small square window around a single picture button and turns a click on it into a
 * signal after hiding itself. The form creates the widgets and links the button's click to the
 * slot by name; the constructor then replaces the form's initial size with one derived from the
 * screen.
 */
#include "widgetkit/openwindow.h"

#include "widgetkit/screenprovider.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The window's form: one picture button filling it.
class OpenWindowForm {
public:
    QVBoxLayout *verticalLayout = nullptr;
    QPushButton *pushButton = nullptr;

    void setupUi(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("OpenWindow"));
        dialog->resize(110, 103);
        dialog->setStyleSheet(QString());
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        pushButton = new QPushButton(dialog);
        pushButton->setObjectName(QStringLiteral("pushButton"));
        pushButton->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        pushButton->setStyleSheet(QStringLiteral("padding: 5px;\t\nmin-height: 0px;\nborder:none;\nborder-radius: 5px;\n"
                                                 "image: url(:/res/open.png);\nbackground: none;"));
        pushButton->setIconSize(QSize(15, 15));
        pushButton->setAutoRepeat(false);
        verticalLayout->addWidget(pushButton);

        dialog->setWindowTitle(OpenWindow::tr("Dialog"));
        pushButton->setText(QString());
        // Finds on_pushButton_clicked() through the button's object name, so the button must exist
        // and be named by now; renaming either one breaks the link.
        QMetaObject::connectSlotsByName(dialog);
    }
};

OpenWindow::OpenWindow(QWidget *parent) : QDialog(parent), ui(new OpenWindowForm), m_creator(parent)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    const int quarter = std::max(400, ScreenProvider::primaryGeometry().width() / 4);
    // On a screen 1920 pixels wide the quarter is 480 and the side 72; the minimum of 400 gives a
    // side of 60.
    const int side = int(0.15 * quarter);
    setFixedSize(side, side);
}

OpenWindow::~OpenWindow()
{
    // The widgets are children of the dialog and go with it; only the struct holding the pointers
    // is freed here.
    delete ui;
}

void OpenWindow::on_pushButton_clicked()
{
    hide();
    emit SignalClick();
}
