/*
 * Runs four modal camera dialogs: label, orientation, depth and gain, and a combined
 * additional-settings page. Each one reads the camera and its CameraDialogHost when built and
 * keeps the opening values so Cancel can write them back. The orientation and depth/gain dialogs
 * apply each change at once, and the label dialog writes on OK. The additional-settings dialog
 * writes everything in Apply, which OK also runs. Shared helpers fill the rotation, gain and depth
 * lists and disable a list whose value could not be read. The depth, colour and gain restores skip
 * disabled lists, so an unread value is never sent.
 */
#include "camera/dialogs/CameraSettingsDlgs.h"

#include "camera/CameraAbstract.h"
#include "camera/dialogs/CameraDialogHost.h"
#include "video/ColorSelectionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The index in this list is the rotation word, 0 to 3, as passed to and from the host.
const char* const kRotations[4] = {"No Rotation", "Rotate +90 deg", "Rotate +180 deg", "Rotate +270 deg"};

// Connecting to QDialog::accept and reject still reaches each dialog's override through the
// virtual call, so OK and Cancel run the apply and restore code below.
QDialogButtonBox* okCancel(QDialog* dlg)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

QComboBox* rotationList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    for (const char* text : kRotations)
        list->addItem(QString::fromLatin1(text));
    return list;
}

// The camera's orientation into the three controls, enabled when it could be read.
void showOrientation(CCameraAbstract& camera, QCheckBox* flipH, QCheckBox* flipV, QComboBox* rotation)
{
    int h = 0, v = 0, r = 0;
    // A failed read still fills the controls with zeros but leaves them disabled. The rotation
    // word is clamped into the four list entries.
    const bool read = camera.GetOrientation(&h, &v, &r) == 0;
    flipH->setChecked(h != 0);
    flipV->setChecked(v != 0);
    rotation->setCurrentIndex(std::clamp(r, 0, 3));
    for (QWidget* w : {static_cast<QWidget*>(flipH), static_cast<QWidget*>(flipV), static_cast<QWidget*>(rotation)})
        w->setEnabled(read);
}

// The gain list, enabled when the current gain could be read.
void fillGain(QComboBox* list, CCameraAbstract& camera, bool suffixes, double* current)
{
    QString text;
    // The list text is requested only after the current gain was read. On a failed read the
    // entries come from empty text and nothing is selected. *current then holds whatever GetGain
    // left, and callers reuse it only while the list is enabled.
    const bool read = camera.GetGain(current) == 0;
    if (read)
        camera.GetGainList(text);
    const auto entries = camsettings::GainEntries(text, suffixes);
    for (const auto& e : entries)
        list->addItem(e.text, e.value);
    list->setEnabled(read);
    list->setCurrentIndex(read ? camsettings::IndexOfGain(entries, *current) : -1);
}

void fillDepth(QComboBox* list, const std::vector<camsettings::DepthEntry>& entries, bool read, int current)
{
    for (const auto& e : entries)
        list->addItem(e.text, e.word);
    list->setEnabled(read && !entries.empty());
    // findData gives -1 when the camera's word is not among the entries, which leaves no
    // selection.
    list->setCurrentIndex(read ? list->findData(current) : -1);
}

// The matrix is stored as three triples, red, green and blue, starting at 0, 3 and 6.
void toRows(const camsettings::Matrix& m, float r[3], float g[3], float b[3])
{
    for (int i = 0; i < 3; ++i) {
        r[i] = m[size_t(i)];
        g[i] = m[size_t(3 + i)];
        b[i] = m[size_t(6 + i)];
    }
}

} // namespace

// ---- Label ----

CCameraLabelDlg::CCameraLabelDlg(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_edit(new QLineEdit(this)),
      m_reset(new QPushButton(QStringLiteral("Reset Label to Camera Model"), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(m_reset);
    layout->addWidget(okCancel(this));
    // Reset copies the model name into the edit only; nothing reaches the host until OK.
    connect(m_reset, &QPushButton::clicked, this, [this] { m_edit->setText(m_model); });
    // If the model name cannot be read, the dialog stays unready with an empty edit, and OK or
    // Cancel change nothing.
    if (camera.GetModelName(m_model) != 0)
        return;
    m_opening = host.cameraLabel();
    m_edit->setText(m_opening);
    setWindowTitle(QStringLiteral("%1 - Label").arg(m_opening));
    m_ready = true;
}

void CCameraLabelDlg::accept()
{
    if (m_ready)
        m_host.setCameraLabel(m_edit->text());
    QDialog::accept();
}

// Cancel writes the opening label back as well, which reruns the host's rebuild of its menu and
// title.
void CCameraLabelDlg::reject()
{
    if (m_ready)
        m_host.setCameraLabel(m_opening);
    QDialog::reject();
}

// ---- Orientation ----

COrientationDlg::COrientationDlg(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_flipH(new QCheckBox(QStringLiteral("Flip Horizontal"), this)),
      m_flipV(new QCheckBox(QStringLiteral("Flip Vertical"), this)), m_rotation(rotationList(this))
{
    setWindowTitle(QStringLiteral("%1 - Orientation").arg(host.cameraLabel()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_flipH);
    layout->addWidget(m_flipV);
    layout->addWidget(m_rotation);
    layout->addWidget(okCancel(this));
    // Cancel gives the view back the words it had, which need not be what the camera reports.
    host.viewOrientation(m_opening[0], m_opening[1], m_opening[2]);
    // The controls are filled before the signals are connected, so the initial values do not reach
    // the view.
    showOrientation(camera, m_flipH, m_flipV, m_rotation);
    connect(m_flipH, &QCheckBox::toggled, this, &COrientationDlg::applyToView);
    connect(m_flipV, &QCheckBox::toggled, this, &COrientationDlg::applyToView);
    connect(m_rotation, &QComboBox::currentIndexChanged, this, &COrientationDlg::applyToView);
}

// Each toggle or rotation pick goes to the view at once and refits it; the camera itself is not
// written here.
void COrientationDlg::applyToView()
{
    m_host.setViewOrientation(m_flipH->isChecked() ? 1 : 0, m_flipV->isChecked() ? 1 : 0, m_rotation->currentIndex());
    m_host.refit();
}

// Always restores, even when the camera's orientation could not be read.
void COrientationDlg::reject()
{
    m_host.setViewOrientation(m_opening[0], m_opening[1], m_opening[2]);
    m_host.refit();
    QDialog::reject();
}

// ---- Depth and gain ----

CDepthGainDlg::CDepthGainDlg(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent)
    : QDialog(parent), m_camera(camera), m_host(host), m_depth(new QComboBox(this)), m_gain(new QComboBox(this)),
      m_heading(new QLabel(this)), m_explanation(new QLabel(this))
{
    m_explanation->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Depth:"), m_depth);
    form->addRow(m_heading);
    form->addRow(m_explanation);
    form->addRow(QStringLiteral("Gain:"), m_gain);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
    int colour = 0;
    // If the colour query fails, both lists stay disabled, no title is set, and Cancel then only
    // refits.
    if (camera.IsColor(&colour) != 0) {
        m_depth->setEnabled(false);
        m_gain->setEnabled(false);
        return;
    }
    setWindowTitle(QStringLiteral("%1 - Depth/Gain Selection").arg(host.cameraLabel()));
    const bool depthRead = camera.GetDepthMode(&m_openingDepth) == 0;
    // The depth entries depend on the camera type and on whether it is a colour camera.
    fillDepth(m_depth, camsettings::DepthEntries(cameraType, colour != 0, true), depthRead, m_openingDepth);
    if (depthRead)
        showExplanation(m_openingDepth);
    fillGain(m_gain, camera, true, &m_openingGain);
    // activated fires only on user picks, so filling the lists above sends nothing to the camera.
    // Each pick is sent at once and the window refits to the new image.
    connect(m_depth, &QComboBox::activated, this, [this](int i) {
        const int word = m_depth->itemData(i).toInt();
        m_camera.SetDepthMode(word);
        showExplanation(word);
        m_host.refit();
    });
    connect(m_gain, &QComboBox::activated, this, [this](int i) {
        m_camera.SetGain(m_gain->itemData(i).toDouble());
        m_host.refit();
    });
}

void CDepthGainDlg::showExplanation(int word)
{
    // An unknown word leaves the previous heading and text in place.
    if (const auto e = camsettings::DepthExplanation(word)) {
        // The heading is written as a control caption, "&&" for one "&"; a plain label shows it as is.
        m_heading->setText(QString(e->heading).replace(QLatin1String("&&"), QLatin1String("&")));
        m_explanation->setText(e->text);
    }
}

void CDepthGainDlg::reject()
{
    // Only lists that were read are restored, so an unread opening value is never sent.
    if (m_depth->isEnabled())
        m_camera.SetDepthMode(m_openingDepth);
    if (m_gain->isEnabled())
        m_camera.SetGain(m_openingGain);
    m_host.refit();
    QDialog::reject();
}

// ---- Additional settings ----

CAdditionalSettingsDlg::CAdditionalSettingsDlg(CCameraAbstract& camera, int cameraType, CameraDialogHost& host,
                                               QWidget* parent)
    : QDialog(parent), m_camera(camera), m_type(cameraType), m_host(host), m_label(new QLineEdit(this)),
      m_flipH(new QCheckBox(QStringLiteral("Flip Horizontal"), this)),
      m_flipV(new QCheckBox(QStringLiteral("Flip Vertical"), this)), m_rotation(rotationList(this)),
      m_depth(new QComboBox(this)), m_colour(new QComboBox(this)), m_gain(new QComboBox(this)),
      m_gamma(new QComboBox(this)), m_apply(new QPushButton(QStringLiteral("Apply"), this))
{
    auto* reset = new QPushButton(QStringLiteral("Reset Label to Camera Model"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Label:"), m_label);
    form->addRow(reset);
    form->addRow(m_flipH);
    form->addRow(m_flipV);
    form->addRow(QStringLiteral("Rotation:"), m_rotation);
    form->addRow(QStringLiteral("Depth:"), m_depth);
    form->addRow(QStringLiteral("Color Temperature:"), m_colour);
    form->addRow(QStringLiteral("Gain:"), m_gain);
    form->addRow(QStringLiteral("Gamma:"), m_gamma);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_apply);
    layout->addWidget(okCancel(this));
    connect(reset, &QPushButton::clicked, this, [this] { m_label->setText(m_model); });
    connect(m_apply, &QPushButton::clicked, this, &CAdditionalSettingsDlg::Apply);
    // All four lists start disabled, so an early return below leaves them off. m_ready then stays
    // false, and Apply, OK and Cancel send nothing.
    for (QComboBox* list : {m_depth, m_colour, m_gain, m_gamma})
        list->setEnabled(false);

    int colour = 0;
    if (camera.GetModelName(m_model) != 0 || camera.IsColor(&colour) != 0)
        return;
    m_openingLabel = host.cameraLabel();
    m_label->setText(m_openingLabel);
    setWindowTitle(QStringLiteral("Additional Settings - %1").arg(m_openingLabel));
    // The opening values from the host and the camera are kept for Cancel. Unlike the orientation
    // dialog, nothing is applied until Apply or OK.
    host.viewOrientation(m_openingView[0], m_openingView[1], m_openingView[2]);
    showOrientation(camera, m_flipH, m_flipV, m_rotation);

    const bool depthRead = camera.GetDepthMode(&m_openingDepth) == 0;
    fillDepth(m_depth, camsettings::DepthEntries(cameraType, colour != 0, false), depthRead, m_openingDepth);

    // Colour temperature: matrix presets of the board kinds, level presets of the other colour kinds.
    if (colour && levelKind())
        fillLevels();
    if (colour && boardKind()) {
        float rr[3], gg[3], bb[3];
        if (camera.GetColorCoefficients(rr, gg, bb, false) == 0) {
            for (int i = 0; i < 3; ++i) {
                m_openingMatrix[size_t(i)] = rr[i];
                m_openingMatrix[size_t(3 + i)] = gg[i];
                m_openingMatrix[size_t(6 + i)] = bb[i];
            }
            // Index 0 stands for the camera's own matrix, and the +1 skips it when matching
            // presets.
            m_colour->addItem(QStringLiteral("--- User Settings ---"));
            for (const auto& p : camsettings::MatrixPresets())
                m_colour->addItem(p.name);
            m_colour->setCurrentIndex(camsettings::MatchMatrixPreset(m_openingMatrix) + 1);
            m_colour->setEnabled(true);
        }
    }

    // The gamma list needs a value and a list read from the camera, which its interface does not
    // hand out: it stays empty, as for a failed read.
    fillGain(m_gain, camera, false, &m_openingGain);
    // Connected last, after the lists are filled.
    connect(m_colour, &QComboBox::activated, this, &CAdditionalSettingsDlg::OnColorTemperatureChange);
    m_ready = true;
}

namespace {

// Three ints in one item let Apply tell a level entry, which has size 3, from the data-less Custom
// entry.
QVariant packLevels(int red, int green, int blue) { return QVariant::fromValue(QList<int>{red, green, blue}); }

} // namespace

void CAdditionalSettingsDlg::fillLevels()
{
    int* l = m_openingLevels;
    // A failed read leaves the list empty and disabled.
    if (m_camera.Reserved28(&l[0], &l[1], &l[2]) != 0)
        return;
    int match = -1;
    // The list holds every preset with its levels, then Custom. Only when no preset matched the
    // camera's levels exactly does an entry holding those levels follow, and that entry is
    // selected. The first matching preset wins.
    for (const auto& p : camsettings::LevelPresets()) {
        if (match < 0 && p.red == l[0] && p.green == l[1] && p.blue == l[2])
            match = m_colour->count();
        m_colour->addItem(p.name, packLevels(p.red, p.green, p.blue));
    }
    m_colour->addItem(QStringLiteral("Custom"));
    if (match < 0) {
        match = m_colour->count();
        m_colour->addItem(camsettings::LevelText(l[0], l[1], l[2]), packLevels(l[0], l[1], l[2]));
    }
    m_colour->setCurrentIndex(match);
    m_colour->setEnabled(true);
}

void CAdditionalSettingsDlg::OnColorTemperatureChange(int index)
{
    // Only the Custom entry of a level camera opens the picker.
    if (!levelKind() || m_colour->itemText(index) != QStringLiteral("Custom"))
        return;
    CColorSelectionDlg pick(this);
    // The picker starts from the camera's current levels, not from the selected entry.
    m_camera.Reserved28(&pick.red, &pick.green, &pick.blue);
    // Cancelling the picker falls back to the first entry.
    if (pick.exec() != QDialog::Accepted) {
        m_colour->setCurrentIndex(0);
        return;
    }
    const QString text = camsettings::LevelText(pick.red, pick.green, pick.blue);
    const QVariant levels = packLevels(pick.red, pick.green, pick.blue);
    // The entry right after Custom holds the custom levels: it is replaced when present, appended
    // otherwise, and then selected. Nothing reaches the camera until Apply.
    if (index + 1 < m_colour->count()) {
        m_colour->setItemText(index + 1, text);
        m_colour->setItemData(index + 1, levels);
    } else {
        m_colour->addItem(text, levels);
    }
    m_colour->setCurrentIndex(index + 1);
}

void CAdditionalSettingsDlg::Apply()
{
    if (!m_ready)
        return;
    m_host.setCameraLabel(m_label->text());
    setWindowTitle(QStringLiteral("Additional Settings - %1").arg(m_label->text()));
    m_host.setViewOrientation(m_flipH->isChecked() ? 1 : 0, m_flipV->isChecked() ? 1 : 0, m_rotation->currentIndex());
    // Level cameras send the selected levels only when the entry carries three of them. Custom
    // itself carries none and sends nothing.
    if (m_colour->isEnabled() && levelKind()) {
        if (const QList<int> levels = m_colour->currentData().value<QList<int>>(); levels.size() == 3)
            m_camera.Reserved32(levels[0], levels[1], levels[2]);
    } else if (m_colour->isEnabled()) {
        const int i = m_colour->currentIndex();
        // Index 0, User Settings, sends the opening matrix back; index i sends preset i - 1.
        const camsettings::Matrix m = i <= 0 ? m_openingMatrix : camsettings::MatrixPresets()[size_t(i - 1)].m;
        float r[3], g[3], b[3];
        toRows(m, r, g, b);
        m_camera.SetColorCoefficients(r, g, b);
    }
    // Depth and gain are sent only from enabled lists that have a selection.
    if (m_depth->isEnabled() && m_depth->currentIndex() >= 0)
        m_camera.SetDepthMode(m_depth->currentData().toInt());
    if (m_gain->isEnabled() && m_gain->currentIndex() >= 0)
        m_camera.SetGain(m_gain->currentData().toDouble());
    m_host.refit();
}

void CAdditionalSettingsDlg::accept()
{
    // While the dialog is unready, Apply returns at once, so OK just closes.
    Apply();
    QDialog::accept();
}

void CAdditionalSettingsDlg::reject()
{
    // Everything Apply may have sent is written back from the opening values: label, view
    // orientation, colour, depth and gain.
    if (m_ready) {
        m_host.setCameraLabel(m_openingLabel);
        m_host.setViewOrientation(m_openingView[0], m_openingView[1], m_openingView[2]);
        // The coefficients or levels go back too: Apply may have sent a preset.
        if (m_colour->isEnabled() && levelKind()) {
            m_camera.Reserved32(m_openingLevels[0], m_openingLevels[1], m_openingLevels[2]);
        } else if (m_colour->isEnabled()) {
            float r[3], g[3], b[3];
            toRows(m_openingMatrix, r, g, b);
            m_camera.SetColorCoefficients(r, g, b);
        }
        if (m_depth->isEnabled())
            m_camera.SetDepthMode(m_openingDepth);
        if (m_gain->isEnabled())
            m_camera.SetGain(m_openingGain);
        m_host.refit();
    }
    QDialog::reject();
}

// Each Run function opens its dialog modally and returns true only when it was accepted.
bool RunCameraLabelDialog(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent)
{
    CCameraLabelDlg dlg(camera, host, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool RunOrientationDialog(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent)
{
    COrientationDlg dlg(camera, host, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool RunDepthGainDialog(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent)
{
    CDepthGainDlg dlg(camera, cameraType, host, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool RunAdditionalSettingsDialog(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent)
{
    CAdditionalSettingsDlg dlg(camera, cameraType, host, parent);
    return dlg.exec() == QDialog::Accepted;
}
