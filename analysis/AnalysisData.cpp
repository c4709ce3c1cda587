/*
 * Keeps the tracked image points and tracking regions of up to kMaxFeatures features as per-frame
 * arrays, and saves and loads them as sections of a binary file. m_frameSlot maps each video frame
 * to a slot (-1 when the frame has no points), m_frameList maps slots back to frames, and
 * m_pointFrameCount counts the slots in use. A region, per feature and frame, is a rectangle with
 * two LUT values and uses the same frame indexing as the points. Loading runs read, then
 * ReadFromFile, then readPoints and readRegions; read then drops data sized for another video, and
 * growFrames extends what remains to the video's length. The current-region lists are set up
 * lazily on first use, and FormatPoint converts a stored point through the calibration's origin,
 * rotation and scale.
 */
#include "analysis/AnalysisData.h"

#include "core/SectionCandidates.h"
#include "core/SectionLocator.h"
#include "core/SectionMarker.h"
#include "core/SectionNames.h"
#include "core/StoredString.h"

#include "platform/framework/Prompt.h"
#include "platform/io/BinaryFile.h"
#include "platform/text/FixedText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

namespace {

// Bounds-checked read: an index below zero or past the end gives fallback, so callers need no size
// checks.
template <typename T>
T at(const std::vector<T>& v, int i, T fallback)
{
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : fallback;
}

// Reads the values in order and stops at the first failed read; values read before the failure
// keep their new contents.
bool readInts(BinaryFile* file, std::initializer_list<int32_t*> values)
{
    for (int32_t* v : values)
        if (!file->readInt32(*v))
            return false;
    return true;
}

// Reads the next stored string and reports whether it equals marker; the text itself is thrown
// away.
bool expect(BinaryFile* file, const QString& marker)
{
    QString text;
    return ReadStringFromFileAndCompare(file, text, marker);
}

} // namespace

// The three per-feature lists start as kMaxFeatures entries, all -1.
CAnalysisData::CAnalysisData()
    : m_currentRegion(kMaxFeatures, -1), m_activeFeatures(kMaxFeatures, -1), m_trackSlots(kMaxFeatures, -1)
{
}

// ---- points and frames

void CAnalysisData::ResetPoints()
{
    // Leaves every point array empty, so point lookups return the default point until the arrays
    // are sized again.
    m_pointsValid = false;
    m_pointFrameCount = 0;
    m_frameList.clear();
    m_frameSlot.clear();
    for (auto& p : m_points)
        p.clear();
}

void CAnalysisData::PrepareFramesFor(int frames)
{
    frames = std::max(frames, 0);
    // Every frame starts without a slot, and a count of zero also releases the memory. The point
    // arrays are not sized here; readPoints sizes them before calling this.
    m_frameList.assign(size_t(frames), -1);
    m_frameSlot.assign(size_t(frames), -1);
    if (frames == 0) {
        m_frameList.shrink_to_fit();
        m_frameSlot.shrink_to_fit();
    }
    m_pointFrameCount = 0;
    m_pointsValid = true;
}

void CAnalysisData::growFrames(int frames)
{
    // Only arrays already in use are extended, and none is ever shortened. An empty array stays
    // empty, and a 100-frame array grown to 120 gets 20 default entries at its end (-1 for the
    // lists and the LUT values).
    const auto grow = [frames](auto& v, auto value) {
        if (!v.empty() && v.size() < size_t(frames))
            v.resize(size_t(frames), value);
    };
    grow(m_frameList, -1);
    grow(m_frameSlot, -1);
    for (int j = 0; j < kMaxFeatures; ++j) {
        grow(m_points[size_t(j)], Point{});
        grow(m_rects[size_t(j)], RegionRect{});
        grow(m_lut[size_t(j)], -1);
        grow(m_lutParam1[size_t(j)], -1);
    }
}

void CAnalysisData::RebuildFrameList()
{
    int k = 0;
    std::fill(m_frameList.begin(), m_frameList.end(), -1);
    // Renumbers the used slots in frame order and closes any gaps. Slots held by frames 9, 2 and 5
    // become slots 0, 1 and 2 for frames 2, 5 and 9, and the list then reads 2, 5, 9 followed by
    // -1.
    for (size_t f = 0; f < m_frameSlot.size(); ++f) {
        if (m_frameSlot[f] == -1)
            continue;
        m_frameSlot[f] = k;
        if (size_t(k) < m_frameList.size())
            m_frameList[size_t(k)] = int32_t(f);
        ++k;
    }
    m_pointFrameCount = k;
}

void CAnalysisData::ResetFeaturePoints(int j)
{
    // Sizes the feature's points to m_ownerFrames and discards its earlier points.
    if (j >= 0 && j < kMaxFeatures)
        m_points[size_t(j)].assign(size_t(m_ownerFrames), Point{});
}

int CAnalysisData::frameSlot(int frame) const { return at(m_frameSlot, frame, -1); }

void CAnalysisData::dropFrame(int frame)
{
    // The frame loses its slot and its list entry becomes -1, but its points stay and
    // m_pointFrameCount is unchanged; RebuildFrameList closes the gap.
    const int slot = frameSlot(frame);
    if (slot < 0)
        return;
    m_frameSlot[size_t(frame)] = -1;
    if (size_t(slot) < m_frameList.size())
        m_frameList[size_t(slot)] = -1;
}

CAnalysisData::Point CAnalysisData::point(int feature, int frame) const
{
    if (feature < 0 || feature >= kMaxFeatures)
        return {};
    return at(m_points[size_t(feature)], frame, Point{});
}

void CAnalysisData::setPointOnly(int feature, int frame, Point p)
{
    // Writes only into an existing point entry: it never gives the frame a slot, and out-of-range
    // arguments are ignored.
    if (feature >= 0 && feature < kMaxFeatures && frame >= 0 && size_t(frame) < m_points[size_t(feature)].size())
        m_points[size_t(feature)][size_t(frame)] = p;
}

bool CAnalysisData::SetPoint(int frame, int feature, int32_t x, int32_t y, bool withRegion, const RegionRect& rect,
                             int32_t lut, int32_t lutParam1)
{
    // Negative numbers are refused as well: the current feature comes from an edit a paste can fill.
    if (frame < 0 || feature < 0 || feature >= kMaxFeatures || size_t(frame) >= m_frameSlot.size()
        || size_t(frame) >= m_frameList.size() || size_t(frame) >= m_points[size_t(feature)].size())
        return false;
    // A frame's first point gives it the next free slot at the end of the list, so slots follow
    // the order in which frames were first marked.
    if (m_frameSlot[size_t(frame)] < 0) {
        m_frameSlot[size_t(frame)] = m_pointFrameCount;
        if (size_t(m_pointFrameCount) < m_frameList.size())
            m_frameList[size_t(m_pointFrameCount)] = frame;
        ++m_pointFrameCount;
    }
    m_points[size_t(feature)][size_t(frame)] = {x, y};
    // Region data is kept only when asked for and when PrepareRegionsFor or growFrames has sized
    // the region arrays to cover the frame; the LUT arrays are sized together with the rectangles.
    // The point is stored and true returned in either case.
    if (withRegion && size_t(frame) < m_rects[size_t(feature)].size()) {
        m_rects[size_t(feature)][size_t(frame)] = rect;
        m_lut[size_t(feature)][size_t(frame)] = lut;
        m_lutParam1[size_t(feature)][size_t(frame)] = lutParam1;
    }
    return true;
}

bool CAnalysisData::SetPointAndLutParams(int frame, int feature, int32_t x, int32_t y, bool withRegion,
                                         const RegionRect& rect, int32_t lut, int32_t lutParam1,
                                         const CBasicLutParams& a, const CBasicLutParams& b)
{
    if (!SetPoint(frame, feature, x, y, withRegion, rect, lut, lutParam1))
        return false;
    // The LUT parameter pairs are kept per feature rather than per frame, so each call with a
    // region overwrites the feature's previous pair.
    if (withRegion && size_t(frame) < m_rects[size_t(feature)].size()) {
        if (size_t(feature) < m_lutA.size())
            m_lutA[size_t(feature)] = a;
        if (size_t(feature) < m_lutB.size())
            m_lutB[size_t(feature)] = b;
    }
    return true;
}

// ---- regions

bool CAnalysisData::PrepareRegionsFor(int frames, int n)
{
    // Regions are marked invalid first, so a refused count leaves them invalid with none counted.
    // Features from n upward keep whatever arrays they had.
    m_regionsValid = false;
    m_regionFeatureCount = 0;
    if (n > kMaxFeatures || n < 0)
        return false;
    frames = std::max(frames, 0);
    for (int j = 0; j < n; ++j) {
        m_rects[size_t(j)].assign(size_t(frames), RegionRect{});
        m_lut[size_t(j)].assign(size_t(frames), -1);
        m_lutParam1[size_t(j)].assign(size_t(frames), -1);
    }
    m_lutA.assign(size_t(n), CBasicLutParams{});
    m_lutB.assign(size_t(n), CBasicLutParams{});
    m_regionFeatureCount = n;
    m_regionsValid = true;
    return true;
}

void CAnalysisData::ResetRegions()
{
    // Empties every feature's region arrays, so region lookups return defaults and FindRegionFrame
    // finds nothing.
    m_regionsValid = false;
    m_regionFeatureCount = 0;
    for (int j = 0; j < kMaxFeatures; ++j) {
        m_rects[size_t(j)].clear();
        m_lut[size_t(j)].clear();
        m_lutParam1[size_t(j)].clear();
    }
    m_lutA.clear();
    m_lutB.clear();
}

RegionRect CAnalysisData::region(int feature, int frame) const
{
    return feature >= 0 && feature < kMaxFeatures ? at(m_rects[size_t(feature)], frame, RegionRect{}) : RegionRect{};
}

int32_t CAnalysisData::regionLut(int feature, int frame) const
{
    return feature >= 0 && feature < kMaxFeatures ? at(m_lut[size_t(feature)], frame, -1) : -1;
}

int32_t CAnalysisData::regionLutParam1(int feature, int frame) const
{
    return feature >= 0 && feature < kMaxFeatures ? at(m_lutParam1[size_t(feature)], frame, -1) : -1;
}

void CAnalysisData::clearRegion(int feature, int frame)
{
    if (feature < 0 || feature >= kMaxFeatures || frame < 0 || size_t(frame) >= m_rects[size_t(feature)].size())
        return;
    m_rects[size_t(feature)][size_t(frame)] = {};
    m_lut[size_t(feature)][size_t(frame)] = -1;
    m_lutParam1[size_t(feature)][size_t(frame)] = -1;
}

// Direction 0 searches forward from start (a negative start counts as 0); direction 1 searches
// backward from the last frame and ignores start; any other direction finds nothing. The search
// ends at whichever is shorter, the owner's frame count or the array.
int CAnalysisData::FindRegionFrame(int direction, int feature, int start) const
{
    if (feature < 0 || feature >= kMaxFeatures || m_rects[size_t(feature)].empty())
        return -1;
    const auto& rects = m_rects[size_t(feature)];
    const int last = std::min(m_ownerFrames, int(rects.size())) - 1;
    if (direction == 0) {
        for (int f = std::max(start, 0); f <= last; ++f)
            if (rects[size_t(f)].isSet())
                return f;
    } else if (direction == 1) {
        for (int f = last; f >= 0; --f)
            if (rects[size_t(f)].isSet())
                return f;
    }
    return -1;
}

bool CAnalysisData::HasAnyRegion()
{
    // The answer is also kept in m_hasRegions. Only features below m_featureCount are searched,
    // each from frame 0.
    m_hasRegions = false;
    for (int j = 0; j < m_featureCount && !m_hasRegions; ++j)
        m_hasRegions = FindRegionFrame(0, j, 0) >= 0;
    return m_hasRegions;
}

void CAnalysisData::InitRegionLists()
{
    m_currentRegion.assign(kMaxFeatures, -1);
    m_activeFeatures.assign(kMaxFeatures, -1);
    m_trackSlots.assign(kMaxFeatures, -1);
    m_listsReady = true;
}

void CAnalysisData::SetCurrentRegion(int feature, int frame)
{
    // The lists are made on first use.
    if (!m_listsReady)
        InitRegionLists();
    if (feature < 0 || feature >= kMaxFeatures)
        return;
    // A frame without a set region clears the feature's current region rather than pointing at an
    // empty one.
    m_currentRegion[size_t(feature)] = region(feature, frame).isSet() ? frame : -1;
    RebuildActiveFeatures();
}

void CAnalysisData::ClearCurrentRegion(int feature)
{
    if (feature < 0 || feature >= kMaxFeatures || !m_listsReady)
        return;
    m_currentRegion[size_t(feature)] = -1;
    RebuildActiveFeatures();
}

int CAnalysisData::currentRegion(int feature) const
{
    return m_listsReady ? at(m_currentRegion, feature, -1) : -1;
}

int CAnalysisData::activeFeature(int slot) const { return at(m_activeFeatures, slot, -1); }

// Writes the features that have a current region, in ascending order, to the front of
// m_activeFeatures; only features below m_featureCount take part.
void CAnalysisData::RebuildActiveFeatures()
{
    size_t next = 0;
    for (int j = 0; j < m_featureCount && j < kMaxFeatures; ++j)
        if (m_currentRegion[size_t(j)] != -1)
            m_activeFeatures[next++] = j;
}

// Drops each current region whose rectangle has zero width or zero height, and reports whether any
// remain. Before the lists exist, it returns the last result instead.
bool CAnalysisData::ValidateCurrentRegions()
{
    if (!m_listsReady)
        return m_currentRegionsValid;
    bool any = false;
    for (int j = 0; j < kMaxFeatures; ++j) {
        const int r = m_currentRegion[size_t(j)];
        if (r == -1)
            continue;
        const RegionRect rect = region(j, r);
        if (rect.right - rect.left == 0 || rect.bottom - rect.top == 0) {
            m_currentRegion[size_t(j)] = -1;
            RebuildActiveFeatures();
        } else {
            any = true;
        }
    }
    m_currentRegionsValid = any;
    return any;
}

// ---- calibrated values

QString CAnalysisData::FormatValue(double value, int decimals, bool inUnits) const
{
    // A calibration scale of zero leaves the value unconverted; otherwise the value is divided by
    // the scale, so 50 with a scale of 10 becomes 5.
    if (inUnits && m_cal.scale != 0)
        value /= m_cal.scale;
    return fixedtext::format(value, decimals, 8);
}

// Measures the point from the calibration origin with y pointing up, then turns it by alpha: X =
// cos·dx + sin·dy and Y = cos·dy − sin·dx. With tenths set, the coordinates are divided by ten
// first. Origin (100, 200) and a point of (1050, 1500) give dx = 5 and dy = 50, so at alpha 0, X =
// 5 and Y = 50; at a quarter turn, X = dy and Y = −dx.
QString CAnalysisData::FormatPoint(double x, double y, bool wantY, bool inUnits, bool tenths) const
{
    double dx, dy;
    if (tenths) {
        dx = x * 0.1 - m_cal.origin.x();
        dy = m_cal.origin.y() - y * 0.1;
    } else {
        dx = double(int64_t(x) - m_cal.origin.x());
        dy = double(m_cal.origin.y() - int64_t(y));
    }
    // Compared bit for bit: -0 turns by a sine of -0.
    if (std::bit_cast<uint64_t>(m_cal.alpha) != std::bit_cast<uint64_t>(m_turnAlpha)) {
        // The cosine and sine are kept between calls and recomputed only when alpha changes.
        m_turnAlpha = m_cal.alpha;
        m_turnCos = std::cos(m_turnAlpha);
        m_turnSin = std::sin(m_turnAlpha);
    }
    const double c = m_turnCos, s = m_turnSin;
    const double X = c * dx + s * dy;
    const double Y = c * dy - s * dx;
    return FormatValue(wantY ? Y : X, 4, inUnits);
}

// ---- file

QStringList CAnalysisData::sectionNames() const
{
    using namespace SectionName;
    // Names of the sections that WriteToFile can produce.
    return {kVideoPointsList,     kVideoPointsItems,     kVideoPoints10xItems,
            kVideoRegionsRectsList, kVideoRegionsRectsItems, kVideoRegionsLutList,
            kVideoRegionsLutItems, kVideoRegionsLutParam1List, kVideoRegionsLutParam1Items};
}

bool CAnalysisData::regionExists(int j, int f) const
{
    // A frame outside the feature's array has no region.
    return f >= 0 && size_t(f) < m_rects[size_t(j)].size() && m_rects[size_t(j)][size_t(f)].exists();
}

// Writes the points list, then the region rectangle list, then the LUT list and the LUT parameter
// list, covering only the frames of range. Records name a frame by its position k within the
// range, not by its source frame. Each items block ends with a record of -1, -1 and zeros, which
// the reader skips by byte count. Nothing is written until the points are valid.
void CAnalysisData::WriteToFile(BinaryFile* file, const FrameRange& range)
{
    using namespace SectionName;
    if (!m_pointsValid)
        return;
    const int frames = range.count();
    const int F = m_featureCount;
    std::vector<int> holding;  // source frames of the range with points, by saved position
    std::vector<int> positions;
    // Frames beyond the int range, and frames without a slot, are not saved; with no slots at all,
    // no frame is examined.
    if (m_pointFrameCount > 0)
        for (int k = 0; k < frames; ++k) {
            const int64_t f = range.sourceFrame(k);
            if (f <= INT32_MAX && frameSlot(int(f)) != -1) {
                holding.push_back(int(f));
                positions.push_back(k);
            }
        }
    const int P = int(holding.size());

    WriteStringToFile(file, SectionMarker::open(kVideoPointsList));
    // Header: feature count, frame count of the range, frames holding points, and total point
    // records (one per feature for each such frame). For example, 3 features with 4 frames holding
    // points gives 3, frames, 4, 12.
    for (int32_t v : {F, frames, P, P * F})
        file->writeInt32(v);
    if (P > 0) {
        // Points are saved under the 10x items marker, whose values readPoints takes without
        // rescaling.
        WriteStringToFile(file, SectionMarker::open(kVideoPoints10xItems));
        for (size_t i = 0; i < holding.size(); ++i)
            for (int j = 0; j < F; ++j) {
                const Point p = point(j, holding[i]);
                for (int32_t v : {positions[i], j, p.x, p.y})
                    file->writeInt32(v);
            }
        for (int32_t v : {-1, -1, 0, 0})
            file->writeInt32(v);
        WriteStringToFile(file, SectionMarker::close(kVideoPoints10xItems));
    }
    WriteStringToFile(file, SectionMarker::close(kVideoPointsList));

    // Regions: which frames of the range hold one, and how many there are.
    int R = 0, T = 0;
    if (HasAnyRegion())
        for (int k = 0; k < frames; ++k) {
            const int f = int(range.sourceFrame(k));
            int here = 0;
            for (int j = 0; j < F; ++j)
                here += regionExists(j, f) ? 1 : 0;
            // R counts the frames holding at least one region, and T counts all regions: frames
            // with 2 and 1 regions give R = 2 and T = 3.
            R += here > 0 ? 1 : 0;
            T += here;
        }
    WriteStringToFile(file, SectionMarker::open(kVideoRegionsRectsList));
    for (int32_t v : {F, frames, R, T})
        file->writeInt32(v);
    // With no regions, the list holds only its counts and no closing marker; readRegions stops
    // after reading them because R is then 0.
    if (T == 0)
        return;

    // Every region block visits frames and features in the same order, so the value records line
    // up one for one with the rectangles.
    const auto eachRegion = [&](const std::function<void(int k, int j, int f)>& visit) {
        for (int k = 0; k < frames; ++k) {
            const int f = int(range.sourceFrame(k));
            for (int j = 0; j < F; ++j)
                if (regionExists(j, f))
                    visit(k, j, f);
        }
    };
    WriteStringToFile(file, SectionMarker::open(kVideoRegionsRectsItems));
    eachRegion([&](int k, int j, int f) {
        const RegionRect& r = m_rects[size_t(j)][size_t(f)];
        for (int32_t v : {k, j, r.left, r.top, r.right, r.bottom})
            file->writeInt32(v);
    });
    // Terminator of six int32 values, the 24 bytes that readRegions skips.
    for (int32_t v : {-1, -1, 0, 0, 0, 0})
        file->writeInt32(v);
    WriteStringToFile(file, SectionMarker::close(kVideoRegionsRectsItems));
    WriteStringToFile(file, SectionMarker::close(kVideoRegionsRectsList));

    // Each LUT list repeats the rectangle list's counts and ends with a three-value terminator,
    // the 12 bytes the reader skips.
    const auto valueBlock = [&](const char* list, const char* items,
                                const std::array<std::vector<int32_t>, kMaxFeatures>& values) {
        WriteStringToFile(file, SectionMarker::open(list));
        for (int32_t v : {F, frames, R, T})
            file->writeInt32(v);
        WriteStringToFile(file, SectionMarker::open(items));
        eachRegion([&](int k, int j, int f) {
            for (int32_t v : {k, j, values[size_t(j)][size_t(f)]})
                file->writeInt32(v);
        });
        for (int32_t v : {-1, -1, 0})
            file->writeInt32(v);
        WriteStringToFile(file, SectionMarker::close(items));
        WriteStringToFile(file, SectionMarker::close(list));
    };
    valueBlock(kVideoRegionsLutList, kVideoRegionsLutItems, m_lut);
    valueBlock(kVideoRegionsLutParam1List, kVideoRegionsLutParam1Items, m_lutParam1);
}

int CAnalysisData::read(BinaryFile* file, const BinaryDataContext& context)
{
    // Without a locator, nothing is read and 0 is returned.
    if (!context.locator)
        return 0;
    int read = ReadFromFile(file, *context.locator, context.frameCount);
    // Points or regions kept for a video of another length would sit on the wrong frames.
    if ((read & kPointsRead) && !context.fitsFrames(int(m_frameSlot.size()))) {
        ResetPoints();
        read &= ~kPointsRead;
        fw::prompt().message(QStringLiteral("Image Points not loaded, mismatch in number of Video Frames."));
    }
    if ((read & kRegionsRead) && !context.fitsFrames(int(m_rects[0].size()))) {
        ResetRegions();
        read &= ~kRegionsRead;
        fw::prompt().message(QStringLiteral("Regions not loaded, mismatch in number of Video Frames."));
    }
    // Arrays that were kept are extended to the video's frame count; dropped ones are empty and
    // stay empty.
    growFrames(context.frameCount);
    return read;
}

int CAnalysisData::ReadFromFile(BinaryFile* file, SectionLocator& locator, int videoFrames)
{
    using namespace SectionName;
    // The frame limit is at least kMaxFramesUnknownVideo, so a file still loads when videoFrames
    // is small or 0.
    const int maxFrames = std::max(videoFrames, kMaxFramesUnknownVideo);
    bool found = false;
    // A note whose text is a marker stands before the real block; its counts do not parse, so
    // the next place is tried.
    SectionCandidates points(file, locator, SectionMarker::open(kVideoPointsList));
    while (points.next()) {
        found = true;
        if (readPoints(file, maxFrames) != Parse::Bad)
            break;
    }
    // Regions are read only after points that occupy at least one frame; without such points,
    // nothing counts as read.
    if (!found || m_pointFrameCount <= 0)
        return 0;
    SectionCandidates regions(file, locator, SectionMarker::open(kVideoRegionsRectsList));
    if (!regions.next())
        return kPointsRead;
    readRegions(file, maxFrames);
    // Regions count as read when feature 0's rectangle array was sized.
    return m_rects[0].empty() ? kPointsRead : kPointsRead | kRegionsRead;
}

// Returns Bad only for a damaged header or a missing items marker, which lets ReadFromFile try the
// next candidate. Once the items have started, a bad record ends reading with Read, and the frames
// read so far are kept.
CAnalysisData::Parse CAnalysisData::readPoints(BinaryFile* file, int maxFrames)
{
    using namespace SectionName;
    int32_t F = 0, N = 0, P = 0, total = 0;
    if (!expect(file, SectionMarker::open(kVideoPointsList)) || !readInts(file, {&F, &N, &P, &total}))
        return Parse::Bad;
    // Only 64 feature arrays exist, and a frame count beyond what a video can have is damage.
    if (F < 0 || F > kMaxFeatures || N < 0 || N > maxFrames || P > N || (P > 0 && F == 0))
        return Parse::Bad;
    // With no saved frames, only the feature count is taken, and only when it is nonzero.
    if (P <= 0) {
        if (F > 0)
            m_featureCount = F;
        return Parse::Read;
    }
    const int64_t itemsAt = file->position();
    // The plain items format holds whole pixels and is scaled by ten to match the 10x format. If
    // its marker is absent, the position is restored and the 10x marker is tried instead.
    int scale = 1;
    if (expect(file, SectionMarker::open(kVideoPointsItems))) {
        scale = 10;
    } else {
        file->seek(itemsAt);
        if (!expect(file, SectionMarker::open(kVideoPoints10xItems)))
            return Parse::Bad;
    }
    m_featureCount = F;
    for (int j = 0; j < F; ++j)
        m_points[size_t(j)].assign(size_t(N), Point{});
    PrepareFramesFor(N);
    // Each saved frame has F records of frame position, feature, x and y. The record's order j
    // picks the feature, and the position in its last record names the frame that takes slot i.
    for (int i = 0; i < P; ++i) {
        int32_t k = -1;
        for (int j = 0; j < F; ++j) {
            int32_t feature = 0, x = 0, y = 0;
            if (!readInts(file, {&k, &feature}) || k < 0 || k >= N || !readInts(file, {&x, &y})) {
                k = -1;
                break;
            }
            m_points[size_t(j)][size_t(k)] = {int32_t(int64_t(x) * scale), int32_t(int64_t(y) * scale)};
        }
        if (k < 0)
            break;
        // A frame named by more than one saved frame keeps the last slot it was given.
        m_frameSlot[size_t(k)] = i;
    }
    // The list is rebuilt from the slots so that a frame named twice is listed once.
    RebuildFrameList();
    return Parse::Read;
}

// Reads the rectangle list and then the two LUT lists, tracing a numbered error text and stopping
// at the first bad field; values stored before that field remain.
void CAnalysisData::readRegions(BinaryFile* file, int maxFrames)
{
    using namespace SectionName;
    const auto fail = [](const char* text) { FileStringTrace(QString::fromLatin1(text)); };
    int32_t F = 0, N = 0, R = 0, T = 0;
    if (!expect(file, SectionMarker::open(kVideoRegionsRectsList))) {
        fail("Error1 in ReadRegionsFromFile");
        return;
    }
    // A list with no region frames is not an error; reading just stops.
    if (!readInts(file, {&F, &N, &R, &T}) || R <= 0)
        return;
    if (!expect(file, SectionMarker::open(kVideoRegionsRectsItems))) {
        fail("Error2 in ReadRegionsFromFile");
        return;
    }
    // Region arrays exist for at most 64 features; a refused size ends reading.
    if (N < 0 || N > maxFrames || T < 0 || !PrepareRegionsFor(N, F)) {
        fail("Error2 in ReadRegionsFromFile");
        return;
    }
    for (int32_t i = 0; i < T; ++i) {
        int32_t k = 0, j = 0;
        RegionRect r;
        if (!file->readInt32(k) || k < 0 || k >= N) {
            fail("Error3 in ReadRegionsFromFile");
            return;
        }
        if (!file->readInt32(j) || j < 0 || j >= F) {
            fail("Error4 in ReadRegionsFromFile");
            return;
        }
        if (!readInts(file, {&r.left, &r.top, &r.right, &r.bottom})) {
            fail("Error4 in ReadRegionsFromFile");
            return;
        }
        m_rects[size_t(j)][size_t(k)] = r;
    }
    // Skips the 24-byte terminator record before the closing marker.
    char end[24];
    if (file->read(end, 24) != 24 || !expect(file, SectionMarker::close(kVideoRegionsRectsItems))) {
        fail("Error5 in ReadRegionsFromFile");
        return;
    }
    if (!expect(file, SectionMarker::close(kVideoRegionsRectsList))) {
        fail("Error5a in ReadRegionsFromFile");
        return;
    }
    // Each LUT list is read the same way; its own counts are read, but the record count T from the
    // rectangle list is used.
    struct ValueBlock {
        const char *list, *items, *openList, *openItems, *badK, *badJ, *closeItems, *closeList;
        std::array<std::vector<int32_t>, kMaxFeatures>* values;
    };
    const ValueBlock blocks[] = {
        {kVideoRegionsLutList, kVideoRegionsLutItems, "Error6 in ReadRegionsFromFile",
         "Error6a in ReadRegionsFromFile", "Error7 in ReadRegionsFromFile", "Error8 in ReadRegionsFromFile",
         "Error9 in ReadRegionsFromFile", "Error9 in ReadRegionsFromFile", &m_lut},
        {kVideoRegionsLutParam1List, kVideoRegionsLutParam1Items, "Error9a in ReadRegionsFromFile",
         "Error10 in ReadRegionsFromFile", "Error11 in ReadRegionsFromFile", "Error12 in ReadRegionsFromFile",
         "Error13 in ReadRegionsFromFile", "Error14 in ReadRegionsFromFile", &m_lutParam1},
    };
    for (const ValueBlock& b : blocks) {
        int32_t counts[4];
        if (!expect(file, SectionMarker::open(b.list)) || !readInts(file, {&counts[0], &counts[1], &counts[2], &counts[3]})) {
            fail(b.openList);
            return;
        }
        if (!expect(file, SectionMarker::open(b.items))) {
            fail(b.openItems);
            return;
        }
        for (int32_t i = 0; i < T; ++i) {
            int32_t k = 0, j = 0, v = 0;
            if (!file->readInt32(k) || k < 0 || k >= N) {
                fail(b.badK);
                return;
            }
            if (!file->readInt32(j) || j < 0 || j >= F || !file->readInt32(v)) {
                fail(b.badJ);
                return;
            }
            (*b.values)[size_t(j)][size_t(k)] = v;
        }
        // Skips the 12-byte terminator record.
        char tail[12];
        if (file->read(tail, 12) != 12 || !expect(file, SectionMarker::close(b.items))) {
            fail(b.closeItems);
            return;
        }
        if (!expect(file, SectionMarker::close(b.list))) {
            fail(b.closeList);
            return;
        }
    }
}
