/*
 * Builds and drives the tracking page of the control panel. buildPage lays the controls out in a
 * grid, names each by its id and connects it to a handler. OnInitDialog adds tips and fills the
 * fixed boxes. UpdateControls derives every control's enabled, checked, visible and text state
 * from the active video, its tracking link and that link's document. These three are looked up
 * afresh on each call and never stored. Each handler acts on the document and then calls
 * UpdateControls, so the page follows the change.
 */
#include "analysis/TrackPanel.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/TrackCommands.h"
#include "analysis/TrackExport.h"
#include "analysis/VideoTrackingLink.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/MarkerShape.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// The lock buttons' two pictures: a closed padlock for a locked feature, an open one for an
// active feature.
QIcon LockIcon(bool locked)
{
    // A transparent 16x16 picture, so only the shackle and body show on the button.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6));
    // The shackle: closed over the body, or swung up to the right.
    p.drawArc(locked ? QRectF(4.5, 1.5, 7, 10) : QRectF(8.5, 0.5, 7, 10), 0, 180 * 16);
    // The shackle's left leg runs from the arc's end down to the body's top at y 8.
    p.drawLine(locked ? QPointF(4.5, 6.5) : QPointF(8.5, 5.5), locked ? QPointF(4.5, 8) : QPointF(8.5, 8));
    // The right leg reaches the body when locked; when open it is a stub from y 6 to 6.5, so the
    // free end hangs clear of the body.
    p.drawLine(QPointF(locked ? 11.5 : 15.5, 6), QPointF(locked ? 11.5 : 15.5, locked ? 8 : 6.5));
    // Amber fills a locked body and green an active one, drawn over the legs' lower ends.
    p.setBrush(locked ? QColor(200, 150, 20) : QColor(60, 160, 60));
    p.drawRect(QRectF(2.5, 8, 11, 7));
    return QIcon(picture);
}


// Changes the state only when it differs, so a refresh that changes nothing leaves the widget
// untouched; a null widget is ignored.
void setEnabledIfChanged(QWidget* w, bool on)
{
    if (w && w->isEnabled() != on)
        w->setEnabled(on);
}

// Replaces the items only when the list differs and sets the index only when it differs, with the
// box's signals blocked throughout. Example: a box already holding "1","2","3" at index 0, asked
// for the same list at 1, keeps its items and moves to index 1.
void fillCombo(QComboBox* combo, const QStringList& items, int selected)
{
    if (!combo)
        return;
    QStringList now;
    for (int i = 0; i < combo->count(); ++i)
        now << combo->itemText(i);
    const QSignalBlocker block(combo);
    if (now != items) {
        combo->clear();
        combo->addItems(items);
    }
    if (combo->currentIndex() != selected)
        combo->setCurrentIndex(selected);
}

} // namespace

// The controls do not exist until buildPage runs. m_frame may be null, and every use of it checks
// for that.
CTrackPanel::CTrackPanel(FrameLink* frame, QWidget* parent) : CPanelDlg(IDD, parent), m_frame(frame) {}

template <class T>
T* CTrackPanel::ctl(int id) const
{
    // The page's control of id, as T, found by fw::control through the object name that buildPage
    // gives each control.
    return fw::control<T>(this, id);
}

bool CTrackPanel::buildPage(int templateId)
{
    // Only IDD or 215 build this page; any other template leaves it unbuilt.
    if (templateId != IDD && templateId != 215)
        return false;
    auto* grid = new QGridLayout(this);
    // Each helper names its widget fw::ctrlName(id), which is how ctl(id) finds it later, and
    // places it at row and column across span columns.
    const auto button = [this, grid](int id, const char* text, int row, int column, int span = 1) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(fw::ctrlName(id));
        grid->addWidget(b, row, column, 1, span);
        return b;
    };
    const auto combo = [this, grid](int id, int row, int column) {
        auto* c = new QComboBox(this);
        c->setObjectName(fw::ctrlName(id));
        grid->addWidget(c, row, column);
        return c;
    };
    int row = 0;
    // Both buttons also abort a running track (see OnTrack). row advances only after the second
    // button, so the two share a row across columns 0 to 3.
    connect(button(IDC_TRACK_FORWARD, "Track Forward", row, 0, 2), &QPushButton::clicked, this, [this] { OnTrack(1); });
    connect(button(IDC_TRACK_BACKWARD, "Track Backward", row++, 2, 2), &QPushButton::clicked, this,
            [this] { OnTrack(-1); });
    connect(button(IDC_SELECT, "Select", row, 0), &QPushButton::clicked, this, [this] { onSelect(); });
    // Starts drawing a region in the active video; with no video the click does nothing.
    connect(button(IDC_ZOOM, "Zoom", row, 1), &QPushButton::clicked, this, [this] {
        if (CAVIView* v = activeVideo())
            v->OnSelectZoomRegion();
    });
    connect(button(IDC_CALIBRATE, "Calibrate", row, 2), &QPushButton::clicked, this, [this] {
        if (VideoTrackingLink* l = activeLink())
            l->showCalibrationDialog();
    });
    connect(button(IDC_EXPORT, "Export", row++, 3), &QPushButton::clicked, this, [this] {
        // By the export option, which the video's menus and the frame's Options set as well.
        if (VideoTrackingLink* l = activeLink())
            l->exportFeaturePositions();
    });
    // Runs the view's analysis-on command only for a video that has a tracking link but no
    // document yet.
    connect(button(IDC_START_ANALYSIS, "Start Analysis", row, 0, 2), &QPushButton::clicked, this, [this] {
        if (CAVIView* v = activeVideo(); v && activeLink() && !activeDocument())
            static_cast<fw::CommandTarget*>(v)->executeCommand(vcmd::ID_ANALYSIS_ON);
    });
    // Shown in place of the feature rows while the video has no document (see UpdateControls).
    auto* none = new QLabel(QStringLiteral("No analysis for this video."), this);
    none->setObjectName(fw::ctrlName(IDC_NO_ANALYSIS));
    grid->addWidget(none, row++, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Features:"), this), row, 0);
    connect(combo(IDC_FEATURE_COUNT, row, 1), &QComboBox::activated, this, [this](int i) { onFeatureCount(i); });
    connect(combo(IDC_CURRENT_FEATURE, row, 2), &QComboBox::activated, this, [this](int i) { onCurrentFeature(i); });
    // Styles, flags and features past the four rows are edited in the Feature Editor.
    connect(button(IDC_FEATURE_EDITOR, "Edit...", row++, 3), &QPushButton::clicked, this, [this] {
        // The editor opens through the view's own command, and only when there is a document to
        // edit.
        if (CAVIView* v = activeVideo(); v && activeDocument())
            static_cast<fw::CommandTarget*>(v)->executeCommand(vcmd::ID_FEATURES_EDITED);
    });
    for (int k = 0; k < 4; ++k) {
        // The number label has no id, so it is named featureNumber<k>, and UpdateControls finds it
        // by that name.
        auto* number = new QLabel(QStringLiteral("%1.").arg(k + 1), this);
        number->setObjectName(QStringLiteral("featureNumber%1").arg(k));
        grid->addWidget(number, row, 0);
        auto* swatch = new QToolButton(this);
        swatch->setObjectName(fw::ctrlName(kSwatch[k]));
        swatch->setFixedSize(28, 20);
        grid->addWidget(swatch, row, 1);
        // A click on a swatch selects feature k; the box and the lock button below both toggle the
        // same locked state.
        connect(swatch, &QToolButton::clicked, this, [this, k] { onCurrentFeature(k); });
        // Ticked while the feature is on (active), cleared while it is locked.
        auto* on = new QCheckBox(QStringLiteral("On:"), this);
        on->setObjectName(fw::ctrlName(kOnBox[k]));
        // Right-to-left puts the text "On:" before the box.
        on->setLayoutDirection(Qt::RightToLeft);
        grid->addWidget(on, row, 2);
        // The document flips the lock, and UpdateControls then sets the tick from it, so the box
        // always follows the document.
        connect(on, &QToolButton::clicked, this, [this, k] { toggleActive(k); });
        auto* lock = new QToolButton(this);
        lock->setObjectName(fw::ctrlName(kLock[k]));
        grid->addWidget(lock, row++, 3);
        connect(lock, &QToolButton::clicked, this, [this, k] { toggleActive(k); });
    }
    grid->addWidget(new QLabel(QStringLiteral("Auto Track:"), this), row, 0);
    connect(combo(IDC_AUTO_FEATURE, row++, 1), &QComboBox::activated, this, [this](int i) { onAutoFeature(i); });
    grid->addWidget(new QLabel(QStringLiteral("Units:"), this), row, 0);
    // The units box holds "Pixels" at item 0 ahead of the calibrated units, so item i is mode i -
    // 1: item 1 is mode 0, and Pixels is -1.
    connect(combo(IDC_UNITS, row, 1), &QComboBox::activated, this, [this](int i) {
        if (CAnalysisBasicDoc* d = activeDocument())
            d->SetMeasurementMode(i - 1);
    });
    // The item index is stored as the option itself: 0 for Text, 1 for Excel.
    connect(combo(IDC_FORMAT, row++, 2), &QComboBox::activated, this, [this](int i) {
        if (m_frame)
            m_frame->setSystemOption(SystemOption::ExportToExcel, i);
    });
    button(IDC_SCALE, "Scale", row, 0);
    button(IDC_AXES, "Axes", row++, 1);
    auto* status = new QLabel(this);
    status->setObjectName(fw::ctrlName(IDC_STATUS));
    // A red hint that wraps, spanning all four columns below the last row.
    status->setStyleSheet(QStringLiteral("color: red"));
    status->setWordWrap(true);
    // The longest hint takes two lines at the panel's width: room for both from the start, and
    // the hint's own width never widens the panel.
    status->setMinimumHeight(2 * status->fontMetrics().lineSpacing());
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    grid->addWidget(status, row, 0, 1, 4);
    // Tight columns, as on the Analysis page: four buttons abreast fit the panel's width, so
    // choosing the page does not widen the panel.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    return true;
}

void CTrackPanel::OnInitDialog()
{
    // UpdateControls sets these texts and tips again whenever tracking starts or stops.
    ctl<QPushButton>(IDC_TRACK_FORWARD)->setToolTip(QStringLiteral("Auto-Track the Current Region"));
    // Worded apart from the tip the button gets back after a tracking run.
    ctl<QPushButton>(IDC_TRACK_BACKWARD)->setToolTip(QStringLiteral("Auto-Track the Current Region Backward"));
    ctl(IDC_SELECT)->setToolTip(
        QStringLiteral("Select Reticle Position and Region as Current Point and Region (Ctrl + Left-Click)"));
    ctl(IDC_ZOOM)->setToolTip(QStringLiteral("Draw a Region for Selection"));
    ctl(IDC_CALIBRATE)->setToolTip(QStringLiteral("Calibrate the Scene"));
    ctl(IDC_EXPORT)->setToolTip(QStringLiteral("Export the Feature Positions"));
    ctl(IDC_UNITS)->setToolTip(QStringLiteral("Calibrate the Scene to Export in Units"));
    ctl(IDC_FORMAT)->setToolTip(QStringLiteral("Export Format"));
    ctl(IDC_START_ANALYSIS)->setToolTip(QStringLiteral("Start Analysis for Current Video"));
    ctl(IDC_FEATURE_EDITOR)->setToolTip(QStringLiteral("Edit, Add and Delete Features (Feature Editor)"));
    // The units box starts with Pixels alone; UpdateControls adds the real units once the scene is
    // calibrated.
    fillCombo(ctl<QComboBox>(IDC_UNITS), {QStringLiteral("Pixels")}, 0);
    // The spreadsheet choices are one: a template is asked for by the video's own command.
    fillCombo(ctl<QComboBox>(IDC_FORMAT), {QStringLiteral("Text"), QStringLiteral("Excel")}, exportFormatItem());
    // The first refresh sets visibility and enabling before the page is shown.
    UpdateControls();
}

int CTrackPanel::exportFormatItem() const
{
    // A zero option, or no frame at all, selects Text (0); any other value selects Excel (1).
    return m_frame && m_frame->systemOption(SystemOption::ExportToExcel) != 0 ? 1 : 0;
}

CAVIView* CTrackPanel::activeVideo() const
{
    // Only a CAVIView counts as the active video; any other playback view, or none, gives null.
    return m_frame ? dynamic_cast<CAVIView*>(m_frame->activePlaybackView()) : nullptr;
}

VideoTrackingLink* CTrackPanel::activeLink() const
{
    CAVIView* v = activeVideo();
    // Each step can give null, and a null at any step makes the rest null: no video means no link,
    // and no link means no document.
    return v ? dynamic_cast<VideoTrackingLink*>(v->trackingLink()) : nullptr;
}

CAnalysisBasicDoc* CTrackPanel::activeDocument() const
{
    VideoTrackingLink* l = activeLink();
    return l ? l->document() : nullptr;
}

void CTrackPanel::UpdateControls()
{
    // m_updating stops a handler reached during a refresh from running a second, nested refresh.
    if (!windowExists() || m_updating)
        return;
    m_updating = true;
    CAVIView* video = activeVideo();
    VideoTrackingLink* link = activeLink();
    CAnalysisBasicDoc* doc = link ? link->document() : nullptr;
    const bool playing = video && video->isPlaying();
    const bool tracking = doc && doc->IsTracking();
    // link is non-null wherever doc is, because doc comes from the link. Auto mode means analysis
    // is on and the link's mode is 1.
    const bool autoMode = doc && doc->IsAnalysisOn() && link->autoFeatureState().mode == 1;
    QRect zoom;
    const bool hasZoom = video && video->GetZoomRegion(zoom);
    // The page tracks the one auto-tracked feature; in Manual mode the view's menu tracks.
    const bool canTrack = doc && autoMode &&
                          (tracking || doc->CanAutoTrackAtCurrentFrame() || (hasZoom && doc->IsSelectedFeatureAuto()));
    // Neither tracking nor aborting is offered while the video plays.
    const bool trackEnabled = canTrack && !playing;
    for (int id : {int(IDC_TRACK_FORWARD), int(IDC_TRACK_BACKWARD)})
        setEnabledIfChanged(ctl(id), trackEnabled);
    // Relabels only when the tracking state has changed since the last refresh, or when the
    // forward text is empty. Example: once a run starts, both buttons read "Abort Tracking" until
    // it ends.
    if (tracking != m_wasTracking || ctl<QPushButton>(IDC_TRACK_FORWARD)->text().isEmpty()) {
        m_wasTracking = tracking;
        auto* forward = ctl<QPushButton>(IDC_TRACK_FORWARD);
        auto* backward = ctl<QPushButton>(IDC_TRACK_BACKWARD);
        if (tracking) {
            for (QPushButton* b : {forward, backward}) {
                b->setText(QStringLiteral("Abort Tracking"));
                b->setToolTip(QStringLiteral("Abort the Tracking Process"));
            }
        } else {
            forward->setText(QStringLiteral("Track Forward"));
            forward->setToolTip(QStringLiteral("Auto-Track the Current Region"));
            backward->setText(QStringLiteral("Track Backward"));
            backward->setToolTip(QStringLiteral("Auto-Track the Current Region in Reverse"));
        }
    }
    setEnabledIfChanged(ctl(IDC_ZOOM), autoMode && !playing);
    for (int id : {int(IDC_SELECT), int(IDC_CALIBRATE), int(IDC_FEATURE_COUNT), int(IDC_CURRENT_FEATURE),
                   int(IDC_AUTO_FEATURE)})
        setEnabledIfChanged(ctl(id), doc && !playing);
    // The Feature Editor stays usable while playing but never while tracking.
    setEnabledIfChanged(ctl(IDC_FEATURE_EDITOR), doc && !tracking);
    setEnabledIfChanged(ctl(IDC_START_ANALYSIS), video != nullptr && link != nullptr);
    const int count = doc ? doc->GetFeatureCount() : 0;
    for (int k = 0; k < 4; ++k) {
        // Row k is enabled when feature k exists and the video is not playing; in auto mode only
        // rows of auto features are enabled. Example: with count 2, rows 3 and 4 are disabled.
        bool on = doc && !playing && count > k;
        if (on && autoMode)
            on = doc->IsFeatureAuto(k);
        for (int id : {kSwatch[k], kOnBox[k], kLock[k]})
            setEnabledIfChanged(ctl(id), on);
        setEnabledIfChanged(findChild<QLabel*>(QStringLiteral("featureNumber%1").arg(k)), on);
        // For an existing feature, locked and active exclude each other. Rows past the count get
        // neither: an unticked box and the open-lock icon named Active.
        const bool locked = doc && k < count && !doc->IsFeatureActive(k);
        const bool active = doc && k < count && !locked;
        if (auto* box = ctl<QCheckBox>(kOnBox[k]); box && box->isChecked() != active)
            box->setChecked(active);
        if (auto* lock = ctl<QToolButton>(kLock[k])) {
            const QString state = locked ? QStringLiteral("Locked") : QStringLiteral("Active");
            // The accessible name records the state shown, so the icon is repainted only when that
            // state changes.
            if (lock->accessibleName() != state) {
                lock->setAccessibleName(state);
                lock->setIcon(LockIcon(locked));
            }
        }
    }
    // Export and its settings need at least one stored point.
    const bool anyPoint = doc && doc->AnyPoint();
    for (int id : {int(IDC_EXPORT), int(IDC_UNITS), int(IDC_FORMAT), int(IDC_SCALE), int(IDC_AXES)})
        setEnabledIfChanged(ctl(id), anyPoint);
    if (doc) {
        QStringList counts = {"1", "2", "3", "4"};
        // The count box always lists 1 to 4, and the current-feature box lists as many as the
        // count allows, at least one. A selection past the fourth shows as "4": with count 6 and
        // feature 5 selected, item 3 is chosen.
        fillCombo(ctl<QComboBox>(IDC_FEATURE_COUNT), counts, std::clamp(count, 1, 4) - 1);
        fillCombo(ctl<QComboBox>(IDC_CURRENT_FEATURE), counts.mid(0, std::clamp(count, 1, 4)),
                  std::min(doc->GetSelectedFeature(), 3));
        // Item 0 is Manual and items 1 to 4 are features; trackcommands chooses the item from the
        // document and the link's state.
        fillCombo(ctl<QComboBox>(IDC_AUTO_FEATURE), {"Manual", "1", "2", "3", "4"},
                  trackcommands::AutoFeatureItem(*doc, link->autoFeatureState()));
    }
    // The units an export would take now: a video without analysis, or one not calibrated, has
    // only pixels, whatever the video before had chosen.
    QStringList units = {QStringLiteral("Pixels")};
    const bool calibrated = doc && doc->IsCalibrated();
    // Calibrated, the box lists Pixels followed by the five units 0 to 4, and mode m selects item
    // m + 1. Uncalibrated, it falls back to Pixels whatever mode is stored.
    if (calibrated)
        for (int u = 0; u <= 4; ++u)
            units << trackexport::UnitsName(u);
    fillCombo(ctl<QComboBox>(IDC_UNITS), units, calibrated ? doc->GetMeasurementMode() + 1 : 0);
    // The format the option holds now, wherever it was chosen last.
    fillCombo(ctl<QComboBox>(IDC_FORMAT), {QStringLiteral("Text"), QStringLiteral("Excel")}, exportFormatItem());
    QString status;
    // The hint appears only for an auto-tracked selected feature; any other state empties the
    // label.
    if (doc && doc->IsSelectedFeatureAuto())
        status = doc->HasRegionAtCurrentFrame()
                     ? QStringLiteral("Press the 'Track' Button to Auto-Track this Feature")
                     : QStringLiteral("Create and Select a Zoom Region to Register a Trackable Template");
    if (auto* label = ctl<QLabel>(IDC_STATUS); label->text() != status)
        label->setText(status);
    // A video without analysis shows the start button; one with analysis the feature rows.
    const bool layoutWithDoc = doc != nullptr;
    // The start button and the note show only without a document, and the feature rows and their
    // boxes only with one.
    ctl(IDC_START_ANALYSIS)->setVisible(!layoutWithDoc);
    ctl(IDC_NO_ANALYSIS)->setVisible(!layoutWithDoc);
    for (int k = 0; k < 4; ++k)
        for (int id : {kSwatch[k], kOnBox[k], kLock[k]})
            ctl(id)->setVisible(layoutWithDoc);
    for (int id : {int(IDC_FEATURE_COUNT), int(IDC_CURRENT_FEATURE), int(IDC_AUTO_FEATURE), int(IDC_FEATURE_EDITOR)})
        ctl(id)->setVisible(layoutWithDoc);
    // Swatches are repainted on every refresh, because the selection and the mode both change
    // their look.
    paintSwatches();
    m_updating = false;
}

void CTrackPanel::paintSwatches()
{
    // link is non-null wherever doc is, so the mode check below needs no null test.
    CAnalysisBasicDoc* doc = activeDocument();
    VideoTrackingLink* link = activeLink();
    for (int k = 0; k < 4; ++k) {
        auto* swatch = ctl<QToolButton>(kSwatch[k]);
        if (!swatch)
            continue;
        CFeatureDef def;
        // No document, a row past the count, or a definition that cannot be read leaves the swatch
        // blank.
        if (!doc || k >= doc->GetFeatureCount() || !doc->GetFeatureDef(k, def)) {
            swatch->setIcon(QIcon());
            continue;
        }
        const bool selected = doc->GetSelectedFeature() == k;
        QPixmap p(24, 16);
        // In auto mode an unselected swatch is light grey against the mid grey of the selected
        // one; the red border also marks the selected one.
        p.fill(link->autoFeatureState().mode == 1 && !selected ? QColor(0xC0, 0xC0, 0xC0) : QColor(0x80, 0x80, 0x80));
        QPainter painter(&p);
        painter.setPen(selected ? QColor(Qt::red) : QColor(0x80, 0x80, 0x80));
        painter.drawRect(0, 0, 23, 15);
        // The half size is capped at 6, so the marker fits the 24x16 picture centred at (12, 8).
        markers::DrawMarkerShape(painter, QPoint(12, 8), QColor(def.red(), def.green(), def.blue()), def.shape,
                                 std::min(def.halfSize, 6), def.penWidth);
        painter.end();
        swatch->setIcon(QIcon(p));
        swatch->setIconSize(p.size());
    }
}

void CTrackPanel::OnTrack(int direction)
{
    CAnalysisBasicDoc* doc = activeDocument();
    CAVIView* video = activeVideo();
    if (!doc || !video)
        return;
    // Every track button is also the abort button.
    if (doc->IsTracking()) {
        // A second press during a run aborts it instead of starting another.
        doc->AbortAutoTracking();
        return;
    }
    // Start frames are reset before the lock check and before any track command reads them.
    doc->ResetStartFrames();
    // The lock first: neither of the menu's choices may track over a locked feature's points.
    if (doc->RefusesLockedTracking())
        return;
    QRect zoom;
    // "New region" means a region is drawn in the video and the selected feature is auto-tracked.
    const bool newRegion = video->GetZoomRegion(zoom) && doc->IsSelectedFeatureAuto();
    const bool canTrack = doc->CanAutoTrackAtCurrentFrame();
    auto* pressed = ctl<QWidget>(direction > 0 ? IDC_TRACK_FORWARD : IDC_TRACK_BACKWARD);
    // Both an existing region to track and a newly drawn one: the user picks between them. Exactly
    // one: it runs at once. Neither: nothing happens.
    if (canTrack && newRegion) {
        // Which of the menu's commands to run when the feature has a region and a new one is drawn.
        QMenu menu;
        menu.addAction(QStringLiteral("Track Using Existing Region"))->setData(int(ID_TRACK_EXISTING));
        menu.addAction(QStringLiteral("Select New Region and Track"))->setData(int(ID_SELECT_AND_TRACK));
        // The menu opens below the pressed button's bottom-left corner; dismissing it runs
        // nothing.
        if (QAction* chosen = menu.exec(pressed->mapToGlobal(QPoint(0, pressed->height()))))
            trackCommand(chosen->data().toInt(), direction);
        return;
    }
    if (canTrack)
        trackCommand(ID_TRACK_EXISTING, direction);
    else if (newRegion)
        trackCommand(ID_SELECT_AND_TRACK, direction);
}

void CTrackPanel::trackCommand(int command, int direction)
{
    CAnalysisBasicDoc* doc = activeDocument();
    CAVIView* video = activeVideo();
    if (!doc || !video)
        return;
    // Select-and-track takes the drawn region as the feature's region first, and redraws so the
    // new region shows before tracking starts.
    if (command == ID_SELECT_AND_TRACK) {
        // A refused selection (No to the lock's question, no region to take) tracks nothing.
        if (!doc->SelectFeatureAt())
            return;
        video->RedrawFrame();
    }
    // A negative direction tracks backward.
    doc->TrackSelectedFeature(direction < 0);
    UpdateControls();
}

void CTrackPanel::onSelect()
{
    CAVIView* video = activeVideo();
    CAnalysisBasicDoc* doc = activeDocument();
    if (!video || !doc)
        return;
    // When the reticle is off, the first press only turns it on; a later press selects at it.
    if (!video->IsReticleOn()) {
        video->EnableReticle(true);
        return;
    }
    // A pick happens only while analysis is on, but the frame is redrawn either way.
    if (doc->IsAnalysisOn())
        doc->SelectFeatureAt();
    video->RedrawFrame();
}

void CTrackPanel::onFeatureCount(int index)
{
    CAnalysisBasicDoc* doc = activeDocument();
    if (!doc || index < 0)
        return;
    // The combo's items are "1" to "4", so item index i means i + 1 features.
    const int count = index + 1;
    // A track run writes into the sets the change would rebuild.
    if (doc->IsTracking()) {
        fw::prompt().message(QStringLiteral("You must first cancel Auto-Tracking to change options."));
        // The refresh puts the box back to the document's real count.
        UpdateControls();
        return;
    }
    // The features past the new count go with their points; the box shows at most four of them.
    bool dropsPoints = false;
    // Checks each feature from the new count upward and stops at the first one that has a point,
    // searching back from the frame count. Example: going from 4 to 2 checks features 2 and 3.
    for (int f = count; f < doc->GetFeatureCount() && !dropsPoints; ++f) {
        CFeaturePoint p;
        int at = -1;
        dropsPoints = doc->FindPreviousPoint(doc->Points().GetFrameCount(), f, p, at);
    }
    if (dropsPoints
        && !fw::prompt().askYesNo(
            QStringLiteral("Reducing the number of features to %1 will erase the points of the features after it. "
                           "Continue?")
                .arg(count),
            QStringLiteral("Warning"))) {
        UpdateControls();
        return;
    }
    // The count is set before the feature sets are rebuilt for it.
    doc->SetFeatureCount(count);
    doc->RebuildFeatureSets(count);
    // Points went: the tracking is no longer what was saved.
    if (dropsPoints)
        doc->setModifiedFlag(true);
    UpdateControls();
}

void CTrackPanel::onCurrentFeature(int feature)
{
    // The index comes from the combo or a swatch click and must name an existing feature.
    if (CAnalysisBasicDoc* doc = activeDocument(); doc && feature >= 0 && feature < doc->GetFeatureCount()) {
        doc->SetSelectedFeature(feature, true);
        if (CAVIView* v = activeVideo())
            v->RedrawFrame();
        UpdateControls();
    }
}

void CTrackPanel::toggleActive(int feature)
{
    // Called from a row's box or lock button; a row past the feature count does nothing.
    if (CAnalysisBasicDoc* doc = activeDocument(); doc && feature < doc->GetFeatureCount()) {
        doc->SetFeatureActive(feature, !doc->IsFeatureActive(feature));
        if (CAVIView* v = activeVideo())
            v->RedrawFrame();
        UpdateControls();
    }
}

void CTrackPanel::onAutoFeature(int item)
{
    VideoTrackingLink* link = activeLink();
    if (link && link->document()) {
        // The item (0 for Manual, 1 to 4 for a feature) goes straight to the link, and only when a
        // document exists.
        link->setUnits(item);
        UpdateControls();
    }
}
