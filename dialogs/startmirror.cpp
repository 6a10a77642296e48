#include "dialogs/startmirror.h"

#include "core/logger.h"
#include "dialogs/mirroritem.h"
#include "dialogs/windowmirror.h"
#include "dialogs/windowshaper.h"
#include "platform/window.h"
#include "platform/windowcapture.h"
#include "platform/windowlistwatch.h"
#include "platform/windowraise.h"
#include "ui_startmirror.h"
#include "widgetkit/resolutionscaler.h"
#include "widgetkit/screenprovider.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QListWidget>
#include <QMutexLocker>
#include <QPainter>
#include <QtConcurrent>

#include <algorithm>

namespace {

constexpr MirrorTool kScreen = 0;
constexpr MirrorTool kExtendedScreen = 1;
constexpr MirrorTool kAppWindow = 2;

// Window types an application's main window may carry. A window that names
// only types this list does not know counts as normal, as the EWMH asks.
constexpr quint32 kListableTypes = plat::TypeNormal | plat::TypeDialog | plat::TypeOther;

// The icon of a window that offers none: a small window with a title bar.
QImage genericWindowIcon()
{
    static const QImage icon = [] {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x4a, 0x5a, 0x70), 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 5, 26, 22), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3d, 0x7e, 0xc9));
        p.drawRect(QRectF(4, 6, 24, 6));
        return image;
    }();
    return icon;
}

} // namespace

StartMirror::StartMirror(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::StartMirror>())
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Tavelo"));
    // A tool window kept above the others without taking the focus; it
    // never shows in the taskbar and never lists itself.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    WindowShaper::attach(this);

    const QRect screen = ScreenProvider::primaryGeometry();
    const Placement placement = placementFor(screen.size());
    resize(placement.geometry.size());
    move(placement.geometry.topLeft());
    ResolutionScaler::instance()->rescaleLabels(this, placement.fontFactor);
    ResolutionScaler::instance()->rescaleButtons(this, placement.fontFactor);
    m_captureWidth = qMax(1, int(160.0f * float(screen.width()) / ScreenProvider::referenceWidth()));

    ui->pushButton_start_return->hide();

    m_choices.insert(ui->widget_screen_mirror_body, kScreen);
    m_choices.insert(ui->widget_expand_screen_body, kExtendedScreen);
    for (VWidgetButton *choice : m_choices.keys())
        connect(choice, &VWidgetButton::checked, this, &StartMirror::OnMirrorTool, Qt::UniqueConnection);
    // The screen choice starts checked, as its style sheet says; setting
    // both here makes that state known before the choices are first painted.
    setChoiceChecked(kExtendedScreen, false);
    setChoiceChecked(kScreen, true);

    connect(this, &StartMirror::signalAddWinItem, this, &StartMirror::OnNewWindowUpdate, Qt::QueuedConnection);
    connect(this, &StartMirror::signalUpdateWindowList, ui->widget_window_mirror, &WindowMirror::OnUpdateWindowList,
            Qt::QueuedConnection);

    auto *shadow = new QGraphicsDropShadowEffect(ui->widget_shadow);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(8);
    ui->widget_shadow->setGraphicsEffect(shadow);

    registerPickerMetaTypes();
}

StartMirror::~StartMirror()
{
    // A refresh emits on this object until it ends.
    m_closing.store(true);
    for (QFuture<void> &refresh : m_refreshes)
        refresh.waitForFinished();
}

void StartMirror::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The panel's edge is its drop shadow, which cannot show without a
    // compositing manager: the panel then gets an opaque edge, beneath it.
    const QWidget *panel = ui->widget_start_mirror_background;
    QPainter painter(this);
    WindowShaper::paintOpaqueEdge(painter, QRect(panel->mapTo(this, QPoint(0, 0)), panel->size()).adjusted(-1, -1, 1, 1),
                                  13, true);
}

StartMirror::Placement StartMirror::placementFor(const QSize &screen)
{
    const int w = screen.width();
    const int h = screen.height();
    const bool landscape = w >= h;
    const float refX = landscape ? 1920.0f : 1080.0f;
    const float refY = landscape ? 1080.0f : 1920.0f;
    const float width = float(850 * w) / refX;
    const float height = float(470 * h) / refY;
    Placement p;
    int iw = int(width);
    int ih = int(height);
    if (w <= 1920) {
        iw = int(double(width) * 1.01);
        ih = int(double(height) * 1.01);
    }
    p.geometry = QRect(w / 2 - iw / 2, h / 2 - ih / 2, iw, ih);
    p.fontFactor = float(w) / refX;
    return p;
}

bool StartMirror::isListable(const plat::WindowFacts &facts, HWND mainWindow, HWND desktop)
{
    if (facts.privileged)
        return false;
    if (facts.window == 0 || facts.window == desktop || (mainWindow != 0 && facts.window == mainWindow))
        return false;
    if (facts.transientFor != 0 || facts.overrideRedirect)
        return false;
    // Minimised windows stay listed (with a blank capture); withdrawn ones
    // are gone. Without a window manager no one sets WM_STATE: mapped counts.
    const bool shown = facts.wmState == plat::WmState::Normal || facts.wmState == plat::WmState::Iconic
        || (facts.wmState == plat::WmState::Unknown && facts.viewable);
    if (!shown)
        return false;
    // Docks, desktops, tool palettes, menus, splash screens, notifications...
    if ((facts.types & ~kListableTypes) != 0 || facts.skipTaskbar)
        return false;
    return true;
}

void StartMirror::setMainWindow(QWidget *mainWindow)
{
    m_mainWindow = mainWindow;
}

MirrorTool StartMirror::currentTool() const
{
    QMutexLocker lock(&m_mutex);
    return m_tool;
}

void StartMirror::setCurrentTool(MirrorTool tool)
{
    QMutexLocker lock(&m_mutex);
    m_tool = tool;
}

void StartMirror::setChoiceChecked(MirrorTool tool, bool checked)
{
    VWidgetButton *choice = tool == kScreen ? ui->widget_screen_mirror_body : ui->widget_expand_screen_body;
    choice->setChecked(checked);
    m_choiceChecked[tool].store(checked);
}

void StartMirror::ShowIt(bool fullConfig)
{
    m_choicesShown.store(fullConfig);
    if (fullConfig) {
        ui->widget_other_mirror->show();
        ui->widget_space->show();
    } else {
        setChoiceChecked(kExtendedScreen, false);
        setChoiceChecked(kScreen, false);
        setCurrentTool(kAppWindow);
        ui->widget_other_mirror->hide();
        ui->widget_space->hide();
    }
    {
        QMutexLocker lock(&m_mutex);
        if (!m_thumbnails)
            m_thumbnails = std::make_shared<plat::WindowThumbnails>();
    }
    startRefresh(true);
    watchWindowList(true);
    show();
    raise();
    plat::setKeepAbove(winId(), true);
}

void StartMirror::HideIt()
{
    watchWindowList(false);
    ui->widget_other_mirror->show();
    m_choicesShown.store(true);
    hide();
    emit signalUpdateWindowList();
    // The windows go back to the screen once no capture uses them any more
    // (a refresh or a tile's capture may still run on a pool thread).
    QMutexLocker lock(&m_mutex);
    m_thumbnails.reset();
}

std::shared_ptr<plat::WindowThumbnails> StartMirror::thumbnails() const
{
    QMutexLocker lock(&m_mutex);
    return m_thumbnails;
}

void StartMirror::watchWindowList(bool on)
{
    if (!on) {
        m_windowWatch.reset();
        return;
    }
    if (!m_windowWatch) {
        m_windowWatch = std::make_unique<plat::WindowListWatch>();
        connect(m_windowWatch.get(), &plat::WindowListWatch::changed, this, &StartMirror::windowListChanged);
    }
    m_watchedWindows.clear();
    takeNewWindows();
}

bool StartMirror::takeNewWindows()
{
    const HWND own = HWND(internalWinId());
    const HWND main = m_mainWindow ? HWND(m_mainWindow->window()->internalWinId()) : HWND(0);
    const HWND desktop = plat::desktopWindow();
    bool opened = false;
    QList<HWND> seen;
    for (HWND window : plat::topLevelWindows()) {
        if (window == own || window == main
            || std::binary_search(m_watchedWindows.cbegin(), m_watchedWindows.cend(), window)) {
            seen.append(window);
            continue;
        }
        const std::optional<plat::WindowFacts> facts = plat::windowFacts(window);
        if (!facts)
            continue;
        if (isListable(*facts, main, desktop)) {
            opened = true;
            seen.append(window);
        } else if (facts->wmState != plat::WmState::Unknown) {
            seen.append(window); // managed, and not an application window
        }
        // Otherwise the window manager lists a window it has not finished
        // managing yet: it is looked at again at the next change.
    }
    std::sort(seen.begin(), seen.end());
    m_watchedWindows = seen;
    return opened;
}

void StartMirror::windowListChanged()
{
    // A window that opened is listed once it is an application window the
    // user can cast (the window manager may list it a moment before it
    // manages it); the choice stays as it is. Menus, tooltips and windows
    // merely raised change nothing, nor do the picker and the main window
    // coming back (neither is listed); a tile whose window closed stays
    // until the next list, and choosing it makes that list
    // (OnWindowSelected).
    const bool opened = takeNewWindows();
    if (!isVisible() || !opened)
        return;
    LOG_DEBUG() << "StartMirror::windowListChanged" << m_watchedWindows.size();
    startRefresh(false);
}

void StartMirror::on_pushButton_start_mirror_clicked()
{
    HideIt();
}

void StartMirror::on_pushButton_close_clicked()
{
    fallBackToScreen();
    HideIt();
}

void StartMirror::on_pushButton_start_return_clicked()
{
    fallBackToScreen();
    HideIt();
}

// Leaving the window-only picker without casting a window: the screen is cast.
void StartMirror::fallBackToScreen()
{
    if (!ui->widget_other_mirror->isHidden())
        return;
    uncheckAllWindow();
    setChoiceChecked(kExtendedScreen, false);
    setChoiceChecked(kScreen, true);
    setCurrentTool(kScreen);
    emit signalStartMirrorTool(kScreen);
}

void StartMirror::OnMirrorTool(bool checked)
{
    auto *button = qobject_cast<VWidgetButton *>(sender());
    if (!button || !m_choices.contains(button))
        return;
    for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it) {
        if (it.key() == button) {
            emit signalStartMirrorTool(it.value());
            setChoiceChecked(it.value(), true);
        } else if (checked) {
            setChoiceChecked(it.value(), false);
        }
    }
    uncheckAllWindow();
}

HWND StartMirror::GetSelectedWindow()
{
    return 0;
}

void StartMirror::OnWindowSelected(HWND selected)
{
    if (selected == plat::desktopWindow()) {
        uncheckAllWindow();
        emit signalStartMirrorTool(kScreen);
        uncheckAllWindow();
        setChoiceChecked(kExtendedScreen, false);
        setChoiceChecked(kScreen, true);
        setCurrentTool(kScreen);
        return;
    }
    if (plat::isWindow(selected)) {
        {
            QMutexLocker lock(&m_mutex);
            for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
                it->selected = it.key() == selected;
        }
        announceChosenWindow(selected);
        CheckStartMirrorBtnStatus();
        return;
    }
    // The window closed since it was listed: list again without it, with
    // nothing chosen until the user chooses again. The earlier choice is
    // cleared before the refresh starts, which runs on another thread and
    // keeps whatever it finds chosen.
    {
        QMutexLocker lock(&m_mutex);
        m_windows.remove(selected);
    }
    emit signalUpdateWindowList();
    uncheckAllWindow();
    setChoiceChecked(kExtendedScreen, false);
    setChoiceChecked(kScreen, true);
    startRefresh(false);
}

void StartMirror::announceChosenWindow(HWND window)
{
    emit signalSelectedWindowChange(window);
    setChoiceChecked(kScreen, false);
    setChoiceChecked(kExtendedScreen, false);
}

void StartMirror::MirrorToolChanged(MirrorTool tool)
{
    if (tool > kAppWindow)
        return;
    if (tool == kScreen || tool == kExtendedScreen) {
        uncheckAllWindow();
        setChoiceChecked(kExtendedScreen, tool == kExtendedScreen);
        setChoiceChecked(kScreen, tool == kScreen);
    } else if (tool == kAppWindow) {
        setChoiceChecked(kScreen, false);
        setChoiceChecked(kExtendedScreen, false);
    }
    setCurrentTool(tool);
}

void StartMirror::uncheckAllWindow()
{
    QList<WindowInfo> cleared;
    {
        QMutexLocker lock(&m_mutex);
        cleared = uncheckAllLocked();
    }
    announceUnchecked(cleared);
    CheckStartMirrorBtnStatus();
}

QList<WindowInfo> StartMirror::uncheckAllLocked()
{
    QList<WindowInfo> cleared;
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->selected) {
            it->selected = false;
            cleared.append(*it);
        }
    }
    return cleared;
}

void StartMirror::announceUnchecked(const QList<WindowInfo> &records)
{
    for (const WindowInfo &record : records)
        emit signalUpdateWinItem(record);
}

// In the window-only picker the start button casts the chosen window, so
// it is usable only while one is chosen: never with an empty list, and not
// after the chosen window went away, until the user chooses another.
void StartMirror::CheckStartMirrorBtnStatus()
{
    bool chosen = false;
    {
        QMutexLocker lock(&m_mutex);
        for (const WindowInfo &record : qAsConst(m_windows))
            chosen |= record.selected;
    }
    ui->pushButton_start_mirror->setEnabled(chosen || !ui->widget_other_mirror->isHidden());
}

void StartMirror::startRefresh(bool opening)
{
    // The main window's native window, read here on the GUI thread; it is
    // never created for this.
    HWND mainWindow = 0;
    if (m_mainWindow)
        mainWindow = HWND(m_mainWindow->window()->internalWinId());
    {
        QMutexLocker lock(&m_mutex);
        m_mainWindowId = mainWindow;
    }
    QList<QFuture<void>> running;
    for (const QFuture<void> &refresh : qAsConst(m_refreshes)) {
        if (!refresh.isFinished())
            running.append(refresh);
    }
    running.append(QtConcurrent::run(this, &StartMirror::refreshWindowList, opening));
    m_refreshes = running;
}

WindowInfo StartMirror::newRecord(HWND window, const QString &title)
{
    WindowInfo info;
    info.hwnd = window;
    info.title = title;
    LOG_DEBUG() << "win title:" << title;
    const QImage icon = plat::windowIcon(window, QSize(22, 22));
    info.icon = QPixmap::fromImage(icon.isNull() ? genericWindowIcon() : icon);
    return info;
}

// The refresh of an opening: what the user sees when the picker opens.
void StartMirror::updateWindowList()
{
    refreshWindowList(true);
}

// The refresh, on a pool thread. It asks the X server about every window
// and captures each one without holding m_mutex, and takes the mutex only
// to read or change the map; whatever it has for the GUI goes out as queued
// signals, so it never waits for the GUI thread.
//
// The selection belongs to the user: a refresh keeps the chosen window
// chosen by its handle, wherever it now stands in the list, and tells the
// main window nothing of its own. Only the refresh of an opening, with
// nothing chosen, chooses the topmost window, as what the start button
// then casts; a window that opens or closes while the picker shows never
// changes the choice, and a chosen window that is gone leaves nothing
// chosen.
void StartMirror::refreshWindowList(bool opening)
{
    QMutexLocker serial(&m_refreshMutex);
    if (m_closing.load())
        return;
    const HWND desktop = plat::desktopWindow();
    HWND mainWindow = 0;
    QList<HWND> known;
    bool anySelected = false;
    std::shared_ptr<plat::WindowThumbnails> thumbnails;
    {
        QMutexLocker lock(&m_mutex);
        mainWindow = m_mainWindowId;
        thumbnails = m_thumbnails;
        known = m_windows.keys();
        for (const WindowInfo &record : qAsConst(m_windows))
            anySelected |= record.selected;
    }
    // Closed windows leave the list. Minimised ones come back as new at an
    // opening (unchosen, with a fresh title and icon); while the picker
    // shows, a chosen window stays chosen when it is minimised.
    QList<HWND> stale;
    for (HWND window : qAsConst(known)) {
        if (!plat::isWindow(window) || (opening && plat::isIconic(window)))
            stale.append(window);
    }
    // At an opening with nothing chosen, a checked choice is announced
    // again. Only where the choices show: in the window-only picker the
    // screen choice is checked behind the scenes when a chosen window
    // vanished, and casting the screen then would override the window the
    // user picks next.
    if (opening && !anySelected && m_choicesShown.load()) {
        for (MirrorTool tool : {kScreen, kExtendedScreen}) {
            if (m_choiceChecked[tool].load())
                emit signalStartMirrorTool(tool);
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        for (HWND window : qAsConst(stale))
            m_windows.remove(window);
    }
    emit signalUpdateWindowList();

    // The windows to list, topmost first, with a record for each new one:
    // titles and icons are read once, for windows new to the map.
    QList<HWND> listed;
    QMap<HWND, WindowInfo> fresh;
    for (HWND window : plat::topLevelWindows()) {
        const std::optional<plat::WindowFacts> facts = plat::windowFacts(window);
        if (!facts || !isListable(*facts, mainWindow, desktop))
            continue;
        listed.append(window);
        bool isKnown = false;
        {
            QMutexLocker lock(&m_mutex);
            isKnown = m_windows.contains(window);
        }
        if (!isKnown)
            fresh.insert(window, newRecord(window, facts->title));
    }

    // The map becomes the list: windows no longer listed (closed,
    // withdrawn, no longer application windows) leave it, chosen or not.
    HWND defaultChoice = 0;
    HWND chosen = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_windows.begin(); it != m_windows.end();) {
            if (listed.contains(it.key()))
                ++it;
            else
                it = m_windows.erase(it);
        }
        int counter = 1;
        HWND topmost = 0;
        for (HWND window : qAsConst(listed)) {
            auto it = m_windows.find(window);
            if (it == m_windows.end()) {
                // Known a moment ago, dropped since by a click on its tile
                // as the window closed: the list that click started lists
                // it again if it is still there.
                if (!fresh.contains(window))
                    continue;
                it = m_windows.insert(window, fresh.value(window));
            }
            it->index = counter++;
            if (it->index == 1)
                topmost = window;
            if (it->selected)
                chosen = window;
        }
        if (opening && !chosen && m_tool == kAppWindow && topmost) {
            m_windows[topmost].selected = true;
            defaultChoice = topmost;
        }
    }
    // An opening tells the main window what it shows chosen, on the GUI
    // thread, where the user's clicks are: one made since wins.
    if (opening && (chosen || defaultChoice)) {
        const HWND window = chosen ? chosen : defaultChoice;
        QMetaObject::invokeMethod(this, [this, window]() { announceIfChosen(window); }, Qt::QueuedConnection);
    }

    for (HWND window : qAsConst(listed)) {
        const QPixmap capture = QPixmap::fromImage(thumbnails ? thumbnails->grabScaled(window, m_captureWidth)
                                                              : plat::grabWindowScaled(window, m_captureWidth));
        WindowInfo info;
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_windows.find(window);
            if (it == m_windows.end()) // dropped since, as above
                continue;
            it->thumbnail = capture;
            info = *it;
        }
        emit signalAddWinItem(info);
    }

    // Windows no longer listed go back to the screen.
    if (thumbnails)
        thumbnails->keepOnly(listed);

    QMetaObject::invokeMethod(this, "CheckStartMirrorBtnStatus", Qt::QueuedConnection);
    emit signalUpdateListPos();
}

void StartMirror::announceIfChosen(HWND window)
{
    bool stillChosen = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_windows.constFind(window);
        stillChosen = it != m_windows.constEnd() && it->selected;
    }
    if (stillChosen)
        announceChosenWindow(window);
}

void StartMirror::OnNewWindowUpdate(WindowInfo info)
{
    WindowMirror *list = ui->widget_window_mirror;
    auto *item = new QListWidgetItem;
    auto *tile = new MirrorItem(info, this);
    item->setSizeHint(tile->size());
    connect(tile, &MirrorItem::signalWindowSelected, this, &StartMirror::OnWindowSelected);
    connect(tile, &MirrorItem::signalWindowSelected, list, &WindowMirror::OnItemSelected);
    connect(list, &WindowMirror::signalDeleteItem, tile, &QObject::deleteLater);
    {
        // The record may be older than the map: a refresh that went on
        // since may have chosen another window, and its news about this one
        // went out before this tile could hear it. So the tile starts from
        // the map, and hears every later change.
        QMutexLocker lock(&m_mutex);
        const auto it = m_windows.constFind(info.hwnd);
        info.selected = it != m_windows.constEnd() && it->selected;
        connect(this, &StartMirror::signalUpdateWinItem, tile, &MirrorItem::UpdateWinInfo, Qt::QueuedConnection);
    }
    tile->SetChecked(info.selected);
    list->windowList()->addItem(item);
    list->windowList()->setItemWidget(item, tile);
    list->windowList()->update();
}
