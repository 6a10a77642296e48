#include "dialogs/mirroritem.h"

#include "dialogs/startmirror.h"
#include "platform/window.h"
#include "platform/windowcapture.h"
#include "ui_mirroritem.h"
#include "widgetkit/outsidetext.h"
#include "widgetkit/resolutionscaler.h"
#include "widgetkit/screenprovider.h"
#include "widgetkit/vlabel.h"

#include <QPainter>
#include <QStyleOption>
#include <QtConcurrent>

namespace {

constexpr int kTitleLength = 24;
constexpr int kIconSide = 22;
// The icon sits inside the tile's rounded corner and its 4-pixel checked
// border, not across them.
constexpr int kIconInset = 6;
constexpr int kCheckIntervalMs = 1000;

// a x b on the reference screen, scaled to the primary screen.
QSize scaledSize(int a, int b)
{
    const QRect screen = ScreenProvider::primaryGeometry();
    return QSize(int(float(a) * float(screen.width()) / ScreenProvider::referenceWidth()),
                 int(float(b) * float(screen.height()) / ScreenProvider::referenceHeight()));
}

bool windowShows(HWND window)
{
    return !plat::isIconic(window) && plat::isVisible(window);
}

} // namespace

MirrorItem::MirrorItem(WindowInfo info, QWidget *picker, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::MirrorItem>()), m_info(std::move(info)), m_picker(picker)
{
    ui->setupUi(this);
    outsidetext::keepPlain({ui->label_win_title}); // another program chose the title
    setAttribute(Qt::WA_TranslucentBackground);
    ResolutionScaler::instance()->rescaleLabels(this, ScreenProvider::screenFactor());
    setFixedSize(scaledSize(193, 162));
    m_captureSize = scaledSize(160, 90);
    m_captureWidth = qMax(1, m_captureSize.width());

    if (!m_info.thumbnail.isNull())
        m_info.thumbnail = m_info.thumbnail.scaledToWidth(m_captureWidth, Qt::FastTransformation);
    if (!m_info.icon.isNull())
        m_info.icon = m_info.icon.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_info.title = shownTitle(m_info.title);
    ui->label_win_title->setText(m_info.title);
    ui->widget_background->setStyleSheet(QStringLiteral("background: transparent;"));

    m_iconLabel = new VLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("label_icon"));
    m_iconLabel->setGeometry(kIconInset, kIconInset, kIconSide, kIconSide);
    m_iconLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    m_iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!m_info.icon.isNull())
        m_iconLabel->setPixmap(m_info.icon.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio));
    m_iconLabel->raise();

    ui->widget_window_preview->setChecked(m_info.selected);
    connect(ui->widget_window_preview, &VWidgetButton::checked, this, &MirrorItem::OnWindowSelected);
    showCapture();

    m_info.visible = windowShows(m_info.hwnd);
    connect(&m_liveGrab, &QFutureWatcher<QImage>::finished, this, [this]() {
        const QImage capture = m_liveGrab.result();
        if (capture.isNull())
            return;
        m_info.thumbnail = QPixmap::fromImage(capture);
        showCapture();
    });
    connect(&m_timer, &QTimer::timeout, this, &MirrorItem::checkWindow);
    m_timer.start(kCheckIntervalMs);
}

// A capture still running finishes on its pool thread; its result is dropped.
MirrorItem::~MirrorItem() = default;

QString MirrorItem::shownTitle(const QString &title)
{
    QString shown = title.left(kTitleLength);
    if (shown.size() < kTitleLength)
        return shown;
    // Never end on half of a character outside the Basic Multilingual Plane.
    if (shown.at(shown.size() - 1).isHighSurrogate())
        shown.chop(1);
    return shown + QStringLiteral("...");
}

void MirrorItem::showCapture()
{
    if (m_info.thumbnail.isNull()) {
        ui->label_screenshot->clear();
        return;
    }
    ui->label_screenshot->setPixmap(
        m_info.thumbnail.scaled(m_captureSize, Qt::KeepAspectRatio, Qt::FastTransformation));
}

// Once a second: while the window shows and the tile is in view, a new
// capture replaces the one on the tile (taken off the GUI thread).
void MirrorItem::checkWindow()
{
    if (!windowShows(m_info.hwnd)) {
        m_info.visible = false;
        return;
    }
    m_info.visible = true;
    if (visibleRegion().isEmpty() || m_liveGrab.isRunning())
        return;
    const HWND window = m_info.hwnd;
    const int width = m_captureWidth;
    // From the picker's redirected windows: the client is not asked to
    // repaint for it, and covering windows do not show.
    std::shared_ptr<plat::WindowThumbnails> thumbnails;
    if (const auto *startMirror = qobject_cast<const StartMirror *>(m_picker.data()))
        thumbnails = startMirror->thumbnails();
    m_liveGrab.setFuture(QtConcurrent::run([window, width, thumbnails]() {
        return thumbnails ? thumbnails->grabScaled(window, width) : plat::grabWindowScaled(window, width);
    }));
}

void MirrorItem::OnWindowSelected(bool checked)
{
    if (checked)
        emit signalWindowSelected(m_info.hwnd);
    else
        SetChecked(true);
}

void MirrorItem::SetChecked(bool checked)
{
    ui->widget_window_preview->setChecked(checked);
    m_info.selected = checked;
}

int MirrorItem::UpdateWinInfo(WindowInfo info)
{
    if (info.hwnd != m_info.hwnd)
        return -1;
    const QPixmap icon = m_info.icon; // the icon label keeps its first icon
    m_info = std::move(info);
    m_info.icon = icon;
    m_info.title = shownTitle(m_info.title);
    ui->label_win_title->setText(m_info.title);
    showCapture();
    ui->widget_window_preview->setChecked(m_info.selected);
    return 0;
}

void MirrorItem::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
