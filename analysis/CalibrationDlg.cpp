/*
 * Builds the modeless calibration dialog and sends every button, by its control id, through
 * OnCommand to edits of the working record m_record. Point and preset buttons take the video's
 * reticle position or the frame's corners, while calibrateScale and calibrateCoordinates derive
 * the scale and the tilt and post kCalibrationSet to the target. The point, preset and corner
 * buttons do nothing until setVideo has attached a video, and the fields show the record only
 * after setRecord or a load. The record also goes to and from the settings and .ccc files through
 * calibrationfile.
 */
#include "analysis/CalibrationDlg.h"

#include "analysis/CalibrationFile.h"
#include "analysis/TrackedVideo.h"
#include "analysis/TrackingMessages.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/PostedMessage.h"
#include "platform/text/Cp1252.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "core/PathHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {
constexpr double kDegreesPerRadian = 57.29579143313326;
// Pixels between the origin and the point set on the positive X axis by every preset. Only its
// sign matters to the tilt: atan2(0, 200) gives 0 and atan2(0, -200) gives pi.
constexpr int kAxisLength = 200;
const char* const kFilter = "Calibration Files (*.ccc)";
}

CCalibrationDlg::CCalibrationDlg(QObject* target, FileChooser chooseFile, QWidget* parent)
    : QDialog(parent), m_chooseFile(std::move(chooseFile)), m_target(target)
{
    setWindowTitle(QStringLiteral("Calibration"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    // Each button is named through fw::ctrlName from its control id and passes its click to
    // OnCommand with that id. Auto-default is off, so no button becomes the default that Enter in
    // the dimension field would press.
    const auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(fw::ctrlName(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        return b;
    };
    const auto edit = [this](int id) {
        auto* e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(fw::ctrlName(id));
        return e;
    };
    // Only the dimension is typed in. Scale and tilt are read-only because they are always results
    // of calibrateScale and calibrateCoordinates.
    m_dimension = edit(IDC_DIMENSION);
    m_scale = edit(IDC_SCALE);
    m_scale->setReadOnly(true);
    m_tilt = edit(IDC_TILT);
    m_tilt->setReadOnly(true);
    m_units = new QComboBox(this);
    m_units->setObjectName(fw::ctrlName(IDC_UNITS));
    m_units->addItems({"Feet", "Inches", "Meters", "Millimeters", "Centimeters"});
    // A scale is always in one of the units: the box shows the one Calibrate would take.
    m_units->setCurrentIndex(0);

    // The row++ on the last widget of a row moves the next widgets down one grid row.
    int row = 0;
    grid->addWidget(button(IDC_SET_POINT1, QStringLiteral("Set Point #1")), row, 0);
    grid->addWidget(button(IDC_SET_POINT2, QStringLiteral("Set Point #2")), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Dimension:"), this), row, 0);
    grid->addWidget(m_dimension, row, 1);
    grid->addWidget(m_units, row++, 2);
    grid->addWidget(button(IDC_CALIBRATE_SCALE, QStringLiteral("Calibrate Scale")), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Scale:"), this), row, 1);
    grid->addWidget(m_scale, row++, 2);
    grid->addWidget(button(IDC_MOVE_ORIGIN, QStringLiteral("Move Origin")), row, 0);
    grid->addWidget(button(IDC_X_DIRECTION, QStringLiteral("X Direction")), row, 1);
    grid->addWidget(button(IDC_MOVE_COORDINATES, QStringLiteral("Move Coordinate System")), row++, 2);
    // The reticle presets: origin at the reticle, X along the row, Y up or down.
    grid->addWidget(button(IDC_RETICLE_RIGHT_UP, QStringLiteral("X Right, Y Up")), row, 0);
    grid->addWidget(button(IDC_RETICLE_LEFT_DOWN, QStringLiteral("X Left, Y Down")), row, 1);
    grid->addWidget(button(IDC_RETICLE_RIGHT_DOWN, QStringLiteral("X Right, Y Down")), row, 2);
    grid->addWidget(button(IDC_RETICLE_LEFT_UP, QStringLiteral("X Left, Y Up")), row++, 3);
    // "Free Set": the origin in a corner of the frame, Y into the picture.
    grid->addWidget(button(IDC_RESET, QStringLiteral("Reset")), row, 0);
    grid->addWidget(button(IDC_TOP_RIGHT, QStringLiteral("Top Right")), row, 1);
    grid->addWidget(button(IDC_BOTTOM_LEFT, QStringLiteral("Bottom Left")), row, 2);
    grid->addWidget(button(IDC_BOTTOM_RIGHT, QStringLiteral("Bottom Right")), row++, 3);
    grid->addWidget(button(IDC_CALIBRATE_COORDINATES, QStringLiteral("Calibrate Coordinate System")), row, 0, 1, 2);
    grid->addWidget(button(IDC_FLIP_Y, QStringLiteral("Flip Y")), row, 2);
    // The tilt label and field sit one row below the Calibrate and Flip buttons, so the row count
    // then jumps by two.
    grid->addWidget(new QLabel(QStringLiteral("Tilt Angle:"), this), row + 1, 0);
    grid->addWidget(m_tilt, row + 1, 1);
    row += 2;
    grid->addWidget(button(IDC_SET_DEFAULT, QStringLiteral("Set As Default")), row, 0);
    grid->addWidget(button(IDC_LOAD_DEFAULT, QStringLiteral("Load Default")), row, 1);
    grid->addWidget(button(IDC_SAVE, QStringLiteral("Save")), row, 2);
    grid->addWidget(button(IDC_LOAD, QStringLiteral("Load")), row++, 3);
    grid->addWidget(button(IDC_APPLY, QStringLiteral("Apply")), row, 2);
    grid->addWidget(button(IDC_CLOSE, QStringLiteral("Close")), row, 3);
}

void CCalibrationDlg::setRecord(const CCalibrationRecord& record)
{
    // Replaces the whole working copy and refreshes the fields. The video is not redrawn here.
    m_record = record;
    showRecord();
}

void CCalibrationDlg::setVideo(TrackedVideo* video)
{
    // A null video is ignored and any video attached earlier stays attached.
    if (!video)
        return;
    m_video = video;
    m_video->redraw();
}

void CCalibrationDlg::showRecord()
{
    m_dimension->setText(QString::number(double(m_record.distance)));
    m_scale->setText(QString::number(m_record.scale));
    // A units index outside the combo's range falls back to 0 (Feet), so a damaged record still
    // shows a valid unit.
    m_units->setCurrentIndex(m_record.units >= 0 && m_record.units < m_units->count() ? m_record.units : 0);
    // alpha is kept in radians and shown in degrees, so 0.5 rad shows as about 28.65.
    m_tilt->setText(QString::number(m_record.alpha * kDegreesPerRadian));
}

std::optional<QPoint> CCalibrationDlg::reticle() const
{
    // There is no position without a video, or when the video itself gives none.
    return m_video ? m_video->reticlePosition() : std::nullopt;
}

void CCalibrationDlg::redraw()
{
    if (m_video)
        m_video->redraw();
}

void CCalibrationDlg::post(int kind)
{
    // m_target is a QPointer, so a target that has been destroyed reads as null and nothing is
    // posted.
    if (m_target)
        fw::postMessage(m_target, trackmsg::kCalibrationSet, kind, 0);
}

bool CCalibrationDlg::calibrateScale()
{
    // Works out the scale as pixels per unit: the pixel distance between the two picked points,
    // divided by the typed dimension. With points (100,100) and (400,500), dx is 300 and dy is
    // 400, so the distance is 500 pixels. With a dimension of 2 the scale is 250.
    bool ok = false;
    const double dimension = m_dimension->text().trimmed().toDouble(&ok);
    // A length of zero or less would make any scale; two equal points a scale of 0.
    if (!ok || dimension <= 0) {
        fw::prompt().message(QStringLiteral("Invalid Distance."), QStringLiteral("Data Error"));
        return false;
    }
    const int dx = m_record.secondPoint.x - m_record.firstPoint.x;
    const int dy = m_record.secondPoint.y - m_record.firstPoint.y;
    if (dx == 0 && dy == 0) {
        fw::prompt().message(QStringLiteral("Please select first and second points."), QStringLiteral("Error"));
        return false;
    }
    // currentIndex is -1 when the box has no selection, so the units are clamped to 0.
    m_record.units = std::max(m_units->currentIndex(), 0);
    m_record.distance = float(dimension);
    // The squares are formed in double, so large pixel offsets cannot overflow int.
    m_record.scale = std::sqrt(double(dx) * dx + double(dy) * dy) / dimension;
    m_scale->setText(QString::number(m_record.scale));
    // Kind 2 tells the target that the scale changed.
    post(2);
    return true;
}

void CCalibrationDlg::calibrateCoordinates()
{
    // Image y grows downward, so the y difference is taken as origin minus point, and an X axis
    // pointing up and to the right gives a positive angle. With origin (100,200) and positiveX
    // (300,0), atan2(200, 200) is about 0.785 rad, which shows as 45 degrees.
    m_record.alpha = std::atan2(double(m_record.origin.y - m_record.positiveX.y),
                                double(m_record.positiveX.x - m_record.origin.x));
    m_tilt->setText(QString::number(m_record.alpha * kDegreesPerRadian));
    // Kind 1 tells the target that the coordinate system changed.
    post(1);
}

void CCalibrationDlg::preset(QPoint origin, int dx, int nature)
{
    m_record.origin.x = origin.x();
    m_record.origin.y = origin.y();
    m_record.positiveX.x = origin.x() + dx;
    m_record.positiveX.y = origin.y();
    m_record.coordNature = nature;
}

void CCalibrationDlg::OnCommand(int id)
{
    // Reticle commands return without a redraw when no video is attached. When there is a video
    // but no reticle position, the record stays the same but the video is still redrawn.
    switch (id) {
    case IDC_SET_POINT1:
    case IDC_SET_POINT2:
    case IDC_MOVE_ORIGIN:
    case IDC_X_DIRECTION:
    case IDC_MOVE_COORDINATES:
    case IDC_RETICLE_RIGHT_UP:
    case IDC_RETICLE_LEFT_DOWN:
    case IDC_RETICLE_RIGHT_DOWN:
    case IDC_RETICLE_LEFT_UP: {
        if (!m_video)
            return;
        if (const std::optional<QPoint> r = reticle()) {
            const CFeaturePoint p{r->x(), r->y(), 0};
            switch (id) {
            case IDC_SET_POINT1: m_record.firstPoint = p; break;
            case IDC_SET_POINT2: m_record.secondPoint = p; break;
            case IDC_MOVE_ORIGIN: m_record.origin = p; break;
            case IDC_X_DIRECTION: m_record.positiveX = p; break;
            case IDC_MOVE_COORDINATES:
                // Shifts the X-axis point by the same offset as the origin, so the axis keeps its
                // direction and the tilt stays valid. With origin (100,100), positiveX (300,100)
                // and the reticle at (150,120), positiveX becomes (350,120).
                m_record.positiveX.x += p.x - m_record.origin.x;
                m_record.positiveX.y += p.y - m_record.origin.y;
                m_record.origin = p;
                break;
            case IDC_RETICLE_RIGHT_UP: preset(*r, kAxisLength, 1); break;
            case IDC_RETICLE_LEFT_DOWN: preset(*r, -kAxisLength, 0); break;
            case IDC_RETICLE_RIGHT_DOWN: preset(*r, kAxisLength, 0); break;
            case IDC_RETICLE_LEFT_UP: preset(*r, -kAxisLength, 1); break;
            }
        }
        redraw();
        return;
    }
    case IDC_RESET:
    case IDC_TOP_RIGHT:
    case IDC_BOTTOM_LEFT:
    case IDC_BOTTOM_RIGHT: {
        if (!m_video)
            return;
        // The last pixel's index, not the size: a frame 640 wide gives a right edge of 639.
        const int right = m_video->imageWidth() - 1, bottom = m_video->imageHeight() - 1;
        switch (id) {
        case IDC_RESET: preset({0, 0}, kAxisLength, 0); break;
        case IDC_TOP_RIGHT: preset({right, 0}, -kAxisLength, 1); break;
        case IDC_BOTTOM_LEFT: preset({0, bottom}, kAxisLength, 1); break;
        case IDC_BOTTOM_RIGHT: preset({right, bottom}, -kAxisLength, 0); break;
        }
        redraw();
        return;
    }
    case IDC_CALIBRATE_SCALE: calibrateScale(); return;
    case IDC_CALIBRATE_COORDINATES: calibrateCoordinates(); return;
    case IDC_APPLY:
        // Nothing half-applied: a refused scale leaves the coordinate system as well.
        if (calibrateScale())
            calibrateCoordinates();
        return;
    case IDC_FLIP_Y:
        // Any nonzero value becomes 0 and 0 becomes 1. Nothing is posted here, only redrawn.
        m_record.coordNature = m_record.coordNature == 0 ? 1 : 0;
        redraw();
        return;
    case IDC_SET_DEFAULT: {
        fw::Settings settings = fw::Settings::tavro();
        // Writes every field of the working record, as it stands, as the default, even if scale
        // and tilt were never calibrated.
        calibrationfile::WriteDefault(settings, m_record);
        return;
    }
    case IDC_LOAD_DEFAULT: {
        const fw::Settings settings = fw::Settings::tavro();
        // Keys missing from the settings leave those fields of the record as they were.
        calibrationfile::ReadDefault(settings, m_record);
        showRecord();
        redraw();
        return;
    }
    case IDC_SAVE: saveFile(); return;
    case IDC_LOAD: loadFile(); return;
    case IDC_CLOSE:
        // Passes the "show information" switch with the close. reject() also lands here, so Escape
        // and the title bar close the dialog the same way.
        if (m_target)
            fw::postMessage(m_target, trackmsg::kCalibrationApplied, m_showInfo ? 1 : 0, 0);
        hide();
        return;
    default: return;
    }
}

QString CCalibrationDlg::defaultFilePath() const
{
    const QString video = m_video ? m_video->filePath() : QString();
    // Without a video, or a video with no path, the start path is the default file name in the
    // application's directory.
    if (video.isEmpty())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(calibrationfile::kDefaultName);
    // Beside the video it calibrates, under its name.
    return ChangeFileExtension(video, QLatin1String(calibrationfile::kExtension));
}

void CCalibrationDlg::saveFile()
{
    FileRequest r;
    r.save = true;
    r.title = QStringLiteral("Select Destination for Calibration File");
    r.defaultSuffix = QLatin1String(calibrationfile::kExtension);
    r.filter = QLatin1String(kFilter);
    r.startPath = defaultFilePath();
    r.overwritePrompt = true;
    // An empty path means the chooser was cancelled, and nothing is written.
    const QString path = m_chooseFile(r);
    if (path.isEmpty())
        return;
    // Text lost in the CP-1252 conversion while saving is reported only after the file has been
    // written.
    const cp1252::LossRecorder lost;
    if (!calibrationfile::Save(path, m_record))
        fw::prompt().show(QStringLiteral("Could not create calibration file"), QStringLiteral("Write Error"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
    else
        fw::sayTextLoss(lost, path);
}

void CCalibrationDlg::loadFile()
{
    FileRequest r;
    r.title = QStringLiteral("Select Calibration File");
    r.defaultSuffix = QLatin1String(calibrationfile::kExtension);
    r.filter = QLatin1String(kFilter);
    r.startPath = defaultFilePath();
    const QString path = m_chooseFile(r);
    if (path.isEmpty())
        return;
    // Another kind of file, or one gone: said, and the record stays as it was.
    if (!calibrationfile::Load(path, m_record)) {
        fw::prompt().warn(
            QStringLiteral("%1 holds no calibration that can be read.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Fields and video are refreshed after a load, but nothing is posted until a calibration or
    // Close.
    showRecord();
    redraw();
}
