/*
 * Keeps the camera's active area in display coordinates as three regions: the one found at Start,
 * the one last sent (applied) and a pending outline (edited) that drags and arrow moves change
 * first. Start reads rate, origin, size and orientation from the camera and fixes the steps,
 * minimums and rate maxima that every later check uses, so it must run before the rest. Each
 * Apply, Move, Jump, Spin and Release call floors values to their steps, keeps them within the
 * sensor and limits, turns the result onto the sensor through the Orientation and sends it,
 * reporting problems in a prompt. A mouse drag is Grab, any number of DragBy calls, then Release.
 */
#include "camera/dialogs/ActiveAreaModel.h"

#include "camera/CameraAbstract.h"
#include "platform/framework/Prompt.h"

#include <algorithm>
#include <cstring>

namespace {

ActiveAreaLimits makeLimits(std::vector<ActiveAreaLimits::Row> rows)
{
    ActiveAreaLimits l;
    l.rows = std::move(rows);
    return l;
}

// The smallest multiple of step that is at least 16.
int minimumOf(int step) { return step <= 0 ? 16 : (16 + step - 1) / step * step; }

// Rounds down to a multiple of step, towards minus infinity also for negatives: 13 with step 4
// gives 12, -5 gives -8. A step of 0 or less leaves v as it is.
int floorTo(int v, int step) { return step <= 0 ? v : (v >= 0 ? v / step * step : -((-v + step - 1) / step) * step); }

} // namespace

// Each table is built once on first use and kept for the program; rows run from the highest rate
// down, which RowFor relies on.
const ActiveAreaLimits& ActiveAreaLimits::Veloxa()
{
    static const ActiveAreaLimits l = makeLimits({{10000, 48, -1}, {8000, 60, -1},  {7500, 80, -1},  {6250, 80, -1},
                                                  {5000, 100, -1}, {4000, 124, -1}, {3125, 168, -1}, {3000, 168, -1},
                                                  {2500, 204, -1}, {2000, 256, -1}, {1600, 320, -1}, {1500, 320, -1},
                                                  {1250, 408, -1}, {1000, 512, -1}, {800, 640, -1},  {750, 640, -1},
                                                  {625, 640, -1},  {500, 1024, -1}});
    return l;
}

const ActiveAreaLimits& ActiveAreaLimits::Redudaror()
{
    static const ActiveAreaLimits l = makeLimits(
        {{16000, 28, -1}, {15625, 28, -1}, {15000, 32, -1}, {12500, 40, -1}, {10000, 48, -1}, {8000, 60, -1},
         {7500, 64, -1},  {6250, 80, -1},  {5000, 100, -1}, {4000, 124, -1}, {3125, 168, -1}, {3000, 168, -1},
         {2500, 204, -1}, {2000, 256, -1}, {1600, 320, -1}, {1500, 340, -1}, {1250, 408, -1}, {1000, 512, -1},
         {800, 640, -1},  {750, 684, -1},  {625, 820, -1},  {500, 1024, -1}});
    return l;
}

// Takes the exact rate, else the row of the next higher listed rate, whose limits in both tables
// are the smaller: in the Veloxa table 9000 gets the 10000 row. Rates above the first row get the
// first row, rates below the last row get the last.
const ActiveAreaLimits::Row& ActiveAreaLimits::RowFor(int rate) const
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].rate == rate)
            return rows[i];
        if (rows[i].rate < rate)
            return rows[i == 0 ? 0 : i - 1];
    }
    return rows.back();
}

// Codes outside 0 to 5 fall back to the first entry.
void SensorSizeOfCode(int code, int* width, int* height)
{
    static constexpr int kSizes[6][2] = {{1280, 1024}, {1024, 1024}, {512, 512}, {256, 256}, {128, 128}, {128, 64}};
    const int c = code >= 0 && code <= 5 ? code : 0;
    *width = kSizes[c][0];
    *height = kSizes[c][1];
}

// Veloxa limits unless the camera type is 7 or the model name starts with Redudaror; with type 7
// the name is not asked for.
ActiveAreaModel::ActiveAreaModel(CCameraAbstract& camera, int cameraType, std::function<void(int, int)> onWindow)
    : m_camera(camera), m_type(cameraType), m_onWindow(std::move(onWindow)), m_limits(&ActiveAreaLimits::Veloxa())
{
    QString model;
    if (cameraType == 7 || (m_camera.GetModelName(model) == 0 && model.startsWith(QLatin1String("Redudaror"))))
        m_limits = &ActiveAreaLimits::Redudaror();
}

// Shows the text in a prompt with an OK button only; every check and failed camera call reports
// through here.
void ActiveAreaModel::fail(const QString& text) const
{
    fw::prompt().show(text, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
}

// Stops at the first camera query that fails, after one prompt, leaving started() false.
bool ActiveAreaModel::Start()
{
    int x = 0, y = 0, w = 0, h = 0, flipH = 0, flipV = 0, rotation = 0;
    if (m_camera.GetRecordRate(&m_rate) != 0) {
        fail(QStringLiteral("Error querying camera for current record rate."));
        return false;
    }
    if (m_camera.GetImageOrigin(&x, &y) != 0) {
        fail(QStringLiteral("Error querying camera for active area origin."));
        return false;
    }
    if (m_camera.GetImageSize(&w, &h) != 0) {
        fail(QStringLiteral("Error querying camera for current resolution."));
        return false;
    }
    if (m_camera.GetOrientation(&flipH, &flipV, &rotation) != 0) {
        fail(QStringLiteral("Error querying camera for image settings."));
        return false;
    }
    // The sensor: the resolution code of the information record (byte 52) for the board kinds.
    int code = 0;
    int info[kCameraInfoWords] = {};
    // Other types, or a failed read, keep code 0 and so the first sensor size.
    if ((m_type == 2 || m_type == 9) && m_camera.GetCameraInfo(info) == 0)
        code = reinterpret_cast<const uint8_t*>(info)[52];
    int sw = 0, sh = 0;
    SensorSizeOfCode(code, &sw, &sh);
    m_orientation = Orientation(sw, sh, flipH, flipV, rotation);
    const bool turned = m_orientation.turned();

    // The limit at this rate is the lower of the family's table and the camera's own sizes, so no
    // window is offered that the camera cannot run.
    const ActiveAreaLimits::Row& row = m_limits->RowFor(m_rate);
    // A table value of 0 or less means no limit from the table, and then the tallest size the
    // camera lists is used. Only the height limit takes the camera's sizes into account.
    int maxH = row.maxHeight, maxW = row.maxWidth;
    // count starts at the capacity of the arrays, 64, and only its value after the call, if above
    // 0, is searched.
    int widths[64], heights[64], count = 64, flag = 0;
    if (m_camera.GetSizes(m_rate, widths, heights, &count, &flag) == 0 && count > 0) {
        const int tallest = *std::max_element(heights, heights + count);
        maxH = maxH > 0 ? std::min(maxH, tallest) : tallest;
    }
    // When the picture is turned, sensor width limits become display height limits and the other
    // way round; the steps below are swapped the same way.
    m_maxW = turned ? maxH : maxW;
    m_maxH = turned ? maxW : maxH;

    m_sensorW = m_orientation.displayWidth();
    m_sensorH = m_orientation.displayHeight();
    m_stepX = turned ? m_limits->originStepY : m_limits->originStepX;
    m_stepY = turned ? m_limits->originStepX : m_limits->originStepY;
    m_stepW = turned ? m_limits->heightStep : m_limits->widthStep;
    m_stepH = turned ? m_limits->widthStep : m_limits->heightStep;
    // With a width step of 12 the minimum is 24; with a step of 8 it is 16.
    m_minW = minimumOf(m_stepW);
    m_minH = minimumOf(m_stepH);
    // All three regions start from the camera's window, turned into display coordinates.
    m_initial = m_applied = m_edited = m_orientation.toDisplay(Region::of(x, y, w, h));
    m_started = true;
    return true;
}

QString ActiveAreaModel::sensorText() const
{
    return m_orientation.turned()
               ? QStringLiteral("Sensor Maximum Resolution: %1 x %2 (rotated)").arg(m_sensorW).arg(m_sensorH)
               : QStringLiteral("Sensor Maximum Resolution: %1 x %2").arg(m_sensorW).arg(m_sensorH);
}

namespace {
std::vector<int> multiples(int step, int count)
{
    std::vector<int> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(i * step);
    return out;
}
} // namespace

// Each list offers the first multiples of its step: with an X step of 4, the values 4 to 80.
std::vector<int> ActiveAreaModel::stepsX() const { return multiples(m_stepX, 20); }
std::vector<int> ActiveAreaModel::stepsY() const { return multiples(m_stepY, 80); }
std::vector<int> ActiveAreaModel::stepsW() const { return multiples(m_stepW, 4); }
std::vector<int> ActiveAreaModel::stepsH() const { return multiples(m_stepH, 80); }

// Floors x to the X step and pushes it back inside the sensor for the given width: on a 1280-wide
// sensor, width 640 and x 700 on a step give 640. loud false keeps drags quiet.
int ActiveAreaModel::CheckOriginX(int x, int width, bool loud) const
{
    x = floorTo(x, m_stepX);
    if (x < 0) {
        if (loud)
            fail(QStringLiteral("You have reached the left boundary of the sensor."));
        x = 0;
    } else if (x + width > m_sensorW) {
        if (loud)
            fail(QStringLiteral("You have reached the right boundary of the sensor."));
        x = m_sensorW - width;
    }
    return x;
}

int ActiveAreaModel::CheckOriginY(int y, int height, bool loud) const
{
    y = floorTo(y, m_stepY);
    if (y < 0) {
        if (loud)
            fail(QStringLiteral("You have reached the top boundary of the sensor."));
        y = 0;
    } else if (y + height > m_sensorH) {
        if (loud)
            fail(QStringLiteral("You have reached the bottom boundary of the sensor."));
        y = m_sensorH - height;
    }
    return y;
}

namespace {

// The three messages for one axis; smaller holds a %1 for the minimum.
struct SizeTexts {
    const char* smaller;
    const char* rateMax;
    const char* sensorMax;
};

// Floors size to the step, lifts it to the minimum, caps it at the rate limit and then at the
// sensor, prompting at each limit hit, so one call can show several prompts. origin changes only
// when the new size, half on each side of centre, crosses an edge: centre 100 and size 256 give
// origin 0; otherwise the caller's origin stays.
int checkSize(int centre, int& origin, int size, int step, int minimum, int rateMax, int sensor, const SizeTexts& t,
              const std::function<void(const QString&)>& fail)
{
    size = floorTo(size, step);
    if (size < 1) {
        fail(QString::fromLatin1(t.smaller).arg(minimum));
        size = std::max(step, minimum);
    } else if (size < minimum) {
        fail(QString::fromLatin1(t.smaller).arg(minimum));
        size = minimum;
    }
    if (rateMax > 0 && rateMax < size) {
        fail(QString::fromLatin1(t.rateMax));
        size = rateMax;
    }
    if (size > sensor) {
        fail(QString::fromLatin1(t.sensorMax));
        size = sensor;
    }
    if (centre - size / 2 < 0)
        origin = 0;
    else if (centre + size / 2 > sensor)
        origin = sensor - size;
    return size;
}

} // namespace

int ActiveAreaModel::CheckWidth(int centre, int& x, int w) const
{
    static const SizeTexts t{"You cannot have an active area width smaller than %1.",
                             "You have reached the maximum active area width for this frame rate.",
                             "You have reached the maximum width of the sensor."};
    return checkSize(centre, x, w, m_stepW, m_minW, m_maxW, m_sensorW, t, [this](const QString& s) { fail(s); });
}

int ActiveAreaModel::CheckHeight(int centre, int& y, int h) const
{
    static const SizeTexts t{"You cannot have an active area height smaller than %1.",
                             "You have reached the maximum active area height for this frame rate.",
                             "You have reached the maximum height of the sensor."};
    return checkSize(centre, y, h, m_stepH, m_minH, m_maxH, m_sensorH, t, [this](const QString& s) { fail(s); });
}

bool ActiveAreaModel::ApplyOrigin(int x, int y)
{
    // Uses the applied size, which the camera holds, to turn the origin onto the sensor.
    const Region camera = m_orientation.toSensor(Region::of(x, y, m_applied.width(), m_applied.height()));
    if (m_camera.SetImageOrigin(camera.left, camera.top) != 0) {
        fail(QStringLiteral("Error setting origin for the sensor."));
        return false;
    }
    return true;
}

bool ActiveAreaModel::ApplyWindow(const Region& display)
{
    const Region camera = m_orientation.toSensor(display);
    if (m_camera.SetImageWindow(camera.left, camera.top, camera.width(), camera.height()) != 0) {
        fail(QStringLiteral("Error setting resolution for the sensor."));
        return false;
    }
    // The callback gets the sensor-side size, only after the camera took it.
    if (m_onWindow)
        m_onWindow(camera.width(), camera.height());
    return true;
}

bool ActiveAreaModel::ApplyX(int x)
{
    x = CheckOriginX(x, m_edited.width());
    if (!ApplyOrigin(x, m_edited.top))
        return false;
    m_edited = Region::of(x, m_edited.top, m_edited.width(), m_edited.height());
    // Only the origin went out: the camera keeps its size, and the next origin is turned onto the
    // sensor with that size (a flipped origin depends on it).
    m_applied = Region::of(x, m_edited.top, m_applied.width(), m_applied.height());
    return true;
}

bool ActiveAreaModel::ApplyY(int y)
{
    y = CheckOriginY(y, m_edited.height());
    if (!ApplyOrigin(m_edited.left, y))
        return false;
    m_edited = Region::of(m_edited.left, y, m_edited.width(), m_edited.height());
    m_applied = Region::of(m_edited.left, y, m_applied.width(), m_applied.height());
    return true;
}

bool ActiveAreaModel::ApplyW(int w)
{
    int x = m_edited.left;
    // Centre is the middle of the outline, so the new width is checked around it; x changes only
    // when that width would cross an edge.
    w = CheckWidth((m_edited.left + m_edited.right) / 2, x, w);
    const Region r = Region::of(x, m_edited.top, w, m_edited.height());
    if (!ApplyWindow(r))
        return false;
    m_edited = m_applied = r;
    return true;
}

bool ActiveAreaModel::ApplyH(int h)
{
    int y = m_edited.top;
    h = CheckHeight((m_edited.top + m_edited.bottom) / 2, y, h);
    const Region r = Region::of(m_edited.left, y, m_edited.width(), h);
    if (!ApplyWindow(r))
        return false;
    m_edited = m_applied = r;
    return true;
}

// Each field is first sent on its own, with its own prompts and results ignored; then the outline
// they leave is checked once more and sent as one window. On failure the outline returns to the
// applied region.
bool ActiveAreaModel::ApplyFields(int x, int y, int w, int h)
{
    m_edited = Region::of(x, y, w, h);
    ApplyX(x);
    ApplyY(y);
    ApplyW(w);
    ApplyH(h);
    Region r = m_edited;
    int left = r.left, top = r.top;
    const int cw = CheckWidth((r.left + r.right) / 2, left, r.width());
    const int ch = CheckHeight((r.top + r.bottom) / 2, top, r.height());
    r = Region::of(left, top, cw, ch);
    if (!ApplyWindow(r)) {
        m_edited = m_applied;
        return false;
    }
    m_edited = m_applied = r;
    return true;
}

bool ActiveAreaModel::ApplyMove()
{
    // Keeps the applied size and takes the outline's origin, then sends X and Y as two origin
    // calls; both are tried even if the first fails.
    m_applied = shifted(m_applied, m_edited.left - m_applied.left, m_edited.top - m_applied.top);
    m_edited = m_applied;
    const bool x = ApplyX(m_edited.left);
    const bool y = ApplyY(m_edited.top);
    return x && y;
}

// place counts row-major over 3 by 3: column 0 is the left edge, 1 centred, 2 the right edge, and
// rows likewise. On a 1280 sensor, an area from 100 to 740 in column 1 moves by 220 to 320 to 960.
bool ActiveAreaModel::Jump(int place)
{
    const Region& a = m_applied;
    const int col = place % 3, row = place / 3;
    const int dx = col == 0 ? -a.left : (col == 1 ? (m_sensorW - a.right + a.left) / 2 - a.left : m_sensorW - a.right);
    const int dy = row == 0 ? -a.top : (row == 1 ? (m_sensorH - a.bottom + a.top) / 2 - a.top : m_sensorH - a.bottom);
    m_edited = shifted(a, dx, dy);
    return ApplyMove();
}

// Shifts the spun region back inside the sensor without changing its size, then cuts it to the
// rate limit from its left or top edge.
Region ActiveAreaModel::clampSpin(Region r, bool width) const
{
    if (width) {
        if (r.left < 0)
            r = shifted(r, -r.left, 0);
        if (r.right > m_sensorW)
            r = shifted(r, m_sensorW - r.right, 0);
        if (m_maxW > 0 && r.width() > m_maxW) {
            fail(QStringLiteral("You have reached the maximum active area width for this frame rate."));
            r.right = r.left + m_maxW;
        }
    } else {
        if (r.top < 0)
            r = shifted(r, 0, -r.top);
        if (r.bottom > m_sensorH)
            r = shifted(r, 0, m_sensorH - r.bottom);
        if (m_maxH > 0 && r.height() > m_maxH) {
            fail(QStringLiteral("You have reached the maximum active area height for this frame rate."));
            r.bottom = r.top + m_maxH;
        }
    }
    return r;
}

bool ActiveAreaModel::SpinWidth(bool grow, int step)
{
    // Half the step goes on each side: growing by 32 moves left 16 out and right 16 out.
    const int half = (grow ? 1 : -1) * step / 2;
    m_edited = clampSpin({m_applied.left - half, m_applied.top, m_applied.right + half, m_applied.bottom}, true);
    return ApplyW(m_edited.width());
}

bool ActiveAreaModel::SpinHeight(bool grow, int step)
{
    const int half = (grow ? 1 : -1) * step / 2;
    m_edited = clampSpin({m_applied.left, m_applied.top - half, m_applied.right, m_applied.bottom + half}, false);
    return ApplyH(m_edited.height());
}

// On a failed send nothing changes here.
bool ActiveAreaModel::Reset()
{
    if (!ApplyWindow(m_initial))
        return false;
    m_applied = m_edited = m_initial;
    return true;
}

// Handle boxes reach 8 preview pixels each way from points 2 pixels inside the corners and from
// the centre; where boxes overlap the later one in the list wins, so on a small outline the centre
// takes over. A scale of 0 or less gives None.
ActiveAreaModel::Handle ActiveAreaModel::HitTest(QPoint p, double scale) const
{
    if (scale <= 0)
        return None;
    const int l = int(m_edited.left / scale), t = int(m_edited.top / scale);
    const int r = int(m_edited.right / scale), b = int(m_edited.bottom / scale);
    const QPoint centres[5] = {{l + 2, t + 2}, {r - 2, t + 2}, {r - 2, b - 2}, {l + 2, b - 2}, {(l + r) / 2, (t + b) / 2}};
    Handle hit = None;
    for (int i = 0; i < 5; ++i)
        if (std::abs(p.x() - centres[i].x()) <= 8 && std::abs(p.y() - centres[i].y()) <= 8)
            hit = Handle(i + 1);
    return hit;
}

// The anchor is the grabbed corner in sensor pixels; the centre handle and any other fall to the
// top-left, which a centre drag moves as the origin.
void ActiveAreaModel::Grab(Handle handle)
{
    m_grabbed = handle;
    switch (handle) {
    case TopRight: m_anchor = {m_edited.right, m_edited.top}; break;
    case BottomRight: m_anchor = {m_edited.right, m_edited.bottom}; break;
    case BottomLeft: m_anchor = {m_edited.left, m_edited.bottom}; break;
    default: m_anchor = {m_edited.left, m_edited.top}; break;
    }
}

// dx and dy count from the press, not from the last move. A centre drag moves the whole outline,
// its origin floored to the steps and kept inside the sensor without prompts.
void ActiveAreaModel::DragBy(int dx, int dy)
{
    const int x = m_anchor.x() + dx, y = m_anchor.y() + dy;
    if (m_grabbed == Centre) {
        const int w = m_edited.width(), h = m_edited.height();
        m_edited = Region::of(CheckOriginX(x, w, false), CheckOriginY(y, h, false), w, h);
    } else if (m_grabbed != None) {
        dragCorner(x, y);
    }
}

// Example: a right corner grabbed, left 0, X step 4, W step 32 and x 500: the width floors to 480,
// so right becomes 480.
void ActiveAreaModel::dragCorner(int x, int y)
{
    const bool left = m_grabbed == TopLeft || m_grabbed == BottomLeft;
    const bool top = m_grabbed == TopLeft || m_grabbed == TopRight;
    Region r = m_edited;
    x = floorTo(x, m_stepX);
    y = floorTo(y, m_stepY);
    // The size stays a multiple of its step, measured from the opposite corner; crossing that
    // corner leaves the smallest region.
    if (left) {
        const int w = std::max(m_minW, floorTo(r.right - x, m_stepW));
        r.left = std::max(0, r.right - w);
    } else {
        const int w = std::max(m_minW, floorTo(x - r.left, m_stepW));
        r.right = std::min(m_sensorW, r.left + w);
    }
    if (top) {
        const int h = std::max(m_minH, floorTo(r.bottom - y, m_stepH));
        r.top = std::max(0, r.bottom - h);
    } else {
        const int h = std::max(m_minH, floorTo(y - r.top, m_stepH));
        r.bottom = std::min(m_sensorH, r.top + h);
    }
    m_edited = r;
}

// Ends a drag: the outline is checked with prompts and sent as one window, and a failed send puts
// it back on the applied region. Without a grab it returns false and sends nothing.
bool ActiveAreaModel::Release()
{
    if (m_grabbed == None)
        return false;
    m_grabbed = None;
    Region r = m_edited;
    int left = r.left, top = r.top;
    const int w = CheckWidth((r.left + r.right) / 2, left, r.width());
    const int h = CheckHeight((r.top + r.bottom) / 2, top, r.height());
    r = Region::of(left, top, w, h);
    if (!ApplyWindow(r)) {
        m_edited = m_applied;
        return false;
    }
    m_edited = m_applied = r;
    return true;
}
