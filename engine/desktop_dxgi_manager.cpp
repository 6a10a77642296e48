/*
 * Copies the selected monitors into one picture, passing on only changed rows where the
 * destination still holds the last copy. copyOutputBits drives it: outputRect runs init and joins
 * the rectangles, acquireFrame brings a grabber's buffer and the pointer record up to date, and
 * drawCursor paints that record over the copied rows. Changed rows wait in the output records
 * between calls, and the rows under the pointer in m_pointerTop and m_pointerBottom. Failures are
 * negative codes that each step hands up to its caller.
 */
#include "engine/desktop_dxgi_manager.h"

#include "platform/screencapture.h"
#include "platform/window.h"

#include <algorithm>
#include <cstring>

// Defined here, where ScreenGrabber is a complete type: the record's unique_ptr cannot be
// destroyed with the header's forward declaration alone.
dxgi_output_record::dxgi_output_record() = default;
dxgi_output_record::~dxgi_output_record() = default;

desktop_dxgi_manager::desktop_dxgi_manager(const DxgiTiming &timing)
    : m_timing(timing)
{
}

desktop_dxgi_manager::~desktop_dxgi_manager() = default;

// Takes effect at the next selectOutputs without a new init; a monitor that init did not duplicate
// gets its duplication in acquireFrame.
int desktop_dxgi_manager::setCaptureSource(int source)
{
    m_source = source;
    return 0;
}

namespace {

bool sameLayout(const QList<plat::MonitorInfo> &a, const QList<plat::MonitorInfo> &b)
{
    // This form of std::equal compares the lengths too, so an added or removed monitor counts as a
    // change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const plat::MonitorInfo &x, const plat::MonitorInfo &y) {
                          return x.geom == y.geom && x.primary == y.primary;
                      });
}

} // namespace

int desktop_dxgi_manager::init()
{
    if (m_initialised)
        return 0;
    if (!plat::desktopWindow())
        return dxgi::Fail;
    m_outputs.clear();
    const QList<plat::MonitorInfo> layout = plat::monitors();
    for (const plat::MonitorInfo &m : layout) {
        auto record = std::make_unique<dxgi_output_record>();
        record->monitor = m;
        // Right and bottom lie one past the last pixel: left 1920 and width 1280 give right 3200.
        record->desktop = {m.geom.left(), m.geom.top(), m.geom.left() + m.geom.width(),
                           m.geom.top() + m.geom.height()};
        m_outputs.push_back(std::move(record));
    }
    // Duplicate the monitors this source will copy; one that cannot be
    // duplicated is only skipped.
    for (dxgi_output_record *record : selectOutputs()) {
        record->duplication = std::make_unique<plat::ScreenGrabber>(record->monitor.geom, true);
        if (!record->duplication->isConnected())
            record->duplication.reset();
    }
    // The duplications watch for screen changes only from their creation
    // on: a change since the layout was read would leave them on the old
    // geometry for good, so read it again and start over if it moved.
    if (!sameLayout(layout, plat::monitors())) {
        // m_initialised stays false, so the next call reads the monitors afresh.
        m_outputs.clear();
        return dxgi::AccessLost;
    }
    m_initialised = true;
    return 0;
}

// The pointers belong to m_outputs and hold only until init clears it. Sources 1 and 2 stop at the
// first match in the order plat::monitors gave; no match is an empty result, not an error.
std::vector<dxgi_output_record *> desktop_dxgi_manager::selectOutputs()
{
    std::vector<dxgi_output_record *> result;
    for (const auto &record : m_outputs) {
        const bool primary = record->monitor.primary;
        if ((m_source == 1 && primary) || (m_source == 2 && !primary)) {
            result.push_back(record.get());
            break;
        }
        if (m_source == 3)
            result.push_back(record.get());
    }
    return result;
}

int desktop_dxgi_manager::outputRect(DesktopRect *rect)
{
    *rect = DesktopRect();
    const int hr = init();
    if (hr < 0)
        return hr;
    // The first usable rectangle replaces the zero one instead of being joined to it, which would
    // pull the union to 0,0 even when the monitors lie elsewhere.
    bool empty = true;
    for (const dxgi_output_record *record : selectOutputs()) {
        const DesktopRect &r = record->desktop;
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        if (empty) {
            *rect = r;
            empty = false;
        } else {
            // Monitors 0,0 to 1920,1080 and 1920,0 to 3200,1024 give 0,0 to 3200,1080; the strip
            // under the second belongs to neither.
            rect->left = qMin(rect->left, r.left);
            rect->top = qMin(rect->top, r.top);
            rect->right = qMax(rect->right, r.right);
            rect->bottom = qMax(rect->bottom, r.bottom);
        }
    }
    return 0;
}

// Keeps the last pointer when the grabber reports none. The shape is copied only when its serial
// differs, while position and visibility follow at every report.
void desktop_dxgi_manager::updatePointer(plat::ScreenGrabber *grabber)
{
    if (!grabber->cursor(&m_cursor))
        return;
    const QImage &image = m_cursor.image;
    if ((!m_pointer || m_cursor.serial != m_pointerSerial)
        && acceptsPointerShape(PointerShapeColor, image.width(), image.height())) {
        auto shape = std::make_unique<dxgi_pointer_info>();
        shape->type = PointerShapeColor;
        shape->width = image.width();
        shape->height = image.height();
        shape->pitch = image.width() * 4;
        shape->hotX = m_cursor.hot.x();
        shape->hotY = m_cursor.hot.y();
        shape->shapeBuffer.resize(size_t(shape->pitch) * size_t(shape->height));
        // Row by row, because the image's own lines may be longer than the packed pitch.
        for (int y = 0; y < shape->height; ++y)
            memcpy(shape->shapeBuffer.data() + size_t(y) * shape->pitch, image.constScanLine(y), size_t(shape->pitch));
        m_pointer = std::move(shape);
        m_pointerSerial = m_cursor.serial;
    }
    // The position is that of the current shape's top-left corner; a shape
    // that was too large leaves the old one drawn there.
    if (m_pointer) {
        // A pointer at 500,300 with its hot spot at 4,6 has its corner at 496,294.
        m_pointer->x = m_cursor.pos.x() - m_cursor.hot.x();
        m_pointer->y = m_cursor.pos.y() - m_cursor.hot.y();
        m_pointer->visible = m_cursor.visible;
    }
}

// The first call takes the picture without waiting; later ones wait for a change, and a timeout
// returns before grabChanges and updatePointer run.
int desktop_dxgi_manager::acquireFrame(dxgi_output_record *output)
{
    if (!output->duplication) {
        output->duplication = std::make_unique<plat::ScreenGrabber>(output->monitor.geom, true);
        if (!output->duplication->isConnected()) {
            output->duplication.reset();
            return dxgi::Fail;
        }
    }
    plat::ScreenGrabber *grabber = output->duplication.get();
    // A changed screen ends this duplication, like a mode change on a
    // duplicated output: the owner builds a new manager.
    if (grabber->screenChanged())
        return dxgi::AccessLost;
    if (output->acquired) {
        if (!grabber->waitForChange(m_timing.acquireTimeoutMs))
            return dxgi::WaitTimeout;
        // Asked again, since the configuration may have changed during the wait.
        if (grabber->screenChanged())
            return dxgi::AccessLost;
    }
    int top = 0, bottom = 0;
    if (!grabber->grabChanges(&top, &bottom))
        return dxgi::AccessLost;
    if (top < bottom) {
        // An empty range is replaced, because a minimum with its 0 would stretch the new one to
        // the top. Otherwise the two are joined: 10 to 20 and 50 to 60 become 10 to 60.
        if (output->changedTop >= output->changedBottom) {
            output->changedTop = top;
            output->changedBottom = bottom;
        } else {
            output->changedTop = qMin(output->changedTop, top);
            output->changedBottom = qMax(output->changedBottom, bottom);
        }
    }
    output->acquired = true;
    updatePointer(grabber);
    return 0;
}

// Looks at the vertical place alone and clips it to the area: 32 rows starting at -10 give 0 to
// 22, and a pointer wholly above gives an empty range.
void desktop_dxgi_manager::pointerRows(const DesktopRect &area, const DesktopRect &dest, int *top, int *bottom) const
{
    *top = *bottom = 0;
    if (!m_pointer || !m_drawCursor || !m_pointer->visible || area.width() == 0 || area.height() == 0
        || dest.width() == 0 || dest.height() == 0)
        return;
    const int py = m_pointer->y - area.top;
    // A monochrome shape covers half of its stored height on the screen.
    const int height = m_pointer->type == PointerShapeMonochrome ? m_pointer->height / 2 : m_pointer->height;
    *top = qBound(0, py, area.height());
    *bottom = qBound(0, py + height, area.height());
}

// Acquires, copies, then draws the pointer or scales. A failure while acquiring leaves
// m_destinationCurrent as it was, so a timeout does not force a whole copy next time.
int desktop_dxgi_manager::copyOutputBits(uchar *dst, const DesktopRect &dest)
{
    m_wrote = false;
    DesktopRect u;
    int hr = outputRect(&u);
    if (hr < 0)
        return hr;
    const int w = dest.width(), h = dest.height();
    const bool scaled = u.right > w || u.bottom > h;
    uchar *work = dst;
    int workWidth = w, workHeight = h;
    if (scaled) {
        if (m_bufferRect != u || m_buffer.empty()) {
            // Zeroed, so gaps between monitors, which no copy reaches, hold no old pixels.
            m_buffer.assign(size_t(qMax(0, u.width())) * size_t(qMax(0, u.height())) * 4, 0);
            m_bufferRect = u;
        }
        work = m_buffer.data();
        workWidth = u.width();
        workHeight = u.height();
    }
    if (!work)
        return dxgi::Fail;
    const std::vector<dxgi_output_record *> outputs = selectOutputs();
    // Every monitor first: a failure leaves the picture untouched, and the
    // changes taken meanwhile wait in their records for the next copy.
    for (dxgi_output_record *output : outputs) {
        hr = acquireFrame(output);
        if (hr < 0)
            return hr;
    }
    // Only changed rows when the picture is the last copy's, plus those of
    // the pointer drawn there then (to take it away).
    const bool onlyChanges = !scaled && m_destinationCurrent && dst == m_lastDestination && dest == m_lastDest;
    // Set again only at the end of the unscaled path, so a scaled picture never serves as the base
    // of a partial copy.
    m_destinationCurrent = false;
    int copiedTop = workHeight, copiedBottom = 0;
    // Rows and columns are those of the working picture; subtracting left and top turns them into
    // the monitor's own.
    auto copyRows = [&](const uchar *src, int srcWidth, int left, int top, int from, int to, int x0, int x1) {
        for (int y = from; y < to; ++y) {
            memcpy(work + (size_t(y) * workWidth + x0) * 4, src + (size_t(y - top) * srcWidth + (x0 - left)) * 4,
                   size_t(x1 - x0) * 4);
        }
        if (from < to) {
            copiedTop = qMin(copiedTop, from);
            copiedBottom = qMax(copiedBottom, to);
        }
    };
    for (dxgi_output_record *output : outputs) {
        const uchar *src = output->duplication->data();
        const int srcWidth = output->desktop.width();
        const int left = output->desktop.left - u.left;
        const int top = output->desktop.top - u.top;
        // Copy row by row, never past the working picture.
        const int x0 = qMax(0, left), x1 = qMin(workWidth, left + srcWidth);
        const int y0 = qMax(0, top), y1 = qMin(workHeight, top + output->desktop.height());
        const int changedTop = output->changedTop, changedBottom = output->changedBottom;
        // A whole copy covers the waiting rows too, so they are cleared on either path.
        output->changedTop = output->changedBottom = 0;
        if (x1 <= x0)
            continue;
        m_wrote = m_wrote || work == dst;
        if (!onlyChanges) {
            copyRows(src, srcWidth, left, top, y0, y1, x0, x1);
            continue;
        }
        // Changed rows count from the monitor's top: row 100 of a monitor placed at 200 is row 300
        // here. An empty range copies nothing.
        copyRows(src, srcWidth, left, top, qMax(y0, top + changedTop), qMin(y1, top + changedBottom), x0, x1);
        copyRows(src, srcWidth, left, top, qMax(y0, m_pointerTop), qMin(y1, m_pointerBottom), x0, x1);
    }
    m_wrote = true;
    if (!scaled) {
        // Must follow the copying, which would overwrite the pointer. pointerRows gets the same
        // rectangles, so the next copy knows which rows to restore.
        drawCursor(dst, u, dest);
        pointerRows(u, dest, &m_pointerTop, &m_pointerBottom);
        if (m_pointerTop < m_pointerBottom) {
            copiedTop = qMin(copiedTop, m_pointerTop);
            copiedBottom = qMax(copiedBottom, m_pointerBottom);
        }
        m_lastDestination = dst;
        m_lastDest = dest;
        m_destinationCurrent = true;
        // One span over everything written: changes in 100 to 110 and a pointer in 300 to 332 give
        // 100 to 332.
        m_copiedTop = copiedTop < copiedBottom ? copiedTop : 0;
        m_copiedBottom = copiedTop < copiedBottom ? copiedBottom : 0;
        return 0;
    }
    m_copiedTop = 0;
    m_copiedBottom = h;
    // Nearest-neighbour scaling to the destination's width (or height),
    // keeping the aspect ratio; the pointer is not drawn on this path.
    const double aspect = double(u.width()) / double(u.height());
    int sw = 0, sh = 0;
    // A 2560x1280 union for a 1280x1024 destination has aspect 2 and becomes 1280x640.
    if (aspect > 1) {
        sw = w;
        sh = int(w / aspect);
    } else {
        sh = h;
        sw = int(h * aspect);
    }
    if (sw <= 0 || sh <= 0)
        return 0;
    const qint64 capacity = qint64(w) * h * 4;
    // Keeps the writing inside the destination: a 1250x1000 union for 1000x100 gives sh 800, but
    // only 100 rows fit.
    const int rows = int(qMin<qint64>(sh, capacity / (qint64(sw) * 4)));
    for (int y = 0; y < rows; ++y) {
        // Samples at the middle of each destination row, which keeps sy below the source height:
        // from 1280 rows to 640, row 0 reads 1 and row 639 reads 1279.
        const int sy = int((qint64(y) * 2 + 1) * u.height() / (qint64(sh) * 2));
        const auto *srcRow = reinterpret_cast<const quint32 *>(m_buffer.data() + size_t(sy) * u.width() * 4);
        auto *dstRow = reinterpret_cast<quint32 *>(dst + size_t(y) * sw * 4);
        for (int x = 0; x < sw; ++x)
            dstRow[x] = srcRow[(qint64(x) * 2 + 1) * u.width() / (qint64(sw) * 2)];
    }
    return 0;
}

void desktop_dxgi_manager::drawCursor(uchar *pixels, const DesktopRect &area, const DesktopRect &dest)
{
    if (!m_pointer || !m_drawCursor || !pixels)
        return;
    drawPointerShape(pixels, area, dest, *m_pointer);
}
