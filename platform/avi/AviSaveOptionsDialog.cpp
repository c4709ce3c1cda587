/*
 * Builds the compression-options dialog. Its compressor list holds an uncompressed entry plus each
 * candidate that VideoEncoder reports it can encode, followed by a quality slider and key-frame
 * and data-rate rows that appear only when the caller's flags ask for them. setOptions loads an
 * AVICOMPRESSOPTIONS into the widgets, options() reads them back, and updateEnabled keeps each
 * control enabled only where the chosen compressor can use it. AVISaveOptions ties these together:
 * it checks for one video stream, seeds the dialog from the caller's options, runs it modally and
 * writes the result back only when the user accepts.
 */
#include "platform/avi/AviSaveOptionsDialog.h"

#include "platform/widgets/ValueLink.h"
#include "platform/avi/VideoEncoder.h"
#include "platform/widgets/OnScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace avi {

namespace {

// An encoder the dialog may offer: its FOURCC, the label shown in the list, and whether it is
// lossless, which disables quality and data rate in updateEnabled.
struct Candidate {
    FOURCC fcc;
    const char* name;
    bool lossless;
};

// This order is the order of the combo box entries after the uncompressed one.
const Candidate kCandidates[] = {
    {mmioFOURCC('M', 'J', 'P', 'G'), "Motion JPEG", false},
    {mmioFOURCC('F', 'F', 'V', '1'), "FFV1 (lossless)", true},
    {mmioFOURCC('H', 'F', 'Y', 'U'), "HuffYUV (lossless)", true},
    {mmioFOURCC('F', 'M', 'P', '4'), "MPEG-4 (FMP4)", false},
};

// Linear lookup in kCandidates; 0 (the uncompressed item) or any unknown code gives null, which
// updateEnabled treats as uncompressed.
const Candidate* candidate(FOURCC fcc)
{
    for (const Candidate& c : kCandidates)
        if (c.fcc == fcc)
            return &c;
    return nullptr;
}

} // namespace

QList<FOURCC> AviSaveOptionsDialog::availableCompressors()
{
    QList<FOURCC> out;
    for (const Candidate& c : kCandidates)
        if (VideoEncoder::canEncode(c.fcc))
            out << c.fcc;
    return out;
}

AviSaveOptionsDialog::AviSaveOptionsDialog(uint32_t flags, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Video Compression"));
    auto* form = new QFormLayout;
    m_compressor = new QComboBox(this);
    m_compressor->setObjectName("compressor");
    // The uncompressed item carries 0, so currentData() of 0 means no compressor in both options()
    // and candidate().
    m_compressor->addItem(tr("Full Frames (Uncompressed)"), QVariant::fromValue(0u));
    for (FOURCC fcc : availableCompressors())
        m_compressor->addItem(QString::fromLatin1(candidate(fcc)->name), QVariant::fromValue(uint32_t(fcc)));
    form->addRow(tr("Compressor:"), m_compressor);

    m_quality = new QSlider(Qt::Horizontal, this);
    m_quality->setObjectName("quality");
    // The slider runs 0-100; options() multiplies it by 100 into dwQuality, so 75 becomes 7500.
    m_quality->setRange(0, 100);
    m_quality->setValue(75);
    auto* qualityText = new QLabel(this);
    new fw::ValueLink(m_quality, qualityText);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(m_quality);
    qualityRow->addWidget(qualityText);
    form->addRow(tr("Compression Quality:"), qualityRow);

    m_keyFrames = new QCheckBox(tr("Key Frame Every"), this);
    m_keyFrames->setObjectName("keyFrames");
    m_keyFrameEvery = new QSpinBox(this);
    m_keyFrameEvery->setObjectName("keyFrameEvery");
    m_keyFrameEvery->setRange(1, 10000);
    m_keyFrameEvery->setValue(15);
    m_keyFrameEvery->setSuffix(tr(" frames"));
    // Rows not asked for are hidden but still exist, so setOptions and options() can use these
    // widgets either way.
    if (flags & ICMF_CHOOSE_KEYFRAME)
        form->addRow(m_keyFrames, m_keyFrameEvery);
    else
        m_keyFrames->hide(), m_keyFrameEvery->hide();

    m_dataRate = new QCheckBox(tr("Data Rate"), this);
    m_dataRate->setObjectName("dataRate");
    m_kilobytesPerSecond = new QSpinBox(this);
    m_kilobytesPerSecond->setObjectName("kilobytesPerSecond");
    m_kilobytesPerSecond->setRange(1, 4000000);
    m_kilobytesPerSecond->setValue(300);
    m_kilobytesPerSecond->setSuffix(tr(" KB/sec"));
    if (flags & ICMF_CHOOSE_DATARATE)
        form->addRow(m_dataRate, m_kilobytesPerSecond);
    else
        m_dataRate->hide(), m_kilobytesPerSecond->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);

    // Changing the compressor or either checkbox recomputes which controls are enabled; the direct
    // call below sets the initial state.
    connect(m_compressor, &QComboBox::currentIndexChanged, this, &AviSaveOptionsDialog::updateEnabled);
    connect(m_keyFrames, &QCheckBox::toggled, this, &AviSaveOptionsDialog::updateEnabled);
    connect(m_dataRate, &QCheckBox::toggled, this, &AviSaveOptionsDialog::updateEnabled);
    updateEnabled();
    fw::keepOnScreen(this);
}

void AviSaveOptionsDialog::updateEnabled()
{
    const Candidate* c = candidate(FOURCC(m_compressor->currentData().toUInt()));
    // Lossless and uncompressed frames have no quality to choose; the uncompressed ones no key frames.
    m_quality->setEnabled(c && !c->lossless && !m_dataRate->isChecked());
    // Key frames apply to any encoder, lossless included, and the interval box also needs its
    // checkbox ticked.
    m_keyFrames->setEnabled(c != nullptr);
    m_keyFrameEvery->setEnabled(c && m_keyFrames->isChecked());
    m_dataRate->setEnabled(c && !c->lossless);
    // A data rate applies only to lossy encoders, and while it is checked the quality slider is
    // disabled.
    m_kilobytesPerSecond->setEnabled(c && !c->lossless && m_dataRate->isChecked());
}

void AviSaveOptionsDialog::setOptions(const AVICOMPRESSOPTIONS& o)
{
    // comptypeDIB maps to the uncompressed item's 0. A FOURCC that is not in the list, such as an
    // encoder unavailable here, falls back to index 0.
    const int index = m_compressor->findData(QVariant::fromValue(uint32_t(o.fccHandler == comptypeDIB ? 0 : o.fccHandler)));
    m_compressor->setCurrentIndex(index < 0 ? 0 : index);
    // dwQuality from 0 to 10000 becomes the slider value by integer division, so 7550 gives 75;
    // anything above 10000 gives the default 75.
    m_quality->setValue(o.dwQuality <= 10000 ? int(o.dwQuality / 100) : 75);
    // A checkbox is ticked only if its flag is set and its value is positive; a zero value leaves
    // the spin box at its default.
    m_keyFrames->setChecked((o.dwFlags & AVICOMPRESSF_KEYFRAMES) && o.dwKeyFrameEvery > 0);
    if (o.dwKeyFrameEvery > 0)
        m_keyFrameEvery->setValue(int(std::min<uint32_t>(o.dwKeyFrameEvery, 10000)));
    m_dataRate->setChecked((o.dwFlags & AVICOMPRESSF_DATARATE) && o.dwBytesPerSecond > 0);
    if (o.dwBytesPerSecond > 0)
        m_kilobytesPerSecond->setValue(int(std::max<uint32_t>(1, o.dwBytesPerSecond / 1024)));
    // Called explicitly because the signals above fire only on an actual change, so loading values
    // equal to the current ones would not refresh the enabled state.
    updateEnabled();
}

AVICOMPRESSOPTIONS AviSaveOptionsDialog::options() const
{
    AVICOMPRESSOPTIONS o;
    o.fccType = streamtypeVIDEO;
    o.fccHandler = FOURCC(m_compressor->currentData().toUInt());
    o.dwFlags = AVICOMPRESSF_VALID;
    // The uncompressed choice gets quality 0; any encoder gets the slider value times 100.
    o.dwQuality = o.fccHandler ? uint32_t(m_quality->value()) * 100 : 0;
    if (o.fccHandler && m_keyFrames->isChecked()) {
        o.dwFlags |= AVICOMPRESSF_KEYFRAMES;
        o.dwKeyFrameEvery = uint32_t(m_keyFrameEvery->value());
    }
    // Gated on isEnabled, so a data rate is written only for a lossy encoder, even if the box
    // stays ticked after switching to lossless or uncompressed.
    if (m_dataRate->isEnabled() && m_dataRate->isChecked()) {
        o.dwFlags |= AVICOMPRESSF_DATARATE;
        // For example, 300 KB/sec becomes 307200 bytes per second.
        o.dwBytesPerSecond = uint32_t(m_kilobytesPerSecond->value()) * 1024;
    }
    o.dwInterleaveEvery = 1;
    return o;
}

// Answers false, leaving the caller's options unchanged, when the stream check fails or the user
// cancels; only OK overwrites *plpOptions[0].
bool AVISaveOptions(QWidget* parent, uint32_t uiFlags, int nStreams, PAVISTREAM* ppavi, AVICOMPRESSOPTIONS** plpOptions)
{
    // One video stream is all a save here writes.
    if (nStreams != 1 || !ppavi || !ppavi[0] || !plpOptions || !plpOptions[0])
        return false;
    AVISTREAMINFO info;
    if (ppavi[0]->Info(&info, int32_t(sizeof info)) != AVIERR_OK || info.fccType != streamtypeVIDEO)
        return false;
    AviSaveOptionsDialog dialog(uiFlags, parent);
    dialog.setOptions(*plpOptions[0]);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *plpOptions[0] = dialog.options();
    return true;
}

} // namespace avi
