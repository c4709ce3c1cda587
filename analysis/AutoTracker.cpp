/*
 * Runs CAutoTracker's template tracking. run opens the reader and the imaging layer on the calling
 * thread, then a worker walks the frames in the chosen direction and step. For each frame, the
 * taking slots are grouped by their pair of LUT parameter sets: prepareFrame turns the frame into
 * a top-down grey image once per group, templates are cut at start frames, and one search call
 * covers the group. Positions go into each slot's xs/ys tables and are emitted in slot order. A
 * slot whose search misses becomes inactive. The worker and the failure path in run both end by
 * queuing finishRun onto the object's thread, which joins the worker and emits done.
 */
#include "analysis/AutoTracker.h"

#include "analysis/TrackFrameReader.h"

#include "platform/framework/Prompt.h"

#include <QMetaObject>

#include <algorithm>
#include <new>

namespace {

// Ends the run on an error of the image work, as the loop's handlers report it.
void check(const TrackImaging::Status& status)
{
    // NoMemory becomes bad_alloc so that the loop reports it with the image-memory text, and
    // Failed carries its code into the "Tracking error" text; any other kind lets the run go on.
    if (status.kind == TrackImaging::Status::NoMemory)
        throw std::bad_alloc();
    if (status.kind == TrackImaging::Status::Failed)
        throw ImageLayerError(status.code, "image work failed");
}

// Any image of the run that could not get its pixels: the frame, its grey copy, a template, a
// correlation result.
const QString kNoImageMemory = QStringLiteral("Failed to allocate image memory.");

// 16-, 24- and 32-bit frames always count as colour. An 8-bit frame counts as colour only when
// some palette entry has unequal channels, so (10,10,10) stays grey but (10,12,10) makes the frame
// colour. An 8-bit frame without a table, or any other depth, is taken as grey and copied index
// for index.
bool isColourFrame(const CDib& dib)
{
    const int bits = dib.BitCount();
    if (bits == 16 || bits == 24 || bits == 32)
        return true;
    if (bits != 8 || !dib.ColorTable())
        return false;
    for (int i = 0; i < dib.ColorCount(); ++i) {
        const QRgb c = dib.ColorTable()[i];
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return true;
    }
    return false;
}

} // namespace

CAutoTracker::CAutoTracker(QObject* parent) : QObject(parent) {}

CAutoTracker::~CAutoTracker()
{
    // Cancelling first makes the worker stop after the frame it is on, so the join below can
    // return.
    m_cancel = true;
    // A read waiting for this thread would never be served.
    if (m_reader)
        m_reader->interrupt();
    if (m_worker.joinable())
        m_worker.join();
}

void CAutoTracker::SetVideo(ReaderFactory openReader, int frameCount)
{
    m_openReader = std::move(openReader);
    m_frameCount = frameCount;
}

void CAutoTracker::clearFeatures()
{
    // This does nothing during a run, because the worker walks m_slots. After a run the slots stay
    // readable through corner and stopResult until they are cleared.
    if (!m_running)
        m_slots.clear();
}

int CAutoTracker::addFeature(const TrackRequest& request)
{
    // The worker reads the slot list during a run, so nothing is added then. A region with right <
    // left or bottom < top, or a video without frames, is refused too; a zero-width region passes.
    if (m_running)
        return -1;
    const CFeatureRegion& r = request.region;
    if (r.right < r.left || r.bottom < r.top || m_frameCount <= 0)
        return -1;
    // A feature already held keeps its slot and has its tables reset, while a new feature is
    // appended. With features 7 and 3 in slots 0 and 1, adding 3 again answers 1.
    int slot = 0;
    while (slot < int(m_slots.size()) && m_slots[size_t(slot)].request.feature != request.feature)
        ++slot;
    if (slot == int(m_slots.size()))
        m_slots.emplace_back();
    Slot& s = m_slots[size_t(slot)];
    s.request = request;
    s.left = r.left;
    s.top = r.top;
    s.w = r.right - r.left;
    s.h = r.bottom - r.top;
    s.start = request.startFrame;
    // An endFrame of -1 means the end of the video in the tracking direction. Because m_backward
    // is read here, setDirection has to come before addFeature.
    s.end = request.endFrame != -1 ? request.endFrame : (m_backward ? 0 : m_frameCount - 1);
    s.active = true;
    s.stopResult = 0;
    s.hasTemplate = false;
    // -1 in every frame is the "no position" value that corner answers.
    s.xs.assign(size_t(m_frameCount), -1);
    s.ys.assign(size_t(m_frameCount), -1);
    return slot;
}

QPoint CAutoTracker::corner(int slot, int frame) const
{
    // An unknown slot or a frame outside the table gives the same (-1, -1) as a frame never
    // tracked.
    if (slot < 0 || slot >= int(m_slots.size()) || frame < 0 || frame >= int(m_slots[size_t(slot)].xs.size()))
        return {-1, -1};
    const Slot& s = m_slots[size_t(slot)];
    return {s.xs[size_t(frame)], s.ys[size_t(frame)]};
}

int CAutoTracker::stopResult(int slot) const
{
    return slot >= 0 && slot < int(m_slots.size()) ? m_slots[size_t(slot)].stopResult : 0;
}

void CAutoTracker::run()
{
    if (m_running)
        return;
    // Assigning a new std::thread over one still joinable would terminate the program, so any
    // earlier worker is joined first.
    if (m_worker.joinable())
        m_worker.join();
    if (!m_reader && m_openReader)
        m_reader = m_openReader();
    // noImaging receives the reason when makeTrackImaging fails and becomes the failed text. The
    // reader and imaging layer are kept and reused by later runs.
    QString noImaging;
    if (!m_imaging)
        m_imaging = makeTrackImaging(&noImaging);
    // m_running is set even on the failure path, so that the queued finishRun clears it and emits
    // done after failed, just as at the end of a normal run.
    m_running = true;
    m_cancel = false;
    if (!m_reader || !m_imaging) {
        emit failed(!m_reader ? tr("The frames of this video cannot be read for tracking.") : noImaging);
        QMetaObject::invokeMethod(this, &CAutoTracker::finishRun, Qt::QueuedConnection);
        return;
    }
    m_worker = std::thread([this] { loop(); });
}

void CAutoTracker::finishRun()
{
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    emit done();
}

void CAutoTracker::prepareFrame(int frame, const CBasicLutParams& colour, const CBasicLutParams& display)
{
    // The cached number is cleared before the read, so a failed read leaves no stale frame behind.
    // The grey image is rebuilt on a new frame or a changed colour LUT, and it is handed to the
    // imaging layer again when either the grey image or the display table changed.
    const bool frameChanged = frame != m_cachedFrame;
    if (frameChanged) {
        m_cachedFrame = -1;
        if (!m_reader->read(frame, m_frameDib) || m_frameDib.IsEmpty() || !m_frameDib.HasBits())
            throw ImageLayerError(-2, "frame " + std::to_string(frame) + " could not be read");
        m_cachedFrame = frame;
    }
    const int w = m_frameDib.Width(), h = m_frameDib.Height();
    m_width = w;
    m_height = h;
    bool greyChanged = frameChanged;
    // Colour frames go through the colour LUT into padded bottom-up 8-bit rows, which are copied
    // flipped into packed top-down indices. With h = 480, output row 0 comes from source row 479.
    if (isColourFrame(m_frameDib)) {
        if (!m_lutsBuilt || colour != m_colourLut.Params()) {
            m_colourLut.Build(colour, false);
            greyChanged = true;
        }
        if (greyChanged) {
            std::vector<uint8_t> grey(size_t(CBasicLUT::RowBytes(8, w, true) * h));
            const auto* table = reinterpret_cast<const RgbQuad*>(m_frameDib.ColorTable());
            m_colourLut.ApplyToGray(m_frameDib.Bits(), grey.data(), m_frameDib.BitCount(), true, w, h, table,
                                    m_frameDib.ColorCount());
            const int64_t stride = CBasicLUT::RowBytes(8, w, true);
            m_indices.resize(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                std::copy_n(grey.data() + stride * (h - 1 - y), w, m_indices.data() + size_t(y) * w);
        }
    } else if (frameChanged) {
        m_indices.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            std::copy_n(m_frameDib.Row(h - 1 - y), w, m_indices.data() + size_t(y) * w);
    }
    bool displayChanged = !m_lutsBuilt || display != m_displayLut.Params();
    if (displayChanged)
        m_displayLut.Build(display, true);
    // The colour LUT is built on the first call even for grey frames, so m_lutsBuilt means that
    // both tables exist.
    if (!m_lutsBuilt) {
        m_colourLut.Build(colour, false);
        m_lutsBuilt = true;
    }
    if (greyChanged || displayChanged) {
        // The imaging layer gets the indices plus a 256-entry grey table taken from the red
        // channel of the display palette.
        uint8_t table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = m_displayLut.Palette()[i].red;
        check(m_imaging->setImage(m_indices.data(), m_width, m_height, table));
    }
}

void CAutoTracker::loop()
{
    const auto inRange = [this](int frame) { return m_backward ? frame >= 0 : frame < m_frameCount; };
    // The step skips m_skip frames between searches: a skip of 2 forward visits 0, 3, 6. The sign
    // of m_skip is ignored.
    const int step = (m_backward ? -1 : 1) * (std::abs(m_skip) + 1);
    // The run begins at the smallest start frame of any slot. With no slots nothing is active, so
    // the loop does not run.
    int frame = 1000000000;
    for (const Slot& s : m_slots)
        frame = std::min(frame, s.start);
    bool blobWarning = false;
    bool stop = false;
    try {
        const auto anyActive = [this] {
            return std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.active; });
        };
        std::vector<int> taking;
        std::vector<tracksearch::Outcome> found(m_slots.size());
        std::vector<TrackImaging::Search> searches;
        std::vector<tracksearch::Outcome> outcomes;
        while (anyActive() && inRange(frame) && !stop) {
            taking.clear();
            for (int i = 0; i < int(m_slots.size()); ++i) {
                const Slot& s = m_slots[size_t(i)];
                // A slot takes part while it is active and the frame lies between its start and
                // end in the run's direction.
                if (s.active && (m_backward ? (s.end <= frame && frame <= s.start) : (s.start <= frame && frame <= s.end)))
                    taking.push_back(i);
            }
            // The searches of one frame do not depend on each other: the features under the same
            // tables share the prepared image and are searched side by side, so a frame of many
            // features (and an Abort waiting for its end) takes a fraction of the time.
            for (size_t a = 0; a < taking.size();) {
                // taking is in slot order, and a group lasts only while consecutive slots share
                // the lead's LUT pair. Equal pairs separated by another pair form separate groups,
                // each one preparing the frame again.
                const TrackRequest& lead = m_slots[size_t(taking[a])].request;
                prepareFrame(frame, lead.lutFirst, lead.lutSecond);
                // An Abort that came while the frame was read ends the run before any of its
                // features: none of them has begun.
                if (a == 0 && m_cancel) {
                    stop = true;
                    break;
                }
                size_t b = a;
                for (; b < taking.size(); ++b) {
                    Slot& s = m_slots[size_t(taking[b])];
                    if (s.request.lutFirst != lead.lutFirst || s.request.lutSecond != lead.lutSecond)
                        break;
                    // The template is cut the first time the run reaches the slot's start frame. A
                    // slot left without a template gets no search, only the reset outcome.
                    if (frame == s.start && !s.hasTemplate)
                        check(m_imaging->cutTemplate(taking[b], s.left, s.top, s.w, s.h, s.hasTemplate));
                }
                searches.clear();
                for (size_t k = a; k < b; ++k) {
                    const Slot& s = m_slots[size_t(taking[k])];
                    found[size_t(taking[k])] = tracksearch::Outcome{};
                    if (!s.hasTemplate)
                        continue;
                    int left = s.left, top = s.top;
                    // After the start frame, the search window starts from the corner stored one
                    // step back, or -1 when that frame lies outside the video.
                    if (frame != s.start) {
                        const int previous = frame - step;
                        left = previous >= 0 && previous < m_frameCount ? s.xs[size_t(previous)] : -1;
                        top = previous >= 0 && previous < m_frameCount ? s.ys[size_t(previous)] : -1;
                    }
                    searches.push_back({taking[k], left, top, s.w, s.h});
                }
                check(m_imaging->search(searches, m_params, outcomes));
                // Outcomes come back in the order of the searches and are mapped to their slots.
                for (size_t k = 0; k < searches.size(); ++k)
                    found[size_t(searches[k].slot)] = outcomes[k];
                a = b;
            }
            if (stop)
                break;
            // Reports in slot order, as if searched one after the other.
            for (const int i : taking) {
                Slot& s = m_slots[size_t(i)];
                const tracksearch::Outcome& o = found[size_t(i)];
                if (o.blobCapExceeded && !blobWarning) {
                    blobWarning = true;
                    emit warning(tr("Warning: Exceeded maximum number of blobs."));
                }
                // kFound and kTooFar both store a position. Any other result ends the slot, and
                // that result becomes its stopResult.
                if (o.result == tracksearch::kFound || o.result == tracksearch::kTooFar) {
                    // The corner from the centre: whole-pixel half sizes, truncated as the
                    // region's corner always was.
                    s.xs[size_t(frame)] = (o.nearestX10 - 10 * (s.w / 2)) / 10;
                    s.ys[size_t(frame)] = (o.nearestY10 - 10 * (s.h / 2)) / 10;
                } else {
                    s.active = false;
                    s.stopResult = o.result;
                }
                // Every result but kNothing is reported, including those that stop the slot, with
                // the centre in tenths of a pixel.
                if (o.result != tracksearch::kNothing)
                    emit featureTracked(frame, i, o.nearestX10, o.nearestY10);
            }
            // Abort lets the frame's features finish.
            if (m_cancel)
                stop = true;
            emit frameShown(frame);
            frame += step;
        }
    } catch (const ImageLayerError& e) {
        // An error ends the loop, and frames already tracked keep their positions.
        emit failed(tr("\nTracking error %1 has occurred.").arg(e.code()));
    } catch (const std::bad_alloc&) {
        emit failed(kNoImageMemory);
    }
    QMetaObject::invokeMethod(this, &CAutoTracker::finishRun, Qt::QueuedConnection);
}

void ShowTrackerWarning(const QString& text)
{
    fw::prompt().show(text, QStringLiteral("Warning"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}
