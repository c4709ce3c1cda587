/*
 * Collects a file name, a save type, a frame range, an optional frame skip and an optional split
 * into files of a set frame count, and shows an estimated size in MB. Each control's handler
 * recomputes the upper bound of frames per file, refreshes the estimate and enables the controls
 * that fit the checked options. Accepting runs OnFileNameOK, which returns true to keep the dialog
 * open and false to let it close. For bitmap, TIFF and JPEG sequences it looks for earlier files
 * of the same name and deletes them if the user agrees.
 */
#include "kandro/SaveVideoDlg.h"

#include "kandro/AutoDownload.h"
#include "kandro/KandroView.h"
#include "kandro/SaveRecording.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/ValueLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace kandro {

namespace {

// Index i of kTypes and kTypeNames is the same type, and that index is the combo box index, so the
// two lists must keep the same order.
const QStringList kTypes = {"avi", "raw", "bmp", "tif", "jpg"};
const QStringList kTypeNames = {" (*.avi) AVI File", " (*.raw) RAW File", " (*.bmp) Bitmap Sequence",
                                " (*.tif) TIFF Sequence", " (*.jpg) JPEG Sequence"};

bool isSequenceType(const QString& ext) { return ext == "bmp" || ext == "tif" || ext == "jpg"; }

} // namespace

CSaveVideoDlg::CSaveVideoDlg(CKandroView* view, int frameCount, int first, QWidget* parent)
    : QDialog(parent), m_view(view), m_count(std::max(frameCount, 1)), m_first(first)
{
    setWindowTitle(QStringLiteral("Save Video"));
    m_name = new QLineEdit(this);
    m_type = new QComboBox(this);
    m_type->addItems(kTypeNames);
    m_entire = new QRadioButton(QStringLiteral("Save entire range"), this);
    m_frames = new QRadioButton(QStringLiteral("Save frames"), this);
    m_entire->setChecked(true);
    m_from = new QSpinBox(this);
    m_to = new QSpinBox(this);
    for (QSpinBox* b : {m_from, m_to})
        b->setRange(-first, m_count - first - 1);
    m_from->setValue(-first);
    m_to->setValue(m_count - first - 1);
    m_skipEvery = new QCheckBox(QStringLiteral("Skip every"), this);
    m_skip = new QSpinBox(this);
    // The skip count s keeps one frame in s+1 (see step), so 0 keeps every frame.
    m_skip->setRange(0, m_count);
    m_span = new QCheckBox(QStringLiteral("Span multiple files"), this);
    m_perFile = new QSpinBox(this);
    m_perFile->setRange(1, m_count);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(1, m_count);
    m_slider->setSingleStep(1);
    m_estimate = new QLineEdit(this);
    m_slider->setValue(m_count);
    // The box takes the slider's range: it offers no count the slider cannot show.
    m_perFileLink = new fw::ValueLink(m_slider, m_perFile);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("File name"), m_name);
    form->addRow(QStringLiteral("Save as type"), m_type);
    form->addRow(m_entire);
    form->addRow(m_frames);
    form->addRow(QStringLiteral("From"), m_from);
    form->addRow(QStringLiteral("To"), m_to);
    form->addRow(m_skipEvery, m_skip);
    form->addRow(m_span);
    form->addRow(QStringLiteral("Frames per file"), m_perFile);
    form->addRow(m_slider);
    form->addRow(QStringLiteral("Estimated size (MB)"), m_estimate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSaveVideoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_entire, &QRadioButton::clicked, this, &CSaveVideoDlg::OnSaveEntireRange);
    connect(m_frames, &QRadioButton::clicked, this, &CSaveVideoDlg::OnSaveFrames);
    connect(m_from, &QSpinBox::editingFinished, this, &CSaveVideoDlg::OnFromChanged);
    connect(m_to, &QSpinBox::editingFinished, this, &CSaveVideoDlg::OnToChanged);
    connect(m_skip, &QSpinBox::editingFinished, this, &CSaveVideoDlg::OnSkipChanged);
    // Keys, page clicks, the thumb and the box's arrows all move the pair.
    connect(m_perFileLink, &fw::ValueLink::changed, this, [this] { showEstimate(); });
    connect(m_estimate, &QLineEdit::editingFinished, this, &CSaveVideoDlg::OnEstimateTyped);
    connect(m_skipEvery, &QCheckBox::clicked, this, [this] { updateControls(); showEstimate(); });
    connect(m_span, &QCheckBox::clicked, this, [this] { updateControls(); showEstimate(); });
    connect(m_type, &QComboBox::activated, this, &CSaveVideoDlg::OnTypeChange);
    showEstimate();
    updateControls();
}

QString CSaveVideoDlg::path() const { return m_name->text(); }

void CSaveVideoDlg::setPath(const QString& path) { m_name->setText(path); }

// Returns an empty string when no item is selected, because QStringList::value gives a default for
// an index out of range.
QString CSaveVideoDlg::extension() const { return kTypes.value(m_type->currentIndex()); }

void CSaveVideoDlg::selectType(const QString& extension)
{
    // An extension that is not in kTypes, or the type already chosen, leaves the combo box and the
    // file name as they are.
    const int index = kTypes.indexOf(extension);
    if (index >= 0 && index != m_type->currentIndex()) {
        m_type->setCurrentIndex(index);
        OnTypeChange();
    }
}

int CSaveVideoDlg::rangeFrames() const
{
    // With "Save frames" the count is inclusive: From -10 and To 89 give 100 frames.
    return m_frames->isChecked() ? m_to->value() - m_from->value() + 1 : m_count;
}

int CSaveVideoDlg::step() const { return m_skip->value() + 1; }

void CSaveVideoDlg::refitFramesPerFile(bool lowerOnly)
{
    // The most frames a file can hold after skipping, at least 1: 100 frames with skip 2 (step 3)
    // give 33.
    const int most = std::max(1, rangeFrames() / step());
    m_perFileLink->setRange(1, most);
    // With lowerOnly only the upper bound moves and the current count is not reset to it. The From
    // and To handlers use this so the user's chosen count is kept.
    if (!lowerOnly)
        m_perFileLink->setValue(most);
    showEstimate();
}

void CSaveVideoDlg::OnSaveEntireRange()
{
    m_entire->setChecked(true);
    refitFramesPerFile(false);
    updateControls();
}

void CSaveVideoDlg::OnSaveFrames()
{
    m_frames->setChecked(true);
    refitFramesPerFile(false);
    updateControls();
}

void CSaveVideoDlg::OnFromChanged()
{
    // Moving From past To drags To along, so rangeFrames never comes out below 1.
    if (m_from->value() > m_to->value())
        m_to->setValue(m_from->value());
    refitFramesPerFile(true);
}

void CSaveVideoDlg::OnToChanged()
{
    if (m_to->value() < m_from->value())
        m_from->setValue(m_to->value());
    refitFramesPerFile(true);
}

void CSaveVideoDlg::OnSkipChanged() { refitFramesPerFile(false); }

double CSaveVideoDlg::EstimateSize() const
{
    // The files of a span are reckoned as AVI files, whatever the type.
    if (m_span->isChecked())
        return estimateMb(kSaveAvi, m_perFile->value());
    // Kept as long long because it is passed on to estimateMb, which takes long long.
    long long frames = rangeFrames();
    // Integer division: 100 frames with step 3 are reckoned as 33.
    if (m_skipEvery->isChecked())
        frames /= step();
    const QString ext = extension();
    int type = kSaveAvi;
    if (ext == "raw") type = kSaveRaw;
    else if (ext == "bmp") type = kSaveBmp;
    else if (ext == "tif") type = kSaveTif;
    else if (ext == "jpg") return -1.0;
    return estimateMb(type, frames);
}

double CSaveVideoDlg::estimateMb(int type, long long frames) const
{
    // A view that is missing, or that reports zero or negative bytes, makes the estimate unknown.
    const long long bytes = m_view ? m_view->EstimateSaveBytes(type, frames) : -1;
    if (bytes <= 0)
        return -1.0;
    // Truncates to two decimals: 5,000,000 bytes are 4.768 MB, which becomes 4.76.
    return std::floor(double(bytes) / 1048576.0 * 100.0) / 100.0;
}

void CSaveVideoDlg::showEstimate() { m_estimate->setText(QString::number(EstimateSize(), 'f', 2)); }

void CSaveVideoDlg::OnEstimateTyped()
{
    // The size per frame and the headers from the estimates for one and two frames as AVI.
    const double one = estimateMb(kSaveAvi, 1);
    const double two = estimateMb(kSaveAvi, 2);
    // The estimates for one and two frames share their header bytes, so the difference between
    // them is the cost of one frame.
    const double perFrame = two - one;
    if (one < 0 || perFrame <= 0)
        return showEstimate();
    const double header = std::max(0.0, one - perFrame);
    // Rounds the typed size to the nearest frame count. With one = 1.05 and two = 2.05, per frame
    // is 1.00 and header is 0.05, so typing 10 gives (10 - 0.05) / 1 + 0.5 = 10.45, which becomes
    // 10 frames.
    const int frames = int((m_estimate->text().toDouble() - header) / perFrame + 0.5);
    m_perFileLink->setValue(frames);
    showEstimate();
}

void CSaveVideoDlg::OnTypeChange()
{
    const QString ext = extension();
    const QFileInfo info(m_name->text());
    // Only the suffix is replaced, and the folder and complete base name are kept: "/d/run.v1.raw"
    // becomes "/d/run.v1.avi". An empty name stays empty.
    if (!m_name->text().isEmpty() && info.suffix() != ext)
        m_name->setText(QDir(info.path()).filePath(info.completeBaseName() + "." + ext));
    m_estimate->setVisible(ext != "jpg");
    showEstimate();
    updateControls();
}

void CSaveVideoDlg::updateControls()
{
    m_from->setEnabled(m_frames->isChecked());
    m_to->setEnabled(m_frames->isChecked());
    m_skip->setEnabled(m_skipEvery->isChecked());
    m_slider->setEnabled(m_span->isChecked());
    // Without spanning, the frames-per-file box and the estimate only show values and cannot be
    // edited.
    m_perFile->setReadOnly(!m_span->isChecked());
    m_estimate->setReadOnly(!m_span->isChecked());
}

bool CSaveVideoDlg::OnFileNameOK()
{
    fw::Prompt& prompt = fw::prompt();
    // Declining the skip notice rejects the name, so the dialog stays open.
    if (m_skipEvery->isChecked() && m_skip->value() != 0
        && prompt.show(QStringLiteral("When the skip frame feature is used in saving,\nthe associated data, analysis, "
                                      "and notes will not be saved.\nContinue with save?"),
                       QStringLiteral("Notice"), fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Information)
               != fw::Answer::Yes)
        return true;
    const QString path = m_name->text();
    // A suffix typed in the name wins over the combo box, which selectType then updates to match.
    // The chosen type is used only when the name has no suffix.
    QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty())
        ext = extension();
    selectType(ext);
    if (!isSequenceType(ext))
        return path.isEmpty();
    const QString dotted = "." + ext;
    // For "/d/shot.bmp" the base is "/d/shot", the shown pattern is "/d/shot_*.bmp", and the
    // folder "/d" is listed with the filter "shot_*.bmp". IsSequenceMember then narrows that list.
    const QString base = path.endsWith(dotted) ? path.left(path.size() - dotted.size()) : path;
    const QString pattern = base + "_*" + dotted;
    const QDir dir = QFileInfo(base).dir();
    QStringList members;
    for (const QString& name : dir.entryList({QFileInfo(base).fileName() + "_*" + dotted}, QDir::Files))
        if (IsSequenceMember(name, dotted, base + "_"))
            members << dir.filePath(name);
    // With no earlier sequence found, OK accepts the name and Cancel keeps the dialog open.
    if (members.isEmpty())
        return !prompt.askOkCancel(QStringLiteral("Save as sequence ") + pattern + "?", windowTitle());
    // An earlier sequence goes only when the user says so.
    if (!prompt.askOkCancel(QStringLiteral("Replace the %1 existing files of sequence %2?").arg(members.size()).arg(pattern),
                            windowTitle()))
        return true;
    // The first file that cannot be deleted stops the save. Files deleted before it stay deleted.
    for (const QString& member : members) {
        if (!QFile::remove(member)) {
            prompt.warn(QStringLiteral("Could not delete file ") + member + QStringLiteral(".\nAborting."), windowTitle());
            return true;
        }
    }
    return false;
}

void CSaveVideoDlg::accept()
{
    // A true answer means the name was refused, so the dialog stays open.
    if (!OnFileNameOK())
        QDialog::accept();
}

}  // namespace kandro
