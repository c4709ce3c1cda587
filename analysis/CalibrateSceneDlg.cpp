/*
 * Builds the Calibrate Scene dialog and moves values between its fields and the calibration of the
 * view's SheetAnalysis. RefreshFromAnalysis fills the fields from the analysis. The calibrate
 * buttons have the analysis compute the origin, scale or tilt, show the result, and save that part
 * of the view's retained calibration to settings. OK writes the frame rate, distance and units
 * back and rewrites the sheet header. Without an analysis no handler changes the calibration.
 */
#include "analysis/CalibrateSceneDlg.h"

#include "analysis/AnalysisView.h"
#include "analysis/VideoSheet.h"

#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "video/AVIView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr double kDegreesPerRadian = 57.29579143313326;
}

CCalibrateSceneDlg::CCalibrateSceneDlg(CAnalysisView* view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setWindowTitle(QStringLiteral("Calibrate Scene"));
    auto* grid = new QGridLayout(this);
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Each button gets an object name and runs the given handler when clicked.
    const auto button = [this](const char* text, const char* name, auto slot) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_distance = edit("distance");
    m_units = new QComboBox(this);
    m_units->setObjectName(QStringLiteral("units"));
    m_units->addItems({"feet", "inches", "meters", "millimeters", "centimeters"});
    m_scale = edit("scale");
    m_unitName = new QLabel(this);
    m_tilt = edit("tilt");
    m_originX = edit("originX");
    m_originY = edit("originY");
    m_rate = edit("frameRate");
    // Each row ends with row++ on its last widget, and the grid has three columns.
    int row = 0;
    grid->addWidget(button("Set Point #1", "setPoint1", [this] { OnSetPoint(1); }), row, 0);
    grid->addWidget(button("Set Point #2", "setPoint2", [this] { OnSetPoint(2); }), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Distance:"), this), row, 0);
    grid->addWidget(m_distance, row, 1);
    grid->addWidget(m_units, row++, 2);
    grid->addWidget(button("Calibrate Scale Factor", "calibrateScale", [this] { OnCalibrateScale(); }), row, 0);
    grid->addWidget(m_scale, row, 1);
    grid->addWidget(m_unitName, row++, 2);
    grid->addWidget(button("CalibrateTilt", "calibrateTilt", [this] { OnCalibrateTilt(); }), row, 0);
    grid->addWidget(m_tilt, row++, 1);
    grid->addWidget(button("Calibrate Origin", "calibrateOrigin", [this] { OnCalibrateOrigin(); }), row, 0);
    grid->addWidget(m_originX, row, 1);
    grid->addWidget(m_originY, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Frame Rate:"), this), row, 0);
    grid->addWidget(m_rate, row++, 1);
    auto* retain = new QCheckBox(QStringLiteral("Retain calibration for future sessions"), this);
    retain->setChecked(true);
    grid->addWidget(retain, row++, 0, 1, 3);
    grid->addWidget(button("OK", "ok", [this] { OnOK(); }), row, 2);
}

QString CCalibrateSceneDlg::scaleText() const { return m_scale->text(); }
QString CCalibrateSceneDlg::tiltText() const { return m_tilt->text(); }

void CCalibrateSceneDlg::RefreshFromAnalysis()
{
    SheetAnalysis* a = m_view->analysis();
    if (!a)
        return;
    const SheetCalibration& cal = a->data().calibration();
    m_originX->setText(QString::number(cal.origin.x()));
    m_originY->setText(QString::number(cal.origin.y()));
    m_rate->setText(QString::number(a->frameRate));
    m_scale->setText(QString::asprintf("%8.4f", cal.scale));
    // Tilt is held in radians and shown in degrees, so an alpha of 0.1 shows as 5.7296.
    m_tilt->setText(QString::asprintf("%8.4f", cal.alpha * kDegreesPerRadian));
    m_distance->setText(QString::asprintf("%8.4f", double(cal.distance)));
    // The index is clamped to the five unit entries, so a stored value outside 0..4 shows as feet
    // or centimeters.
    m_units->setCurrentIndex(std::clamp(cal.units, 0, 4));
}

void CCalibrateSceneDlg::readFields()
{
    if (SheetAnalysis* a = m_view->analysis()) {
        SheetCalibration& cal = a->data().calibration();
        // Text that is not a number gives a distance of 0. The units also go into the retained
        // calibration.
        cal.distance = float(m_distance->text().trimmed().toDouble());
        cal.units = m_units->currentIndex();
        m_view->retained().units = cal.units;
    }
}

void CCalibrateSceneDlg::OnSetPoint(int which)
{
    SheetAnalysis* a = m_view->analysis();
    if (!a || !m_view->videoSheet())
        return;
    // A pick that gives no point stores (0, 0).
    const QPoint p = m_view->videoSheet()->pick().value_or(QPoint());
    (which == 1 ? a->data().calibration().first : a->data().calibration().second) = p;
    // The point shows over the video at once.
    m_view->videoSheet()->view()->RedrawFrame();
}

SheetAnalysis* CCalibrateSceneDlg::analysisToCalibrate() const
{
    SheetAnalysis* a = m_view->analysis();
    if (!a)
        return nullptr;
    // The picks are the video's: another kind of window on top would calibrate from a stale pick.
    const auto* main = m_view->frameLink() ? qobject_cast<fw::MainFrame*>(m_view->frameLink()->frameWindow()) : nullptr;
    const fw::View* active = main ? main->activeView() : nullptr;
    if (active && !dynamic_cast<const CAVIView*>(active)) {
        fw::prompt().message(QStringLiteral("Please make the video window the top level window."));
        return nullptr;
    }
    return a;
}

void CCalibrateSceneDlg::OnCalibrateOrigin()
{
    SheetAnalysis* a = analysisToCalibrate();
    // A failed SetOrigin leaves the fields and the settings unchanged.
    if (!a || !a->SetOrigin())
        return;
    m_originX->setText(QString::number(a->data().calibration().origin.x()));
    m_originY->setText(QString::number(a->data().calibration().origin.y()));
    fw::Settings s = fw::Settings::tavro();
    m_view->retained().saveOrigin(s);
}

void CCalibrateSceneDlg::OnCalibrateScale()
{
    SheetAnalysis* a = analysisToCalibrate();
    if (!a)
        return;
    // The fields are read first, so CalibrateScale uses the distance and units just typed.
    readFields();
    if (!a->CalibrateScale())
        return;
    m_scale->setText(QString::asprintf("%6.2f", a->data().calibration().scale));
    m_unitName->setText(SheetAnalysis::UnitName(a->data().calibration().units));
    // The video window the scale was measured in is the size the next video opens at.
    if (CAVIView* video = m_view->video(); video && m_view->frameLink())
        m_view->frameLink()->storePlayerWindowSize(video->viewClientSize());
    fw::Settings s = fw::Settings::tavro();
    m_view->retained().saveScale(s);
}

void CCalibrateSceneDlg::OnCalibrateTilt()
{
    SheetAnalysis* a = analysisToCalibrate();
    if (!a || !a->CalibrateTilt())
        return;
    m_tilt->setText(QString::asprintf("%6.2f", a->data().calibration().alpha * kDegreesPerRadian));
    fw::Settings s = fw::Settings::tavro();
    m_view->retained().saveTilt(s);
}

void CCalibrateSceneDlg::OnOK()
{
    if (SheetAnalysis* a = m_view->analysis()) {
        a->calibrationMode = false;
        // toInt accepts only whole numbers, so "29.97" gives a frame rate of 0.
        a->frameRate = m_rate->text().trimmed().toInt();
        readFields();
        a->WriteSheetHeader();
    }
    // The dialog is hidden, not destroyed, so the view keeps the same dialog and its fields.
    hide();
}
