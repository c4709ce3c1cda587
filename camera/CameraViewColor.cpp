// The camera window's "Camera Color Adjustment" dialog: the recorder does what it asks of the
// camera; the window chooses the grey-balance region.
#include "camera/CameraColourOwner.h"
#include "camera/CameraView.h"

#include "video/CameraColorAdjustDlg.h"

// Forgets any region drawn so far, with its drag and the display's rectangle; selecting only sets
// whether the next drag picks a region, so each region choice starts from nothing.
void CCameraView::ResetZoomRegion(bool selecting)
{
    m_selectionMode = selecting;
    m_selection = QRect();
    m_selectionDragging = false;
    display().SetSelectionRect(0, 0, 0, 0);
}

// Null until OnColorAdjustDialog first builds the dialog.
CCameraColorAdjustDlg* CCameraView::colorAdjustDialog() const { return m_colorAdjust.data(); }

void CCameraView::HideColorAdjust()
{
    // Only hides: the dialog stays built and the next OnColorAdjustDialog reopens the same one.
    if (m_colorAdjust)
        m_colorAdjust->hide();
}

// A monochrome camera has nothing to adjust; its commands are greyed.
void CCameraView::OnColorAdjustDialog()
{
    // Without a recorder, or one without colour operations, the command does nothing.
    if (!m_recorder || !m_recorder->colourOperations())
        return;
    // Built once; later calls reopen it. The colour owner is also made only once, and the dialog
    // works on the view's recorder through it.
    if (!m_colorAdjust) {
        if (!m_colourOwner)
            m_colourOwner = std::make_unique<CCameraColourOwner>(*this);
        m_colorAdjust = new CCameraColorAdjustDlg(*m_colourOwner, this, [this] {
            return QStringLiteral("%1 [Camera] - Color Adjustment").arg(cfg().label);
        }, this);
        // Asks the recorder every time it is read, and answers false without one.
        m_colorAdjust->colourInCamera = [this] { return m_recorder && m_recorder->IsColorProcessedInCamera(); };
        // Only camera type 2 gets a setter; for any other type setColourInCamera is left unset.
        if (cfg().cameraType == 2)
            m_colorAdjust->setColourInCamera = [this](bool on) {
                if (m_recorder)
                    m_recorder->SetColorProcessedInCamera(on);
            };
    }
    m_colorAdjust->open();
}

// ---- CCameraColourOwner ----

// Once the window left its chain, there is no camera: nothing is done and nothing is shown.
CCameraRecorder* CCameraColourOwner::recorder() const { return m_view.recorder(); }

// False when there is no recorder.
bool CCameraColourOwner::GetColorDisplay() const { return recorder() && recorder()->GetDepthMode(); }

void CCameraColourOwner::SetColorDisplay(bool on)
{
    if (recorder())
        recorder()->SetDepthMode(on);
}

// -1 stands for no recorder; otherwise the recorder's answer is passed on.
int CCameraColourOwner::GetDepthFormat() const { return recorder() ? recorder()->IsColorDepthMode() : -1; }

void CCameraColourOwner::SetDepthFormat(int code)
{
    if (recorder())
        recorder()->ToggleColorDepthMode(code);
}

bool CCameraColourOwner::GetFiltering() const { return recorder() && recorder()->GetFilteringState() != 0; }

// A zeroed matrix comes back unchanged without a recorder; which != 0 becomes the recorder's flag,
// and colorPresets asks with 1.
colorlib::Matrix CCameraColourOwner::GetMatrix(int which) const
{
    colorlib::Matrix m{};
    if (recorder())
        recorder()->GetColorCoefficients(m[0].data(), m[1].data(), m[2].data(), which != 0);
    return m;
}

void CCameraColourOwner::SetMatrix(const colorlib::Matrix& m)
{
    if (recorder())
        recorder()->SetColorCoefficients(m[0].data(), m[1].data(), m[2].data());
}

void CCameraColourOwner::ScaleMatrix(float p0, float p1, float p2, colorlib::Matrix& rows)
{
    if (recorder())
        recorder()->ScaleColorChannels(p0, p1, p2, rows[0].data(), rows[1].data(), rows[2].data());
}

void CCameraColourOwner::SetWhiteBalance(int red, int green, int blue)
{
    if (recorder())
        recorder()->ApplyManualGrayBalance(red, green, blue);
}

// The right and bottom edges passed on are left plus width and top plus height: a region at (10,
// 20) of 30 by 40 goes to the recorder as 10, 20, 40, 60.
int CCameraColourOwner::WhiteBalanceRegion(const QRect& region, int means[3])
{
    const QRect r = region.normalized();
    // A region the camera could not measure counts as none chosen.
    if (!recorder() || recorder()->WhiteBalanceRegion(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(),
                                                      &means[0], &means[1], &means[2]) != kCameraOk)
        return colorlib::kRegionOutside;
    // Zero means the camera measured the region and means holds its three channel averages.
    return 0;
}

void CCameraColourOwner::SetRegionSelectMode(bool on) { m_view.ResetZoomRegion(on); }

QRect CCameraColourOwner::selectedRegion() const { return m_view.selectionRect(); }

std::vector<ColorAdjustOwner::Preset> CCameraColourOwner::colorPresets() const
{
    // A single preset: the matrix read with which = 1.
    return {{QStringLiteral("Factory Preset"), GetMatrix(1)}};
}

QString CCameraColourOwner::videoPath() const { return m_view.settings().label; }
