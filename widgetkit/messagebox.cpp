#include "widgetkit/messagebox.h"

#include "core/datafolder.h"
#include "core/version.h"
#include "widgetkit/outsidetext.h"
#include "widgetkit/screenprovider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

const char *const messageBox::defaultWebsite = "https://www.tavelo.example";

// The dialog's form: a title bar (icon, title, close button) over a body of
// three text lines and an OK button.
class MessageBoxForm {
public:
    // These pointers own nothing: the widgets and layouts belong to their parents in the dialog
    // and die with it.
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget_title = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *label_icon = nullptr;
    QLabel *label_title = nullptr;
    QPushButton *btn_close = nullptr;
    QWidget *widget_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QWidget *widget_3 = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *label_top = nullptr;
    QLabel *label_middle = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QPushButton *btn_ok = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QLabel *label_bottom = nullptr;

    // Builds the tree from the outside in and must run once per dialog, since a widget takes only
    // one layout. Names are set along the way because connectSlotsByName() at the end looks
    // children up by them.
    void setupUi(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("messageBox"));
        dialog->resize(400, 132);
        // A starting size; the messageBox constructor replaces these limits with setFixedSize().
        dialog->setMinimumSize(400, 132);
        dialog->setMaximumSize(400, 132);
        dialog->setSizeGripEnabled(false);

        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        widget_title = new QWidget(dialog);
        widget_title->setObjectName(QStringLiteral("widget_title"));
        horizontalLayout = new QHBoxLayout(widget_title);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        label_icon = new QLabel(widget_title);
        label_icon->setObjectName(QStringLiteral("label_icon"));
        label_icon->setStyleSheet(QStringLiteral("image: url(:/res/res/icon.png);\nPadding:4px;"));
        horizontalLayout->addWidget(label_icon);
        label_title = new QLabel(widget_title);
        label_title->setObjectName(QStringLiteral("label_title"));
        QFont titleFont(QStringLiteral("微软雅黑"), 10);
        titleFont.setBold(true);
        label_title->setFont(titleFont);
        label_title->setStyleSheet(QStringLiteral("color:rgb(255, 255, 255)"));
        horizontalLayout->addWidget(label_title);
        btn_close = new QPushButton(widget_title);
        btn_close->setObjectName(QStringLiteral("btn_close"));
        btn_close->setStyleSheet(QStringLiteral("image: url(:/res/close_hover.png)"));
        btn_close->setFlat(true);
        horizontalLayout->addWidget(btn_close);
        // Shares of 25: a title bar 400 wide gives the icon 32, the title 336 and the close button
        // 32, as far as their minimum sizes allow.
        horizontalLayout->setStretch(0, 2);
        horizontalLayout->setStretch(1, 21);
        horizontalLayout->setStretch(2, 2);
        verticalLayout->addWidget(widget_title);

        widget_2 = new QWidget(dialog);
        widget_2->setObjectName(QStringLiteral("widget_2"));
        horizontalLayout_3 = new QHBoxLayout(widget_2);
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        horizontalLayout_3->setSpacing(2);
        horizontalLayout_3->setContentsMargins(10, 5, 10, 5);
        widget = new QWidget(widget_2);
        widget->setObjectName(QStringLiteral("widget"));
        verticalLayout_4 = new QVBoxLayout(widget);
        verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
        verticalLayout_4->setSpacing(0);
        verticalLayout_4->setContentsMargins(0, 0, 0, 0);

        const QFont textFont(QStringLiteral("微软雅黑"));
        widget_3 = new QWidget(widget);
        widget_3->setObjectName(QStringLiteral("widget_3"));
        horizontalLayout_2 = new QHBoxLayout(widget_3);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(6);
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; addLayout() below hands it to the row.
        verticalLayout_2 = new QVBoxLayout;
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        label_top = new QLabel(widget_3);
        label_top->setObjectName(QStringLiteral("label_top"));
        label_top->setFont(textFont);
        verticalLayout_2->addWidget(label_top);
        label_middle = new QLabel(widget_3);
        label_middle->setObjectName(QStringLiteral("label_middle"));
        label_middle->setFont(textFont);
        verticalLayout_2->addWidget(label_middle);
        horizontalLayout_2->addLayout(verticalLayout_2);
        verticalLayout_3 = new QVBoxLayout;
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        // Takes the free height above the OK button and so pushes it to the bottom.
        verticalLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        btn_ok = new QPushButton(widget_3);
        btn_ok->setObjectName(QStringLiteral("btn_ok"));
        QFont okFont(QStringLiteral("新宋体"), 12);
        okFont.setBold(true);
        btn_ok->setFont(okFont);
        btn_ok->setFlat(true);
        verticalLayout_3->addWidget(btn_ok);
        horizontalLayout_2->addLayout(verticalLayout_3);
        horizontalLayout_2->setStretch(0, 10);
        horizontalLayout_2->setStretch(1, 2);
        verticalLayout_4->addWidget(widget_3);

        horizontalLayout_4 = new QHBoxLayout;
        horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
        horizontalLayout_4->setSpacing(6);
        label_bottom = new QLabel(widget);
        label_bottom->setObjectName(QStringLiteral("label_bottom"));
        label_bottom->setFont(textFont);
        horizontalLayout_4->addWidget(label_bottom);
        horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // The same 10 to 2 split as in the row above lines the bottom text up with the other two;
        // the spacer stands under the button.
        horizontalLayout_4->setStretch(0, 10);
        horizontalLayout_4->setStretch(1, 2);
        verticalLayout_4->addLayout(horizontalLayout_4);
        verticalLayout_4->setStretch(0, 2);
        verticalLayout_4->setStretch(1, 1);
        horizontalLayout_3->addWidget(widget);
        verticalLayout->addWidget(widget_2);
        // Out of 33 shares, a height of 132 gives 32 to the title bar and 100 to the body.
        verticalLayout->setStretch(0, 8);
        verticalLayout->setStretch(1, 25);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    // Blanks every text but the OK caption. It runs at the end of setupUi(), so the title has to
    // be set after that, and a later call would wipe both title and message.
    void retranslateUi(QDialog *dialog)
    {
        dialog->setWindowTitle(QString());
        label_icon->setText(QString());
        label_title->setText(QString());
        btn_close->setText(QString());
        label_top->setText(QString());
        label_middle->setText(QString());
        btn_ok->setText(messageBox::tr("str_ok"));
        label_bottom->setText(QString());
    }
};

messageBox::messageBox(QWidget *parent) : QDialog(parent), ui(new MessageBoxForm)
{
    ui->setupUi(this);
    ui->label_title->setText(tr("Vexora"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // close() deletes the dialog, so it must be created with new, and a pointer to it is not valid
    // once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btn_ok, &QPushButton::clicked, this, &QWidget::close);

    // A quarter of the screen width, but at least 400: a screen 1920 wide gives 480 by 156, one of
    // 1366 gives 400 by 130. Multiplying first matters, since 13 / 40 alone is 0 in integers.
    const int width = std::max(400, ScreenProvider::primaryGeometry().width() / 4);
    setFixedSize(width, width * 13 / 40);
}

messageBox::~messageBox()
{
    // The form is no QObject, so no parent frees it.
    delete ui;
}

// Shares the middle line with setAboutInfo(); the later call of the two decides what it shows.
void messageBox::setMessage(const QString &text)
{
    outsidetext::keepPlain({ui->label_middle});
    ui->label_middle->setText(text);
}

QString messageBox::websiteAddress()
{
    const QSettings settings(settingsIniPath(), QSettings::IniFormat);
    const QString address = settings.value(QStringLiteral("about/website")).toString().trimmed();
    // The link is handed to the desktop, which would open any scheme (a
    // local program, a file): only a web address is taken from the file.
    const QUrl url(address, QUrl::TolerantMode);
    // A missing key gives an empty address, and a name without a scheme parses as a path with no
    // host; both fall back to the default, as does a file address. QUrl lowercases the scheme, so
    // HTTPS in capitals passes too.
    const bool web = url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    // Returns the trimmed text as the settings hold it, not the parsed form.
    return web ? address : QString::fromLatin1(defaultWebsite);
}

void messageBox::setAboutInfo()
{
    ui->label_top->setText(tr("str_version") + version::name());
    ui->label_middle->setText(tr("copy right "));
    // The address comes from a settings file; escape it and quote the
    // attribute so that it is shown as the link it names and never read as
    // markup or as further attributes.
    const QString address = websiteAddress().toHtmlEscaped();
    // arg() fills both places in the markup alone, before it is joined to the translated caption,
    // so a percent sign in the caption is left untouched.
    ui->label_bottom->setText(tr("str_company_website") + QStringLiteral("<a href=\"%1\">%1</a>").arg(address));
    // A click opens the address through the desktop instead of emitting linkActivated().
    ui->label_bottom->setOpenExternalLinks(true);
}

// Does nothing; the close button works through the connect() in the constructor.
void messageBox::on_btn_close_clicked() {}
