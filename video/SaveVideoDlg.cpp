#include "video/SaveVideoDlg.h"

#include "video/SavePlan.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/ValueLink.h"
#include "core/FrameLink.h"
#include "video/CompanionFiles.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>
#include <system_error>

namespace {

enum Control {
    IDC_SAVE_ENTIRE = 1015,
    IDC_SAVE_FRAMES = 1016,
    IDC_RANGE_FROM = 1019,
    IDC_RANGE_TO = 1020,
    IDC_SKIP_BOX = 1466,
    IDC_SKIP_COUNT = 1467,
    IDC_SAVE_DATA = 1059,
    IDC_SAVE_SPREADSHEET = 1142,
    IDC_SCALE_DATA = 1141,
    IDC_SPAN = 1465,
    IDC_FRAMES_PER_FILE_SLIDER = 1463,
    IDC_FRAMES_PER_FILE = 1464,
    IDC_ESTIMATED_SIZE = 1009,
    IDC_ENCRYPT_DATA = 1502,
    IDC_SAVE_ENCRYPTED = 1255,
    IDC_SAVE_AS_BAYER = 1503,
};

struct TypeExtension {
    const char* extension;
    SaveFormat type;
};
// What each filter's pattern names; "tiff" and "jpeg" typed by hand choose the same types.
constexpr TypeExtension kTypes[] = {
    {"avi", SaveFormat::Avi}, {"bmp", SaveFormat::Bitmaps}, {"tif", SaveFormat::Tiffs}, {"jpg", SaveFormat::Jpegs}};
constexpr TypeExtension kAliases[] = {{"tiff", SaveFormat::Tiffs}, {"jpeg", SaveFormat::Jpegs}};

QString extensionOf(SaveFormat type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return QLatin1String(t.extension);
    return QStringLiteral("avi");
}

// The extension of a filter's last pattern: " (*.bmp) Bitmap Sequence (*.bmp)" -> "bmp".
QString filterExtension(const QString& filter)
{
    const qsizetype star = filter.lastIndexOf(QLatin1String("*."));
    if (star < 0)
        return {};
    QString ext = filter.mid(star + 2);
    const qsizetype end = ext.indexOf(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    return (end < 0 ? ext : ext.left(end)).toLower();
}

bool isSequence(SaveFormat type) { return type != SaveFormat::Avi; }

// The same file, also through a symlink, a hard link or a relative path; names of files that do
// not exist compare as clean absolute paths.
bool sameFile(const QString& a, const QString& b) { return videosave::SameFile(a, b); }

int toInt(const QLineEdit* edit, bool* ok) { return edit->text().trimmed().toInt(ok); }

} // namespace

// The file dialog itself: it runs the name check before it closes.
class SaveVideoFileDialog : public QFileDialog {
public:
    SaveVideoFileDialog(CSaveVideoDlg& owner, QWidget* parent, const QString& title)
        : QFileDialog(parent, title), m_owner(owner)
    {
    }

    void accept() override;
    QLineEdit* nameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
    void showListRows(int rows);

    CSaveVideoDlg& m_owner;
    QStringList filters;
    QRadioButton* entire = nullptr;
    QRadioButton* frames = nullptr;
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;
    QCheckBox* skipBox = nullptr;
    QLineEdit* skipCount = nullptr;
    QCheckBox* saveData = nullptr;
    QCheckBox* saveSpreadsheet = nullptr;
    QCheckBox* scaleData = nullptr;
    QCheckBox* span = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* framesPerFile = nullptr;
    fw::ValueLink* framesPerFileLink = nullptr;
    QLineEdit* size = nullptr;
    QLabel* sizeLabel = nullptr;
    QLabel* sizeUnit = nullptr;
    QCheckBox* encryptData = nullptr;
    QCheckBox* saveEncrypted = nullptr;
    QCheckBox* saveAsBayer = nullptr;

    // ---- helpers over the controls ----
    SaveFormat selectedType() const;
    int typeIndex(SaveFormat type) const;  // one-based filter index, -1 when absent
    void selectType(SaveFormat type);
    int lowest() const { return -m_owner.m_zeroFrame; }
    int highest() const { return m_owner.m_frameCount - m_owner.m_zeroFrame - 1; }
    int skip() const { return skipBox->isChecked() ? std::max(0, skipCount->text().toInt()) : 0; }
    // The frames "Save frames" names, when both boxes hold frame numbers of the video, in order.
    std::optional<std::pair<int, int>> typedRange() const;
    // Frames the choices save, skipped ones left out; 0 while the typed range is none.
    int rangeFrames() const;
    void setFramesPerFileMaximum(int maximum);
    void updateEstimate();
    void enableControls();

    // ---- handlers ----
    void onFromLeft();
    void onToLeft();
    void onSkipLeft();
    void onRangeChoice();
    void onTypeChange();

    // The framework's data exchange: false, after its message, when a number is out of range.
    bool exchangeData();
    bool nameOk(QString& path, SaveFormat& type, QStringList& oldFiles);
};

SaveFormat SaveVideoFileDialog::selectedType() const
{
    const QString ext = filterExtension(selectedNameFilter());
    for (const auto& t : kTypes)
        if (ext == QLatin1String(t.extension))
            return t.type;
    return SaveFormat::Avi;
}

int SaveVideoFileDialog::typeIndex(SaveFormat type) const
{
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filterExtension(filters[i]) == extensionOf(type))
            return int(i) + 1;
    return -1;
}

void SaveVideoFileDialog::selectType(SaveFormat type)
{
    const int index = typeIndex(type);
    if (index > 0 && selectedType() != type)
        selectNameFilter(filters[index - 1]);
}

std::optional<std::pair<int, int>> SaveVideoFileDialog::typedRange() const
{
    bool fromOk = false, toOk = false;
    const int first = toInt(from, &fromOk), last = toInt(to, &toOk);
    if (!fromOk || !toOk || first < lowest() || last > highest() || first > last)
        return std::nullopt;
    return std::pair{first, last};
}

int SaveVideoFileDialog::rangeFrames() const
{
    int count = m_owner.m_frameCount;
    if (frames->isChecked()) {
        const std::optional<std::pair<int, int>> range = typedRange();
        if (!range)
            return 0;
        count = range->second - range->first + 1;
    }
    return std::max(1, count / (skip() + 1));
}

void SaveVideoFileDialog::setFramesPerFileMaximum(int maximum)
{
    // No range yet: the slider stays until the boxes name one.
    if (maximum < 1)
        return;
    framesPerFileLink->setRange(1, maximum);
    framesPerFileLink->setValue(maximum);
}

void SaveVideoFileDialog::updateEstimate()
{
    const double mb = m_owner.estimatedMegabytes();
    size->setText(mb < 0 ? QString() : QString::number(mb, 'f', 2));
}

void SaveVideoFileDialog::enableControls()
{
    from->setEnabled(frames->isChecked());
    to->setEnabled(frames->isChecked());
    skipCount->setEnabled(skipBox->isChecked());
    slider->setEnabled(span->isChecked());
    framesPerFile->setReadOnly(!span->isChecked());
    size->setReadOnly(!span->isChecked());
    saveData->setEnabled(m_owner.m_dataAvailable);
    saveSpreadsheet->setEnabled(m_owner.m_spreadsheetAvailable);
    scaleData->setEnabled(saveSpreadsheet->isChecked());
}

// Leaving a range box changes nothing the user typed: a number moved into the video or the other
// box moved along would save frames nobody asked for. Save refuses a range that is none.
void SaveVideoFileDialog::onFromLeft()
{
    setFramesPerFileMaximum(rangeFrames());
    updateEstimate();
}

void SaveVideoFileDialog::onToLeft()
{
    setFramesPerFileMaximum(rangeFrames());
    updateEstimate();
}

// As the range boxes: what was typed stays (a count that is none turned into 0 would save every
// frame), and Save refuses it.
void SaveVideoFileDialog::onSkipLeft()
{
    setFramesPerFileMaximum(rangeFrames());
    updateEstimate();
}

void SaveVideoFileDialog::onRangeChoice()
{
    setFramesPerFileMaximum(rangeFrames());
    enableControls();
    updateEstimate();
}

void SaveVideoFileDialog::onTypeChange()
{
    const SaveFormat type = selectedType();
    setDefaultSuffix(extensionOf(type));
    // The typed name keeps its title and takes the type's extension.
    if (QLineEdit* edit = nameEdit()) {
        const QString name = edit->text();
        if (!name.isEmpty()) {
            QString title = name;
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot > name.lastIndexOf(QLatin1Char('/')))
                title = name.left(dot);
            edit->setText(title + QLatin1Char('.') + extensionOf(type));
        }
    }
    const bool sized = type != SaveFormat::Jpegs;
    size->setVisible(sized);
    sizeLabel->setVisible(sized);
    sizeUnit->setVisible(sized);
    updateEstimate();
    enableControls();
}

bool SaveVideoFileDialog::exchangeData()
{
    struct Field {
        QLineEdit* edit;
        int minimum, maximum;
        bool used;
    };
    const int count = m_owner.m_frameCount;
    const Field fields[] = {
        {skipCount, 0, std::max(0, count - 1), true},
        {framesPerFile, 1, std::max(1, count), true},
        // The range boxes hold a range only with "Save frames"; otherwise nothing reads them.
        {from, lowest(), highest(), frames->isChecked()},
        {to, lowest(), highest(), frames->isChecked()},
    };
    for (const Field& f : fields) {
        if (!f.used)
            continue;
        bool ok = false;
        const int value = toInt(f.edit, &ok);
        if (!ok) {
            fw::prompt().message(QStringLiteral("Please enter an integer."));
            f.edit->setFocus();
            return false;
        }
        if (value < f.minimum || value > f.maximum) {
            fw::prompt().message(
                QStringLiteral("Please enter an integer between %1 and %2.").arg(f.minimum).arg(f.maximum));
            f.edit->setFocus();
            return false;
        }
    }
    if (frames->isChecked() && toInt(from, nullptr) > toInt(to, nullptr)) {
        fw::prompt().message(QStringLiteral("The save start frame is greater than the save end frame.\n"
                                            "Please enter a consistent save range."));
        from->setFocus();
        return false;
    }
    return true;
}

bool SaveVideoFileDialog::nameOk(QString& path, SaveFormat& type, QStringList& oldFiles)
{
    fw::Prompt& ask = fw::prompt();
    using B = fw::Prompt::Buttons;
    using I = fw::Prompt::Icon;

    // A name in a folder that is not there cannot be written; the disk check would only call it full.
    if (const QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir()) {
        ask.show(QStringLiteral("The folder %1 does not exist.").arg(folder), windowTitle(), B::Ok, I::Warning);
        return false;
    }

    if (skipBox->isChecked() && skipCount->text().toInt() != 0 &&
        ask.show(QStringLiteral("When the skip frame feature is used in saving,\nthe associated data, analysis, "
                                "and notes will not be saved.\nContinue with save?"),
                 QStringLiteral("Notice"), B::YesNo, I::Information) != fw::Answer::Yes)
        return false;

    // The type follows a typed extension of a listed type; any other text stays part of the name.
    type = selectedType();
    const QString typed = QFileInfo(path).suffix().toLower();
    bool known = false;
    auto take = [&](const TypeExtension& t) {
        if (typed == QLatin1String(t.extension) && typeIndex(t.type) > 0) {
            type = t.type;
            known = true;
        }
    };
    std::for_each(std::begin(kTypes), std::end(kTypes), take);
    std::for_each(std::begin(kAliases), std::end(kAliases), take);
    const QString extension = extensionOf(type);
    if (known)
        path.chop(typed.size() + 1);
    path += QLatin1Char('.') + extension;
    selectType(type);

    if (!isSequence(type)) {
        if (QFileInfo::exists(path)) {
            if (m_owner.IsFileOpenInWindow(path)) {
                ask.show(QStringLiteral("Cannot overwrite a currently open AVI."), windowTitle(), B::Ok, I::Warning);
                return false;
            }
            if (m_owner.m_frame.promptBeforeOverwrite() &&
                ask.show(path + QStringLiteral(" already exists.\nDo you want to replace it?"), windowTitle(),
                         B::YesNo, I::Warning) != fw::Answer::Yes)
                return false;
        }
        return true;
    }

    const QString pattern = GetSequenceBaseName(path) + QStringLiteral("_*.") + extension;
    const QString folder = QFileInfo(path).absolutePath();
    QStringList found;
    for (const QString& name : ListFolderFiles(folder))
        if (CSaveVideoDlg::IsSequenceFile(pattern, name))
            found << QDir(folder).filePath(name);
    found.sort();
    if (found.isEmpty())
        return ask.show(QStringLiteral("Save as sequence ") + pattern + QLatin1Char('?'), QString(), B::OkCancel,
                        I::None) == fw::Answer::Ok;

    // An open sequence is shown from one of its files.
    const bool open = m_owner.IsFileOpenInWindow(pattern) ||
                      std::any_of(found.begin(), found.end(), [&](const QString& f) { return m_owner.IsFileOpenInWindow(f); });
    if (open) {
        ask.show(QStringLiteral("Cannot overwrite a currently open file."), QString(), B::Ok, I::Warning);
        return false;
    }
    if (m_owner.m_frame.promptBeforeOverwrite() &&
        ask.show(QStringLiteral("The files ") + pattern +
                     QStringLiteral(" already exist.\nDo you want to overwrite these files?"),
                 QString(), B::YesNo, I::Warning) != fw::Answer::Yes)
        return false;
    oldFiles = found;
    return true;
}

void SaveVideoFileDialog::accept()
{
    // The name in the edit is the one the user sees; a file picked in the list is put there too.
    const QLineEdit* edit = nameEdit();
    const QString typed = edit ? edit->text().trimmed() : QString();
    QString path = typed.isEmpty() ? selectedFiles().value(0) : directory().absoluteFilePath(typed);
    if (path.isEmpty())
        return;
    // A folder typed or chosen is entered, as the plain dialog does.
    if (QFileInfo(path).isDir()) {
        QFileDialog::accept();
        return;
    }
    if (!exchangeData())
        return;
    SaveFormat type = SaveFormat::Avi;
    QStringList oldFiles;
    if (!nameOk(path, type, oldFiles))
        return;

    CSaveVideoDlg& o = m_owner;
    o.m_path = path;
    o.m_type = type;
    o.m_oldSequenceFiles = oldFiles;
    o.m_rangeChoice = frames->isChecked() ? 1 : 0;
    o.m_rangeFrom = from->text().toInt();
    o.m_rangeTo = to->text().toInt();
    o.m_skipBox = skipBox->isChecked();
    o.m_skipCount = skipCount->text().toInt();
    o.m_saveData = saveData->isEnabled() && saveData->isChecked();
    o.m_saveSpreadsheet = saveSpreadsheet->isEnabled() && saveSpreadsheet->isChecked();
    o.m_spanFiles = span->isChecked();
    o.m_framesPerFile = framesPerFile->text().toInt();
    o.m_encryptDataAndNotes = encryptData->isChecked();
    o.m_saveEncrypted = saveEncrypted->isChecked();
    o.m_saveAsBayer = saveAsBayer->isEnabled() && saveAsBayer->isChecked();
    o.m_frame.setScaleDataUsingUnits(scaleData->isChecked());
    QDialog::accept();
}

// ---- CSaveVideoDlg ----

QStringList CSaveVideoDlg::saveFilters()
{
    return {QStringLiteral(" (*.avi) AVI File (*.avi)"), QStringLiteral(" (*.bmp) Bitmap Sequence (*.bmp)"),
            QStringLiteral(" (*.tif) TIFF Sequence (*.tif)"), QStringLiteral(" (*.jpg) JPEG Sequence (*.jpg)")};
}

CSaveVideoDlg::CSaveVideoDlg(FrameLink& frame, QWidget* parent, const QString& title, const QString& fileName,
                             bool saveEncrypted, bool bayerOffered, const QStringList& filters)
    : m_saveEncrypted(saveEncrypted), m_bayerOffered(bayerOffered),
      m_dialog(new SaveVideoFileDialog(*this, parent, title)), m_frame(frame)
{
    SaveVideoFileDialog* d = m_dialog;
    // Non-native, so the options can sit under the file list; the name check asks about overwriting.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setOption(QFileDialog::DontConfirmOverwrite);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->setNameFilters(filters);
    d->filters = d->nameFilters();  // as the dialog keeps them: white space simplified
    // The type's extension goes on a name typed without one; it follows the type chosen.
    d->setDefaultSuffix(extensionOf(d->selectedType()));
    if (!fileName.isEmpty())
        d->selectFile(fileName);

    auto named = [](auto* widget, int id) {
        widget->setObjectName(fw::ctrlName(id));
        return widget;
    };
    auto* group = new QGroupBox(QStringLiteral("Video Save Options"));
    auto* rows = new QVBoxLayout(group);

    auto* rangeRow = new QHBoxLayout;
    d->entire = named(new QRadioButton(QStringLiteral("Save entire range")), IDC_SAVE_ENTIRE);
    d->frames = named(new QRadioButton(QStringLiteral("Save frames")), IDC_SAVE_FRAMES);
    d->from = named(new QLineEdit, IDC_RANGE_FROM);
    d->to = named(new QLineEdit, IDC_RANGE_TO);
    rangeRow->addWidget(d->entire);
    rangeRow->addWidget(d->frames);
    rangeRow->addWidget(d->from);
    rangeRow->addWidget(new QLabel(QStringLiteral("to")));
    rangeRow->addWidget(d->to);
    rangeRow->addStretch();
    rows->addLayout(rangeRow);

    auto* skipRow = new QHBoxLayout;
    d->skipBox = named(new QCheckBox(QStringLiteral("Skip every")), IDC_SKIP_BOX);
    d->skipCount = named(new QLineEdit, IDC_SKIP_COUNT);
    skipRow->addWidget(d->skipBox);
    skipRow->addWidget(d->skipCount);
    skipRow->addWidget(new QLabel(QStringLiteral("frames.")));
    skipRow->addStretch();
    rows->addLayout(skipRow);

    d->saveData = named(new QCheckBox(QStringLiteral("Save associated data")), IDC_SAVE_DATA);
    d->saveSpreadsheet =
        named(new QCheckBox(QStringLiteral("Save associated analysis spreadsheet  (*.xls)")), IDC_SAVE_SPREADSHEET);
    d->scaleData = named(new QCheckBox(QStringLiteral("Scale data using units")), IDC_SCALE_DATA);
    rows->addWidget(d->saveData);
    rows->addWidget(d->saveSpreadsheet);
    rows->addWidget(d->scaleData);

    auto* spanRow = new QHBoxLayout;
    d->span = named(new QCheckBox(QStringLiteral("Span Multiple Files")), IDC_SPAN);
    d->slider = named(new QSlider(Qt::Horizontal), IDC_FRAMES_PER_FILE_SLIDER);
    d->framesPerFile = named(new QLineEdit, IDC_FRAMES_PER_FILE);
    d->framesPerFileLink = new fw::ValueLink(d->slider, d->framesPerFile, fw::ValueLink::Follow::OnLeave,
                                             fw::ValueLink::Outside::Clamp);
    spanRow->addWidget(d->span);
    spanRow->addWidget(new QLabel(QStringLiteral("(spanned files are not supported)")));
    spanRow->addWidget(d->slider);
    spanRow->addWidget(d->framesPerFile);
    spanRow->addWidget(new QLabel(QStringLiteral("frames")));
    rows->addLayout(spanRow);

    auto* sizeRow = new QHBoxLayout;
    d->sizeLabel = new QLabel(QStringLiteral("Estimated Size"));
    d->size = named(new QLineEdit, IDC_ESTIMATED_SIZE);
    d->sizeUnit = new QLabel(QStringLiteral("MB"));
    sizeRow->addWidget(d->sizeLabel);
    sizeRow->addWidget(d->size);
    sizeRow->addWidget(d->sizeUnit);
    sizeRow->addStretch();
    rows->addLayout(sizeRow);

    d->encryptData = named(new QCheckBox(QStringLiteral("Encrypt data and notes")), IDC_ENCRYPT_DATA);
    d->saveEncrypted = named(new QCheckBox(QStringLiteral("Save Encrypted")), IDC_SAVE_ENCRYPTED);
    d->saveAsBayer = named(
        new QCheckBox(QStringLiteral("Save as Bayer formatted file with separate color coefficients file")),
        IDC_SAVE_AS_BAYER);
    rows->addWidget(d->encryptData);
    rows->addWidget(d->saveEncrypted);
    rows->addWidget(d->saveAsBayer);

    if (auto* grid = qobject_cast<QGridLayout*>(d->layout()))
        grid->addWidget(group, grid->rowCount(), 0, 1, grid->columnCount());

    QObject::connect(d->from, &QLineEdit::editingFinished, d, [d] { d->onFromLeft(); });
    QObject::connect(d->to, &QLineEdit::editingFinished, d, [d] { d->onToLeft(); });
    QObject::connect(d->skipCount, &QLineEdit::editingFinished, d, [d] { d->onSkipLeft(); });
    for (QRadioButton* choice : {d->entire, d->frames})
        QObject::connect(choice, &QRadioButton::clicked, d, [d] { d->onRangeChoice(); });
    QObject::connect(d->skipBox, &QCheckBox::clicked, d, [d] {
        d->setFramesPerFileMaximum(d->rangeFrames());
        d->enableControls();
        d->updateEstimate();
    });
    for (QCheckBox* box : {d->saveData, d->saveSpreadsheet, d->span})
        QObject::connect(box, &QCheckBox::clicked, d, [d] {
            d->enableControls();
            d->updateEstimate();
        });
    QObject::connect(d->framesPerFileLink, &fw::ValueLink::changed, d, [d] { d->updateEstimate(); });
    // Every change of the type, by the user or by a typed extension, goes through the type list.
    if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::connect(types, &QComboBox::currentIndexChanged, d, [d] { d->onTypeChange(); });
    else
        QObject::connect(d, &QFileDialog::filterSelected, d, [d] { d->onTypeChange(); });
    fw::keepOnScreen(d);
}

CSaveVideoDlg::~CSaveVideoDlg() { delete m_dialog; }

QWidget* CSaveVideoDlg::dialog() const { return m_dialog; }

void SaveVideoFileDialog::showListRows(int rows)
{
    // The options under the file list leave it two or three rows at the dialog's own size: the list
    // asks for `rows` rows, fewer where the screen is too low for the dialog to hold them.
    const QList<QAbstractItemView*> views{findChild<QAbstractItemView*>(QStringLiteral("listView")),
                                          findChild<QAbstractItemView*>(QStringLiteral("treeView"))};
    auto* tree = qobject_cast<QTreeView*>(views[1]);
    if (!views[0] || !tree)
        return;
    const int row = std::max(tree->fontMetrics().height(), tree->iconSize().height()) + 6;
    const int extra = tree->header()->sizeHint().height() + 2 * tree->frameWidth();
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // A title bar and borders above the dialog's own height.
    const int room = screen ? screen->availableGeometry().height() - 2 * tree->fontMetrics().height() : 0;
    for (int n = rows; n >= 0; --n) {
        for (QAbstractItemView* view : views)
            view->setMinimumHeight(n > 0 ? n * row + extra : 0);
        layout()->activate();
        if (room <= 0 || minimumSizeHint().height() <= room)
            break;
    }
    resize(width(), std::max(height(), minimumSizeHint().height()));
}

int CSaveVideoDlg::DoModal()
{
    SaveVideoFileDialog* d = m_dialog;
    // Initial update: the members into the controls.
    d->entire->setChecked(m_rangeChoice == 0);
    d->frames->setChecked(m_rangeChoice != 0);
    d->from->setText(QString::number(m_rangeFrom));
    d->to->setText(QString::number(m_rangeTo));
    d->skipBox->setChecked(m_skipBox);
    d->skipCount->setText(QString::number(m_skipCount));
    d->saveData->setChecked(m_saveData && m_dataAvailable);
    d->saveSpreadsheet->setChecked(m_saveSpreadsheet && m_spreadsheetAvailable);
    d->scaleData->setChecked(m_frame.scaleDataUsingUnits());
    // Nothing writes or reads spanned files: the box stays off.
    m_spanFiles = false;
    d->span->setChecked(false);
    d->span->setEnabled(false);
    d->span->setToolTip(QStringLiteral("Spanned files are not supported."));
    // The slider runs over the frames the choices save (a 300-frame video skipping 2: 1 to 100).
    d->setFramesPerFileMaximum(d->rangeFrames());
    // The encryption boxes change nothing a save writes; they show only for an enciphered save.
    d->encryptData->setChecked(m_encryptDataAndNotes);
    d->saveEncrypted->setChecked(m_saveEncrypted);
    d->encryptData->setVisible(m_saveEncrypted);
    d->saveEncrypted->setVisible(m_saveEncrypted);
    d->saveAsBayer->setChecked(m_saveAsBayer);
    d->saveAsBayer->setEnabled(m_bayerOffered);
    d->onTypeChange();
    d->enableControls();
    d->updateEstimate();
    d->showListRows(kListRows);
    return d->exec();
}

double CSaveVideoDlg::estimatedMegabytes() const
{
    const SaveVideoFileDialog* d = m_dialog;
    if (!m_estimate)
        return -1;
    const int frames = d->span->isChecked() ? d->framesPerFile->text().toInt() : d->rangeFrames();
    if (frames < 1)
        return -1;
    const int64_t bytes = m_estimate(d->selectedType(), frames);
    if (bytes <= 0)
        return -1;
    // Hundredths, truncated.
    return double(bytes * 100 / 1048576) / 100.0;
}

bool CSaveVideoDlg::IsSequenceFile(const QString& pattern, const QString& name)
{
    const QString patternName = QFileInfo(pattern).fileName();
    // The one wildcard stands before the extension; a '*' in the name itself is a plain character.
    const qsizetype star = patternName.lastIndexOf(QLatin1Char('*'));
    return star >= 0 && videosave::IsSequenceFile(name, patternName.left(star), patternName.mid(star + 1));
}

bool CSaveVideoDlg::IsFileOpenInWindow(const QString& path) const
{
    const QStringList open = m_frame.openWindowPaths();
    return std::any_of(open.begin(), open.end(), [&](const QString& p) { return sameFile(p, path); });
}
