/*
 * Keeps one video's feature tracking in named CFrameDataSets: per-frame points and search regions
 * for every feature, one marker definition per feature, a calibration record, and the LUT
 * parameter pairs that regions were drawn under. Picks from the view (SelectFeatureAt) and
 * positions from the auto-tracker (OnFeatureAutoTracked) both end in SetPointAndRegion, which
 * stores only while point entry is enabled and then calls changed() to mark the document modified
 * and advance the revision. Definitions are written through storeDefinition, followed by a single
 * keepEditorInStep so that the feature editor's working copy matches. Feature-count changes go
 * through SetFeatureCount and then RebuildFeatureSets, which needs an attached video before the
 * sets count as built. StartAutoTracking fills m_trackerSlots so that tracker reports can be
 * mapped back to features.
 */
#include "analysis/AnalysisBasicDoc.h"

#include "analysis/AutoTracker.h"
#include "analysis/CalibrationDialogLink.h"
#include "analysis/FeatureEditorLink.h"
#include "analysis/TrackedVideo.h"
#include "core/PathHelpers.h"

#include "platform/framework/Prompt.h"

#include <algorithm>

// Colours given in turn to new features by AssignDefaultFeatureStyles, indexed by the style
// counter modulo kFeatureColorCount; only the name and the red, green and blue columns are read in
// this file.
const FeatureColor FeatureColorTable[kFeatureColorCount] = {
    {"Red", 255, 0, 0, 0, 240, 120},
    {"Green", 0, 255, 0, 80, 240, 120},
    {"Blue", 0, 0, 255, 160, 240, 120},
    {"Yellow", 255, 255, 0, 40, 240, 120},
    {"Magenta", 255, 0, 255, 200, 240, 120},
    {"Cyan", 0, 255, 255, 120, 240, 120},
    {"Peach Puff", 255, 218, 185, 120, 240, 120},
    {"Lemon Chiffon", 255, 250, 205, 120, 240, 120},
    {"Chartreuse", 127, 200, 0, 120, 240, 120},
    {"Rosy Brown", 188, 143, 143, 120, 240, 120},
    {"Hot Pink", 255, 105, 180, 120, 240, 120},
    {"Lavender Blush", 205, 193, 197, 120, 240, 120},
    {"Burly Wood", 255, 211, 155, 120, 240, 120},
    {"Slate Grey", 112, 128, 144, 120, 240, 120},
    {"Cornflower Blue", 100, 149, 237, 120, 240, 120},
    {"Misty Rose", 255, 228, 225, 120, 240, 120},
    {"Turquoise", 64, 224, 208, 120, 240, 120},
    {"Olive Drab", 107, 142, 35, 120, 240, 120},
    {"Chocolate", 210, 105, 30, 120, 240, 120},
};

namespace {

// Caption of every prompt about a locked feature, meaning one whose definition has active == 0.
const QString kLockCaption = QStringLiteral("Warning: Locked Feature");

// Whether (frame, item) lies inside the set's dimensions.
template <class T>
bool inside(const CFrameDataSet<T>& set, int frame, int item)
{
    // A set in mode -1 counts as having no elements, so every lookup on it misses.
    return set.GetMode() != -1 && frame >= 0 && item >= 0 && frame < set.GetFrameCount() && item < set.GetItemCount();
}

// Last frame below `before` at which the item's element satisfies pred (which must be false for the
// set's default); -1 when none.
template <class T, class Pred>
int lastWhere(const CFrameDataSet<T>& set, int item, int before, Pred pred)
{
    // Mode 1 uses the set's own backward search. In mode 0 only element 0 is consulted, and it is
    // reported as frame 0 when before > 0. Any other mode finds nothing.
    if (set.GetMode() == 1)
        return set.FindLastBefore(item, before, pred);
    if (set.GetMode() == 0 && before > 0 && item >= 0 && item < set.GetItemCount() && pred(set.GetAt(0, item)))
        return 0;
    return -1;
}

// Every element of item for which pred holds becomes the empty record.
template <class T, class Pred>
bool clearWhere(CFrameDataSet<T>& set, int item, Pred pred)
{
    bool any = false;
    // Each pass clears the latest matching frame, which then fails pred, and searches again below
    // it, so the frame index strictly falls and the loop ends. Example: matches at frames 2 and 7
    // of 10 clear frame 7, then frame 2, and then lastWhere before 2 gives -1.
    for (int f = lastWhere(set, item, set.GetFrameCount(), pred); f >= 0; f = lastWhere(set, item, f, pred)) {
        set.SetAt(f, item, T{});
        any = true;
    }
    return any;
}

// Frames first .. end - 1 of item become the empty record, in either mode.
template <class T>
void clearFrames(CFrameDataSet<T>& set, int item, int first, int end)
{
    // In mode 0 the single element stands for the whole range only when the range covers frame 0:
    // clearing from frame 0 clears it, clearing from frame 3 leaves it.
    if (set.GetMode() == 1)
        set.FillFrameRange(first, end, item, T{});
    else if (first <= 0 && end > 0)
        set.SetAt(0, item, T{});
}

// Predicates for lastWhere and clearWhere. Each is false for a default-built record, which the
// clearing loop relies on to end.
const auto pointPresent = [](const CFeaturePoint& p) { return p.isPresent(); };
const auto regionPresent = [](const CFeatureRegion& r) { return r.isPresent(); };
const auto pointTracked = [](const CFeaturePoint& p) { return p.state == CFeaturePoint::kByTracker; };
// Regions use the point's state constants, so hand-set and tracked entries are told apart the same
// way in both sets.
const auto regionTracked = [](const CFeatureRegion& r) { return r.state == CFeaturePoint::kByTracker; };

} // namespace

CAnalysisBasicDoc::CAnalysisBasicDoc(QObject* parent) : fw::Document(parent)
{
    // The short set names are the tags under which the track and calibration files find each set;
    // the points, regions and definitions are sized later by RebuildFeatureSets.
    m_calibrationStyles.SetName(QStringLiteral("CA"));
    m_calibrationStyles.SetHeaderWord(0);
    m_calibrationStyles.Init(1, 1, kCalibrationMarkerStyles, CFeatureDef{});
    // Must follow Init, because it writes each of the kCalibrationMarkerStyles items.
    InitCalibrationMarkerStyles();
    m_calibration.SetName(QStringLiteral("CI"));
    m_calibration.SetHeaderWord(0);
    m_calibration.Init(0, 1, 1, CCalibrationRecord{});
    m_lutPairs.SetName(QStringLiteral("BL"));
    m_lutPairs.SetHeaderWord(0);
    m_lutPairs.Init(1, 2, 2, CBasicLutParams{});
    m_points.SetName(QStringLiteral("FC"));
    m_regions.SetName(QStringLiteral("FR"));
    m_definitions.SetName(QStringLiteral("FO"));
}

CAnalysisBasicDoc::~CAnalysisBasicDoc()
{
    // Calls detachTrackingDocument so that the video's link to this document is undone before the
    // document goes.
    if (m_video)
        m_video->detachTrackingDocument();
}

void CAnalysisBasicDoc::AttachVideo(TrackedVideo* video)
{
    m_video = video;
    // Only a document that was never built and has no features gets its first feature here;
    // attaching again after features exist keeps them.
    if (m_video && !m_setsBuilt && m_featureCount == 0)
        RebuildFeatureSets(1);
}

bool CAnalysisBasicDoc::saveModified()
{
    // With no changes or no video there is nothing to ask, and closing goes ahead.
    if (!isModified() || !m_video)
        return true;
    // Named by the video's file, not by this document's window.
    const QString path = m_video->filePath();
    // A video without a file path falls back to the document title.
    const QString name = path.isEmpty() ? title() : GetFileNameFromPath(path);
    switch (fw::prompt().show(QStringLiteral("The tracking of %1 has changed.\nSave it to a track file?").arg(name),
                              QStringLiteral("Tavro"), fw::Prompt::Buttons::YesNoCancel, fw::Prompt::Icon::Question)) {
    // Cancel stops the close, No closes without saving, and Yes closes only if saveTracking
    // succeeds.
    case fw::Answer::Cancel: return false;
    case fw::Answer::No: return true;
    default: return m_video->saveTracking();
    }
}

void CAnalysisBasicDoc::changed()
{
    // The revision lets drawings cached against Revision() see that they are stale.
    ++m_revision;
    setModifiedFlag(true);
}

void CAnalysisBasicDoc::redrawVideo() const
{
    if (m_video)
        m_video->redraw();
}

bool CAnalysisBasicDoc::inFeatureSet(int feature) const
{
    // Bounded by the definitions set rather than m_featureCount, so it matches whatever size that
    // set currently has.
    return feature >= 0 && feature < m_definitions.GetItemCount();
}

bool CAnalysisBasicDoc::asksLockOverride(const QString& text) const
{
    // Any answer other than Yes keeps the lock.
    return fw::prompt().show(text, kLockCaption, fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning)
           == fw::Answer::Yes;
}

// ---- Options and state ----

int CAnalysisBasicDoc::SetFeatureCount(int n)
{
    // Example: with the maximum at 64, n = 70 stores 64 and n = -2 stores 0. The sets are only
    // marked unbuilt; RebuildFeatureSets must follow to resize them.
    const int old = m_featureCount;
    m_featureCount = std::clamp(n, 0, m_maxFeatureCount);
    if (m_featureCount != old)
        m_setsBuilt = false;
    return old;
}

void CAnalysisBasicDoc::SetSelectedFeature(int feature, bool syncEditor)
{
    // Indices outside the current feature count are ignored and the old selection stays.
    if (feature < 0 || feature >= m_featureCount)
        return;
    m_selectedFeature = feature;
    if (syncEditor && m_featureEditor && m_featureEditor->exists())
        m_featureEditor->selectRow(feature);
}

void CAnalysisBasicDoc::SetAutoTrackMode(bool on)
{
    // Acts only on a real change of mode; entering twice would otherwise save the already-cleared
    // false and lose the user's setting on leaving.
    if (on && !m_autoTrackMode) {
        m_savedAutoAdvanceFrame = m_autoAdvanceFrame;
        m_autoAdvanceFrame = false;
    } else if (!on && m_autoTrackMode) {
        m_autoAdvanceFrame = m_savedAutoAdvanceFrame;
    }
    m_autoTrackMode = on;
}

void CAnalysisBasicDoc::SuspendAutoAdvanceFeature()
{
    // Pairs with RestoreAutoAdvanceFeature, which puts back the value saved here.
    m_savedAutoAdvanceFeature = m_autoAdvanceFeature;
    m_autoAdvanceFeature = false;
}

void CAnalysisBasicDoc::RestoreAutoAdvanceFeature() { m_autoAdvanceFeature = m_savedAutoAdvanceFeature; }

bool CAnalysisBasicDoc::IsTracking() const { return m_tracker && m_tracker->isTracking(); }

// An uncalibrated document reports units::kPixels whatever mode was stored.
int CAnalysisBasicDoc::GetMeasurementMode() const { return IsCalibrated() ? m_measurementMode : units::kPixels; }

bool CAnalysisBasicDoc::SetMeasurementMode(int mode)
{
    // The mode is refused, and views are not updated, until a calibration exists.
    if (!IsCalibrated())
        return false;
    m_measurementMode = mode;
    updateAllViews(nullptr);
    return true;
}

// ---- Points and regions ----

bool CAnalysisBasicDoc::GetPoint(int frame, int feature, CFeaturePoint& out) const
{
    // Outside the set the answer is false and out is left as it was; inside, out is filled even
    // when the element is absent.
    if (!inside(m_points, frame, feature))
        return false;
    out = m_points.GetAt(frame, feature);
    return out.isPresent();
}

bool CAnalysisBasicDoc::FindPreviousPoint(int frame, int feature, CFeaturePoint& out, int& outFrame) const
{
    outFrame = -1;
    // Frame 0 has nothing before it. Frames past the end are clamped, so the search starts from
    // the last frame.
    if (feature < 0 || feature >= m_points.GetItemCount() || frame <= 0)
        return false;
    // Searches strictly before frame. Example: with points at frames 1 and 3, frame 5 gives frame
    // 3 and frame 3 gives frame 1.
    const int found = lastWhere(m_points, feature, std::min(frame, m_points.GetFrameCount()), pointPresent);
    if (found < 0)
        return false;
    out = m_points.GetAt(found, feature);
    outFrame = found;
    return true;
}

bool CAnalysisBasicDoc::GetRegion(int frame, int feature, CFeatureRegion& out) const
{
    if (!inside(m_regions, frame, feature))
        return false;
    out = m_regions.GetAt(frame, feature);
    return out.isPresent();
}

void CAnalysisBasicDoc::SetPointAndRegion(int frame, int feature, bool setPoint, const CFeaturePoint& point,
                                          bool setRegion, const CFeatureRegion& region)
{
    // While point entry is off, both picks and tracker results are dropped.
    if (!m_pointEntryEnabled)
        return;
    bool stored = false;
    if (setPoint && inside(m_points, frame, feature)) {
        m_points.SetAt(frame, feature, point);
        stored = true;
    }
    if (setRegion && inside(m_regions, frame, feature)) {
        m_regions.SetAt(frame, feature, region);
        stored = true;
    }
    // The document is marked changed only when a set actually took a value.
    if (stored)
        changed();
}

bool CAnalysisBasicDoc::HasRegionAtCurrentFrame() const
{
    CFeatureRegion r;
    // Checks the selected feature at the video's current frame; false without a video.
    return m_video && GetRegion(m_video->currentFrame(), m_selectedFeature, r);
}

bool CAnalysisBasicDoc::AnyRegionAtFrame(int frame) const
{
    CFeatureRegion r;
    // Walks every item of the regions set and stops at the first present region.
    for (int f = 0; f < m_regions.GetItemCount(); ++f)
        if (GetRegion(frame, f, r))
            return true;
    return false;
}

bool CAnalysisBasicDoc::AnyRegionAtCurrentFrame() const { return m_video && AnyRegionAtFrame(m_video->currentFrame()); }

bool CAnalysisBasicDoc::AnyPoint() const
{
    // True once any feature has a present point at any frame.
    for (int f = 0; f < m_points.GetItemCount(); ++f)
        if (lastWhere(m_points, f, m_points.GetFrameCount(), pointPresent) >= 0)
            return true;
    return false;
}

bool CAnalysisBasicDoc::AnyPointAtFrame(int frame) const
{
    CFeaturePoint p;
    for (int f = 0; f < m_points.GetItemCount(); ++f)
        if (GetPoint(frame, f, p))
            return true;
    return false;
}

bool CAnalysisBasicDoc::HasAutoTrackedPoint(int feature) const
{
    // Looks for any frame whose point was set by the tracker rather than picked by hand.
    return lastWhere(m_points, feature, m_points.GetFrameCount(), pointTracked) >= 0;
}

bool CAnalysisBasicDoc::HasAutoTrackedRegion(int feature) const
{
    return lastWhere(m_regions, feature, m_regions.GetFrameCount(), regionTracked) >= 0;
}

// ---- Definitions ----

bool CAnalysisBasicDoc::GetFeatureDef(int feature, CFeatureDef& out) const
{
    // Inside the set, out is copied and the answer is whether a style was ever assigned, so a
    // zero-initialised definition counts as undefined.
    if (!inFeatureSet(feature))
        return false;
    out = m_definitions.GetAt(0, feature);
    return out.styleAssigned != 0;
}

void CAnalysisBasicDoc::SetFeatureDef(int feature, const CFeatureDef& def)
{
    // Stores the definition and then resyncs the editor. Loops call storeDefinition instead,
    // followed by one keepEditorInStep, so the editor is updated only once.
    storeDefinition(feature, def);
    keepEditorInStep();
}

void CAnalysisBasicDoc::storeDefinition(int feature, const CFeatureDef& def)
{
    if (!inFeatureSet(feature))
        return;
    // Every definition write marks the document changed.
    m_definitions.SetAt(0, feature, def);
    changed();
}

void CAnalysisBasicDoc::keepEditorInStep()
{
    // The editor's list is a working copy that Apply hands back whole: without this, the next
    // Apply would undo what changed here.
    if (m_featureEditor && m_featureEditor->exists())
        m_featureEditor->follow(m_definitions);
}

void CAnalysisBasicDoc::SetCalibrationMarkerDef(int index, const CFeatureDef& def)
{
    // Stored without changed(), so marker styles neither mark the document modified nor advance
    // the revision.
    if (index >= 0 && index < m_calibrationStyles.GetItemCount())
        m_calibrationStyles.SetAt(0, index, def);
}

bool CAnalysisBasicDoc::IsFeatureActive(int feature) const
{
    CFeatureDef def;
    // False for features without an assigned style, whatever their active flag holds.
    return GetFeatureDef(feature, def) && def.active != 0;
}

bool CAnalysisBasicDoc::IsFeatureAuto(int feature) const
{
    CFeatureDef def;
    return GetFeatureDef(feature, def) && def.autoTrack != 0;
}

void CAnalysisBasicDoc::SetFeatureActive(int feature, bool on)
{
    if (!inFeatureSet(feature))
        return;
    // Reads the raw element, so even an unstyled definition is updated; going through
    // SetFeatureDef marks the change and resyncs the editor.
    CFeatureDef def = m_definitions.GetAt(0, feature);
    def.active = on ? 1 : 0;
    SetFeatureDef(feature, def);
}

bool CAnalysisBasicDoc::IsSelectedFeatureAuto() const { return m_video && IsFeatureAuto(m_selectedFeature); }

bool CAnalysisBasicDoc::CanAutoTrack(int frame, int feature) const
{
    CFeatureRegion r;
    // Auto tracking needs a region at that frame to serve as the template, and the feature must be
    // marked Auto.
    return GetRegion(frame, feature, r) && IsFeatureAuto(feature);
}

bool CAnalysisBasicDoc::CanAutoTrackAt(int frame) const { return CanAutoTrack(frame, m_selectedFeature); }

bool CAnalysisBasicDoc::CanAutoTrackAtCurrentFrame() const
{
    return m_video && CanAutoTrackAt(m_video->currentFrame());
}

void CAnalysisBasicDoc::RebuildFeatureSets(int n)
{
    // Cleared first so that, without a video, the sets stay unbuilt instead of being left
    // half-resized.
    m_setsBuilt = false;
    if (!m_video)
        return;
    // The frame count comes from the video, so points and regions are sized to the video's frames.
    m_frameCount = m_video->frameCount();
    SetFeatureCount(std::min(n, m_maxFeatureCount));
    m_points.SetName(QStringLiteral("FC"));
    m_points.Resize(1, m_frameCount, m_featureCount, CFeaturePoint{});
    m_regions.SetName(QStringLiteral("FR"));
    m_regions.Resize(1, m_frameCount, m_featureCount, CFeatureRegion{});
    m_definitions.SetName(QStringLiteral("FO"));
    m_definitions.Resize(1, 1, m_featureCount, CFeatureDef{});
    // Gives styles only to definitions whose styleAssigned is 0.
    AssignDefaultFeatureStyles();
    m_setsBuilt = true;
    // The editor is resynced after the sets are complete, so it sees the new count.
    keepEditorInStep();
    // The measurements grid follows the new number of features.
    updateAllViews(nullptr);
}

bool CAnalysisBasicDoc::DeleteFeature(int feature)
{
    if (feature < 0)
        return false;
    if (feature < m_regions.GetItemCount())
        m_regions.RemoveItem(feature);
    if (feature < m_points.GetItemCount())
        m_points.RemoveItem(feature);
    if (feature < m_definitions.GetItemCount())
        m_definitions.RemoveItem(feature);
    // After removal the three sets may differ in size, because a feature past one set's end is
    // removed only from the others. The largest count is then used and false is returned. Example:
    // 5 regions, 5 points and 3 definitions with feature 4 deleted gives 4, 4 and 3, so the count
    // is 4.
    const int r = m_regions.GetItemCount(), p = m_points.GetItemCount(), d = m_definitions.GetItemCount();
    const bool equal = r == p && p == d;
    const int count = equal ? p : std::max({r, p, d});
    SetFeatureCount(count);
    // Rebuilding resizes all three sets to the chosen count and the video's frames.
    RebuildFeatureSets(count);
    // A selection past the last feature would make every pick do nothing.
    if (m_selectedFeature >= m_featureCount)
        m_selectedFeature = std::max(m_featureCount - 1, 0);
    changed();
    return equal;
}

void CAnalysisBasicDoc::ClearAllFeatures()
{
    // Every frame of every point and region becomes empty; definitions and LUT pairs stay.
    for (int f = 0; f < m_points.GetItemCount(); ++f)
        clearFrames(m_points, f, 0, m_points.GetFrameCount());
    for (int f = 0; f < m_regions.GetItemCount(); ++f)
        clearFrames(m_regions, f, 0, m_regions.GetFrameCount());
    changed();
}

void CAnalysisBasicDoc::ClearForward(int frame, int feature)
{
    // Negative indices change nothing and do not mark the document.
    if (frame < 0 || feature < 0)
        return;
    if (feature < m_points.GetItemCount())
        clearFrames(m_points, feature, frame, m_points.GetFrameCount());
    if (feature < m_regions.GetItemCount())
        clearFrames(m_regions, feature, frame, m_regions.GetFrameCount());
    changed();
}

void CAnalysisBasicDoc::ClearFeatureAtFrame(int feature, int frame)
{
    // Each set is cleared only where frame and feature lie inside it, but the document is marked
    // changed either way.
    if (inside(m_points, frame, feature))
        m_points.SetAt(frame, feature, CFeaturePoint{});
    if (inside(m_regions, frame, feature))
        m_regions.SetAt(frame, feature, CFeatureRegion{});
    changed();
}

void CAnalysisBasicDoc::ClearCurrentFrame(int frame)
{
    // Runs only up to m_featureCount.
    for (int f = 0; f < m_featureCount; ++f)
        ClearFeatureAtFrame(f, frame);
}

void CAnalysisBasicDoc::ClearFeature(int feature)
{
    CFeatureDef def;
    // A locked feature (active == 0) is cleared only after the user overrides the lock; a feature
    // without an assigned style skips the question.
    if (GetFeatureDef(feature, def) && def.active == 0
        && !asksLockOverride(
            QStringLiteral("Do you want to override the feature lock and clear feature %1?").arg(feature + 1)))
        return;
    // Both sets are cleared regardless of what the other yields; changed() follows only when
    // something was present.
    const bool regions = feature >= 0 && feature < m_regions.GetItemCount() && clearWhere(m_regions, feature, regionPresent);
    const bool points = feature >= 0 && feature < m_points.GetItemCount() && clearWhere(m_points, feature, pointPresent);
    if (regions || points)
        changed();
}

void CAnalysisBasicDoc::ClearAutoTracked(int feature)
{
    if (feature < 0)
        return;
    // Only entries set by the tracker are removed; hand picks, including the start-frame template,
    // stay.
    const bool regions = feature < m_regions.GetItemCount() && clearWhere(m_regions, feature, regionTracked);
    const bool points = feature < m_points.GetItemCount() && clearWhere(m_points, feature, pointTracked);
    if (regions || points)
        changed();
}

void CAnalysisBasicDoc::ClearAllAutoTracked()
{
    // Runs to the larger of the two item counts so that neither set keeps tracked entries past the
    // other's end.
    for (int f = 0; f < std::max(m_points.GetItemCount(), m_regions.GetItemCount()); ++f)
        ClearAutoTracked(f);
}

// ---- Picking ----

bool CAnalysisBasicDoc::SelectFeatureAt()
{
    // Refused until the sets are built and while point entry is off; in those cases the pending
    // pick stays pending.
    if (!m_setsBuilt || !m_pointEntryEnabled)
        return false;
    // The pick is consumed even if it fails from here on.
    m_pickPending = false;
    if (!m_video)
        return false;
    const std::optional<QPoint> reticle = m_video->reticlePosition();
    const int frame = m_video->currentFrame();
    const int feature = m_selectedFeature;
    const std::optional<QRect> zoom = m_video->zoomRegion();
    // Without a reticle no point is stored. Points are kept in tenths of a pixel, as
    // featurePoint's division by 10 shows.
    const QPoint picked = reticle ? PickedPoint10(*reticle, zoom, m_video->reticleOnChosenRegion()) : QPoint();
    const int x10 = picked.x(), y10 = picked.y();
    // In auto-track mode a pick without a drawn region would leave the tracker no template, so it
    // is refused with a message.
    if (!zoom && m_autoTrackMode) {
        fw::prompt().message(QStringLiteral("In Auto-Track mode you must have a region drawn to select a feature."));
        return false;
    }
    CFeatureDef def;
    // A locked selected feature is picked only after the user overrides the lock.
    if (GetFeatureDef(feature, def) && def.active == 0
        && !asksLockOverride(QStringLiteral("Do you want to override the feature lock and perform the selection?")))
        return false;
    // The region records, by index, the LUT pair it was drawn under. Without a zoom region index 0
    // is filled in, but the region is not written.
    int lutPair = 0;
    if (zoom)
        lutPair = FindOrAddLutParams(m_video->lutParams1(), m_video->lutParams2());
    CFeaturePoint point;
    point.x = x10;
    point.y = y10;
    point.state = CFeaturePoint::kByHand;
    CFeatureRegion region;
    if (zoom) {
        region.left = zoom->left();
        region.top = zoom->top();
        // Right and bottom exclusive, as every stored region.
        region.right = zoom->left() + zoom->width();
        region.bottom = zoom->top() + zoom->height();
    }
    region.kind = 2;
    region.lutPair = lutPair;
    region.state = CFeaturePoint::kByHand;
    // Each part is written only when it exists: the point when a reticle is shown, the region when
    // a zoom region is drawn. True is returned even if neither lay inside its set.
    SetPointAndRegion(frame, feature, reticle.has_value(), point, zoom.has_value(), region);
    return true;
}

void CAnalysisBasicDoc::MakeSoleAutoFeature(int feature)
{
    // Finds the lowest-indexed Auto feature before any flags change.
    int firstAuto = -1;
    for (int f = 0; f < m_definitions.GetItemCount() && firstAuto < 0; ++f)
        if (IsFeatureAuto(f))
            firstAuto = f;
    // Tracker results survive only when the chosen feature was already the first Auto one.
    // Example: with Auto on features 0 and 2, choosing 2 gives firstAuto 0, which differs, so
    // every feature's tracked entries are cleared.
    if (firstAuto != feature)
        ClearAllAutoTracked();
    // Every feature loses Auto and is locked (active 0), so afterwards only the chosen one is
    // tracked or editable without an override.
    for (int f = 0; f < m_definitions.GetItemCount(); ++f) {
        CFeatureDef def = m_definitions.GetAt(0, f);
        def.autoTrack = 0;
        def.active = 0;
        storeDefinition(f, def);
    }
    CFeatureDef def;
    // A chosen feature without an assigned style stays off and is not selected.
    const bool defined = GetFeatureDef(feature, def);
    if (defined) {
        def.autoTrack = 1;
        def.active = 1;
        storeDefinition(feature, def);
    }
    keepEditorInStep();
    // The editor's row goes with the selection, so that its next click on any row is taken.
    if (defined)
        SetSelectedFeature(feature, true);
}

void CAnalysisBasicDoc::LimitAutoFeatures()
{
    int kept = 0;
    // The first m_maxAutoFeatures Auto features in index order keep Auto; later ones lose it along
    // with their tracked entries. Example with a cap of 4: Auto on 0, 1, 3, 5 and 6 keeps 0, 1, 3
    // and 5 and turns off 6.
    for (int f = 0; f < m_definitions.GetItemCount(); ++f) {
        CFeatureDef def = m_definitions.GetAt(0, f);
        if (def.autoTrack) {
            if (kept < m_maxAutoFeatures) {
                ++kept;
            } else {
                def.autoTrack = 0;
                ClearAutoTracked(f);
            }
        }
        // Every definition is stored back, so each one marks the document changed.
        storeDefinition(f, def);
    }
    keepEditorInStep();
}

void CAnalysisBasicDoc::ResetStartFrames()
{
    for (int f = 0; f < m_definitions.GetItemCount(); ++f) {
        CFeatureDef def = m_definitions.GetAt(0, f);
        // A start frame of -1 leaves the feature out of the next StartAutoTracking until
        // PrepareTrackRange sets one.
        def.startFrame = -1;
        storeDefinition(f, def);
    }
    keepEditorInStep();
}

void CAnalysisBasicDoc::AssignDefaultFeatureStyles()
{
    for (int f = 0; f < m_definitions.GetItemCount(); ++f) {
        CFeatureDef def = m_definitions.GetAt(0, f);
        // Definitions that already have a style keep their look.
        if (def.styleAssigned)
            continue;
        // The counter persists across calls, so new features continue the cycle of 4 shapes and 19
        // colours. Example: counter 5 gives shape 1 and Magenta; counter 20 gives shape 0 and
        // Green.
        def.shape = m_styleCounter % 4;
        const FeatureColor& colour = FeatureColorTable[m_styleCounter % kFeatureColorCount];
        ++m_styleCounter;
        def.visible = 1;
        def.halfSize = 3;
        def.penWidth = 3;
        def.styleAssigned = 1;
        // Auto is on only for the first m_maxAutoFeatures indices, matching the cap
        // LimitAutoFeatures enforces.
        def.autoTrack = f < m_maxAutoFeatures ? 1 : 0;
        def.colour = CFeatureDef::rgb(colour.red, colour.green, colour.blue);
        // Written directly without changed(), so assigning styles does not by itself mark the
        // document modified.
        m_definitions.SetAt(0, f, def);
    }
}

void CAnalysisBasicDoc::InitCalibrationMarkerStyles()
{
    // Every calibration marker gets the same style, with styleAssigned set non-zero.
    CFeatureDef style;
    style.visible = 1;
    style.shape = 0;
    style.halfSize = 3;
    style.colour = CFeatureDef::rgb(255, 0, 255);
    style.penWidth = 3;
    style.styleAssigned = 2;
    style.autoTrack = 0;
    for (int i = 0; i < kCalibrationMarkerStyles; ++i)
        m_calibrationStyles.SetAt(0, i, style);
}

int CAnalysisBasicDoc::FindOrAddLutParams(const CBasicLutParams& first, const CBasicLutParams& second)
{
    const int pairs = m_lutPairs.GetFrameCount();
    // Each frame of the set holds one pair, the first value at item 0 and the second at item 1.
    // Equal pairs are reused, so repeated picks under the same LUTs share one index.
    for (int p = 0; p < pairs; ++p)
        if (m_lutPairs.GetAt(p, 0) == first && m_lutPairs.GetAt(p, 1) == second)
            return p;
    // A new pair is appended at the end, so indices already stored in regions stay valid.
    m_lutPairs.InsertFrame(pairs);
    const int index = m_lutPairs.GetFrameCount() - 1;
    m_lutPairs.SetAt(index, 0, first);
    m_lutPairs.SetAt(index, 1, second);
    return index;
}

bool CAnalysisBasicDoc::GetLutParamsPair(int index, CBasicLutParams& first, CBasicLutParams& second) const
{
    // False for indices outside the pair list; both outputs are then left as they were.
    if (index < 0 || index >= m_lutPairs.GetFrameCount())
        return false;
    first = m_lutPairs.GetAt(index, 0);
    second = m_lutPairs.GetAt(index, 1);
    return true;
}

// ---- Tracking ----

bool CAnalysisBasicDoc::PrepareTrackRange(int feature, bool singleStep)
{
    if (!m_video)
        return false;
    // An out-of-range feature falls back to the selection; false if that is out of range too, or
    // if there is no video.
    if (!inFeatureSet(feature))
        feature = m_selectedFeature;
    if (!inFeatureSet(feature))
        return false;
    CFeatureDef def = m_definitions.GetAt(0, feature);
    def.startFrame = m_video->currentFrame();
    // A single step ends one frame later, while -1 leaves the end open. Example: current frame 12
    // gives start 12 and end 13 for a single step.
    def.endFrame = singleStep ? def.startFrame + 1 : -1;
    SetFeatureDef(feature, def);
    return true;
}

bool CAnalysisBasicDoc::StartAutoTracking()
{
    if (!m_tracker || !m_video)
        return false;
    // The features a run would take: Auto, a start frame, a region there.
    const auto tracked = [this](int f, CFeatureDef& def, CFeatureRegion& region) {
        return GetFeatureDef(f, def) && def.autoTrack && def.startFrame >= 0 && GetRegion(def.startFrame, f, region);
    };
    // This first pass only asks. One Yes covers the whole run (break); any other answer stops
    // before the tracker is touched.
    for (int f = 0; f < m_featureCount; ++f) {
        CFeatureDef def;
        CFeatureRegion region;
        if (!tracked(f, def, region))
            continue;
        // The product is taken in 64 bits so that wide regions cannot overflow int. Example: 150
        // by 120 is 18000 square pixels, over 15000, so the user is asked.
        if (int64_t(region.right - region.left) * (region.bottom - region.top) > kLargeRegionPixels) {
            if (fw::prompt().show(QStringLiteral("Warning: Tracking large feature regions may cause significant "
                                                 "delays.\nDo you wish to continue?"),
                                  QStringLiteral("Tavro"), fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning)
                != fw::Answer::Yes)
                return false;
            break;
        }
    }

    // From here on the tracker's previous features are dropped, even if the run later fails.
    m_tracker->clearFeatures();
    // Slot-to-feature map read by OnFeatureAutoTracked; -1 marks slots that have no feature.
    m_trackerSlots.assign(size_t(m_featureCount), -1);
    m_tracker->setDirection(m_trackBackward);
    m_tracker->setSkip(m_skipFrames);
    int added = 0;
    for (int f = 0; f < m_featureCount; ++f) {
        CFeatureDef def;
        TrackRequest request;
        CFeatureRegion stored;
        if (!tracked(f, def, stored))
            continue;
        request.region = stored;
        SetRequestRegion(request, stored);
        // A region whose LUT index is missing from the pair list aborts the whole run after a
        // message.
        if (!GetLutParamsPair(request.region.lutPair, request.lutFirst, request.lutSecond)) {
            fw::prompt().message(QStringLiteral("Failed to Get LUT params"));
            return false;
        }
        request.feature = f;
        request.startFrame = def.startFrame;
        request.endFrame = def.endFrame;
        request.grayConversion = m_video->grayConversion();
        const int slot = m_tracker->addFeature(request);
        // A feature the tracker refuses is skipped and the others still run.
        if (slot < 0)
            continue;
        // Grows the map when the tracker hands out a slot beyond the feature count.
        if (slot >= int(m_trackerSlots.size()))
            m_trackerSlots.resize(size_t(slot) + 1, -1);
        m_trackerSlots[size_t(slot)] = f;
        ++added;
    }
    // With nothing to track, the tracker is not started.
    if (added == 0)
        return false;
    m_tracker->run();
    return true;
}

bool CAnalysisBasicDoc::RefusesLockedTracking() const
{
    CFeatureDef def;
    // Features without an assigned style and unlocked features pass; only a styled, locked
    // selection is refused, with a message.
    if (!GetFeatureDef(m_selectedFeature, def) || def.active != 0)
        return false;
    fw::prompt().show(QStringLiteral("A locked feature can not be auto tracked."), kLockCaption, fw::Prompt::Buttons::Ok,
                      fw::Prompt::Icon::Warning);
    return true;
}

bool CAnalysisBasicDoc::TrackSelectedFeature(bool backward)
{
    if (RefusesLockedTracking())
        return false;
    // Sets an open-ended range from the current frame. The backward flag applies only to this
    // start and is reset to forward afterwards.
    PrepareTrackRange(m_selectedFeature, false);
    SetTrackBackward(backward);
    const bool started = StartAutoTracking();
    SetTrackBackward(false);
    return started;
}

void CAnalysisBasicDoc::UseAutoTracker(CAutoTracker* tracker)
{
    // Also stored as the tracker link, so IsTracking and AbortAutoTracking reach this tracker.
    m_tracker = tracker;
    if (!tracker)
        return;
    connect(tracker, &CAutoTracker::featureTracked, this, &CAnalysisBasicDoc::OnFeatureAutoTracked);
    connect(tracker, &CAutoTracker::frameShown, this, &CAnalysisBasicDoc::OnAutoTrackShowFrame);
    connect(tracker, &CAutoTracker::done, this, &CAnalysisBasicDoc::OnAutoTrackDone);
    connect(tracker, &CAutoTracker::failed, this,
            [](const QString& text) { fw::prompt().show(text, QStringLiteral("Error"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning); });
    // A noisy frame can hold more blobs than the labeller takes; said once a run.
    connect(tracker, &CAutoTracker::warning, this, ShowTrackerWarning);
}

void CAnalysisBasicDoc::AbortAutoTracking()
{
    // Only a running tracker is cancelled.
    if (m_tracker && m_tracker->isTracking())
        m_tracker->cancel();
}

void CAnalysisBasicDoc::OnFeatureAutoTracked(int frame, int slot, int x10, int y10)
{
    // Reports for unknown slots, or arriving after the video is gone, are dropped.
    if (slot < 0 || slot >= int(m_trackerSlots.size()) || !m_video)
        return;
    const int feature = m_trackerSlots[size_t(slot)];
    if (feature < 0)
        return;
    CFeatureDef def;
    CFeatureRegion reference;
    // The start frame's region is the template the tracker used. A report for the start frame
    // itself is ignored so that the hand-set template is not overwritten.
    if (!GetFeatureDef(feature, def) || !GetRegion(def.startFrame, feature, reference) || frame == def.startFrame)
        return;
    const int w = reference.right - reference.left;
    const int h = reference.bottom - reference.top;
    CFeatureRegion region = reference;
    // The stored region keeps the template's width and height and is centred on the tracked
    // position; the image size is passed along.
    CentreRegionOn(region, w, h, x10, y10, m_video->imageWidth(), m_video->imageHeight());
    region.state = CFeaturePoint::kByTracker;
    // The region follows the template; the point keeps its offset from it.
    CFeaturePoint start;
    // Without a point at the start frame, the tracked position itself becomes the point.
    const QPoint p = GetPoint(def.startFrame, feature, start)
                         ? TrackedPoint10(QPoint(x10, y10), QPoint(start.x, start.y), reference)
                         : QPoint(x10, y10);
    CFeaturePoint point;
    point.x = p.x();
    point.y = p.y();
    point.state = CFeaturePoint::kByTracker;
    // Goes through SetPointAndRegion, so results are dropped while point entry is off.
    SetPointAndRegion(frame, feature, true, point, true, region);
}

void CAnalysisBasicDoc::OnAutoTrackDone()
{
    // Lets the video update its cursor once the run has ended.
    if (m_video)
        m_video->refreshCursor();
}

void CAnalysisBasicDoc::OnAutoTrackShowFrame(int frame)
{
    if (m_video)
        m_video->setCurrentFrame(frame);
}

// ---- Calibration dialog ----

void CAnalysisBasicDoc::ShowCalibrationDialog(bool toggle)
{
    if (!m_calibrationDialog)
        return;
    // With toggle, a visible dialog is hidden and handled as an Apply that carries the dialog's
    // own show-info choice.
    if (m_calibrationDialog->isVisible() && toggle) {
        const bool showInfo = m_calibrationDialog->showInfo();
        m_calibrationDialog->hide();
        OnCalibrationApplied(showInfo ? 1 : 0);
        return;
    }
    // The dialog gets the previous show-info flag. The document's flag is then held on until
    // OnCalibrationApplied sets it from the dialog.
    m_calibrationDialog->setShowInfo(m_showCalibrationInfo);
    m_showCalibrationInfo = true;
    // The dialog starts from the record the document currently holds.
    m_calibrationDialog->setRecord(GetCalibrationRecord());
    m_calibrationDialog->show();
    m_calibrationDialogOpen = true;
    m_calibrationDialog->setVideo(m_video);
}

void CAnalysisBasicDoc::OnCalibrationSet(int kind)
{
    // Kind 1 sets the origin and axis fields and kind 2 the two points, distance, units and scale;
    // other kinds are ignored.
    if (!m_calibrationDialog || (kind != 1 && kind != 2))
        return;
    const CCalibrationRecord working = m_calibrationDialog->workingRecord();
    // Only the fields of the calibration just set are copied into the stored record, so the other
    // part stays as it was.
    CCalibrationRecord record = GetCalibrationRecord();
    if (kind == 1) {
        record.origin = working.origin;
        record.positiveX = working.positiveX;
        record.alpha = working.alpha;
        record.coordNature = working.coordNature;
    } else {
        record.firstPoint = working.firstPoint;
        record.secondPoint = working.secondPoint;
        record.distance = working.distance;
        record.units = working.units;
        record.scale = working.scale;
        record.type = 1;
    }
    // The dialog keeps its own working values (points picked for the other calibration).
    storeCalibration(record);
    redrawVideo();
}

void CAnalysisBasicDoc::SetCalibrationRecord(const CCalibrationRecord& record)
{
    // Unlike storeCalibration, this also hands the record to the dialog.
    storeCalibration(record);
    if (m_calibrationDialog)
        m_calibrationDialog->setRecord(record);
}

void CAnalysisBasicDoc::storeCalibration(const CCalibrationRecord& record)
{
    m_calibration.SetAt(0, 0, record);
    changed();
}

void CAnalysisBasicDoc::TakeTrackSets(const CFrameDataSet<CFeaturePoint>& points,
                                      const CFrameDataSet<CFeatureDef>& definitions)
{
    // The count is taken from the incoming points and capped; for example, 80 items become 64.
    const int count = std::min(points.GetItemCount(), m_maxFeatureCount);
    m_points = points;
    m_points.SetName(QStringLiteral("FC"));
    m_definitions = definitions;
    m_definitions.SetName(QStringLiteral("FO"));
    SetFeatureCount(count);
    // Resizes points, regions and definitions to the capped count and the video's frames. Without
    // a video nothing is resized and the sets stay unbuilt.
    RebuildFeatureSets(count);
    if (m_selectedFeature >= m_featureCount)
        m_selectedFeature = std::max(m_featureCount - 1, 0);
    changed();
}

void CAnalysisBasicDoc::OnCalibrationApplied(int showInfo)
{
    // The open flag clears even without a video; only the show-info choice and the redraw need the
    // video.
    m_calibrationDialogOpen = false;
    if (!m_video)
        return;
    m_showCalibrationInfo = showInfo != 0;
    redrawVideo();
}

// ---- Feature editor ----

void CAnalysisBasicDoc::OnFeaturesChanged(int action)
{
    // Nothing is done without a live editor.
    if (!m_featureEditor || !m_featureEditor->exists())
        return;
    // While tracking, every action is refused, but the editor is still refreshed below with the
    // document's definitions.
    if (IsTracking()) {
        fw::prompt().message(QStringLiteral("You must first cancel Auto-Tracking to change options."));
    } else {
        switch (action) {
        case kFeaturesColumns:
            m_featureEditor->rebuildColumns();
            break;
        case kFeaturesAdd:
            // Adding stops at the maximum without a message.
            if (m_featureCount < m_maxFeatureCount) {
                const int count = m_featureCount + 1;
                SetFeatureCount(count);
                RebuildFeatureSets(count);
                changed();
            }
            break;
        case kFeaturesDelete: {
            const std::vector<bool> rows = m_featureEditor->selectedRows();
            // Rows are deleted from last to first so that lower indices do not shift. Example:
            // with rows 1 and 3 selected, 3 goes first and then 1; in forward order, deleting 1
            // would move old row 4 into index 3.
            for (int r = int(rows.size()) - 1; r >= 0; --r)
                if (rows[size_t(r)])
                    DeleteFeature(r);
            break;
        }
        case kFeaturesApply: {
            // The editor's copy takes the document's set name, and then the Auto cap is enforced
            // on it.
            const QString name = m_definitions.GetName();
            m_definitions = m_featureEditor->definitions();
            m_definitions.SetName(name);
            LimitAutoFeatures();
            changed();
            break;
        }
        default:
            break;
        }
    }
    m_featureEditor->refresh(m_definitions, m_maxFeatureCount, m_maxAutoFeatures, action == kFeaturesApply,
                             m_selectedFeature);
    redrawVideo();
}

void CAnalysisBasicDoc::OnFeatureListUpdate(int wParam)
{
    // The low 16 bits carry the action and the high 16 bits the feature. Example: 0x00030002 is
    // action 2 with feature 3.
    const int action = wParam & 0xFFFF;
    // Action 1 clears every selected row, each one asking first when locked.
    if (action == 1) {
        const std::vector<bool> rows = m_featureEditor ? m_featureEditor->selectedRows() : std::vector<bool>{};
        for (int r = 0; r < int(rows.size()); ++r)
            if (rows[size_t(r)])
                ClearFeature(r);
    } else if (action == 2) {
        const int feature = (wParam >> 16) & 0xFFFF;
        // Only the upper bound is checked here, and SetSelectedFeature rejects negatives. Passing
        // false leaves the editor's row alone.
        if (feature < m_featureCount)
            SetSelectedFeature(feature, false);
    } else {
        // Other actions change nothing and skip the redraw.
        return;
    }
    redrawVideo();
}

// ---- FeatureTrack ----

std::optional<QRect> CAnalysisBasicDoc::featureRegion(int feature, int frame) const
{
    CFeatureRegion r;
    // A missing region, or a frame or feature outside the set, gives nullopt.
    if (!GetRegion(frame, feature, r))
        return std::nullopt;
    // Right and bottom are exclusive.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

std::optional<QPointF> CAnalysisBasicDoc::featurePoint(int feature, int frame) const
{
    CFeaturePoint p;
    if (!GetPoint(frame, feature, p))
        return std::nullopt;
    // Stored tenths of a pixel become pixels: x10 = 1235 gives 123.5.
    return QPointF(p.x / 10.0, p.y / 10.0);
}
