/*
 * Builds the Scaled Settings, Time History and Graph Configuration dialogs, and the two commands
 * that open the first two on the frame's active video. Scaled Settings and Graph Configuration
 * keep their values in public fields: exec copies them into the widgets and accept copies them
 * back, so callers set fields before exec and read them after Accepted. Time History reads the
 * video through the PixelHistoryVideo adapter, compiles values into PixelHistory with progress and
 * an optional cancel from FrameLink, and then plots or exports one series chosen by two radio
 * groups. The adapter holds its view through a QPointer, so its calls fall back to zero, empty or
 * false once the view is gone.
 */
#include "analysis/PixelDialogs.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/FileDialogs.h"
#include "core/FrameLink.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <charconv>

namespace {

template <class W>
W* named(W* w, int id)
{
    // The same pointer is returned, so a widget can be made, named and stored in one expression.
    w->setObjectName(fw::ctrlName(id));
    return w;
}

// A video view as the time history reads it.
class AviPixelHistory : public PixelHistoryVideo {
public:
    explicit AviPixelHistory(CAVIView* view) : m_view(view) {}
    int frameCount() const override { return m_view ? m_view->frameCount() : 0; }
    int zeroFrame() const override { return m_view ? m_view->zeroFrame() : 0; }
    int frameRate() const override { return m_view ? m_view->recordedRate() : 0; }
    QString path() const override
    {
        const CAVIDoc* doc = m_view ? m_view->GetDocument() : nullptr;
        return doc ? doc->pathName() : QString();
    }
    void pixelScaling(double& scale, double& offset) const override
    {
        if (m_view)
            m_view->GetPixelScaling(scale, offset);
    }
    QString scaleLabel() const override { return m_view ? m_view->GetPixelScaleLabel() : QString(); }
    // Turns the reticle on if it is off, so a compile always has a position to sample; with no
    // view it answers a null point.
    QPoint reticleOn() override
    {
        if (!m_view)
            return {};
        if (!m_view->IsReticleOn())
            m_view->EnableReticle(true);
        QPoint p;
        m_view->GetReticlePosition(p);
        return p;
    }
    // On failure shown and raw are left untouched. On success both pixels are read at the same
    // reticle position, taken after the sample.
    bool sample(int frame, bool paint, ImageViewInfo::Pixel& shown, ImageViewInfo::Pixel& raw) override
    {
        if (!m_view || !m_view->SampleReticle(frame, paint))
            return false;
        QPoint p;
        m_view->GetReticlePosition(p);
        shown = m_view->displayedPixel(p);
        raw = m_view->rawPixel(p);
        return true;
    }
    void stopPlayback() override
    {
        if (m_view)
            m_view->StopPlayback();
    }
    void showFrame(int frame) override
    {
        if (m_view)
            m_view->SetCurrentFrame(frame);
    }

private:
    // The view is not owned; the QPointer becomes null when the view is destroyed, and every
    // method checks it first.
    QPointer<CAVIView> m_view;
};

// %g gives the shortest form up to six significant digits: 1.0 shows as "1", 0.25 as "0.25" and
// 1234567 as "1.23457e+06".
QString gText(double v) { return QString::asprintf("%g", v); }

} // namespace

// The caller owns the adapter but not the view, which must stay alive for the adapter to answer
// anything but defaults.
std::unique_ptr<PixelHistoryVideo> PixelHistoryOf(CAVIView* view) { return std::make_unique<AviPixelHistory>(view); }

double LeadingNumber(const QString& text)
{
    // Trimmed first because std::from_chars does not skip leading whitespace.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // std::from_chars rejects a leading '+', so exactly one is skipped: " +2.5kg" gives 2.5, while
    // "++1" still fails and gives 0.
    if (first != last && *first == '+')
        ++first;
    double v = 0.0;
    // from_chars ignores the locale and stops at the first character that cannot continue the
    // number; empty text or "abc" fails and gives 0.
    return std::from_chars(first, last, v).ec == std::errc() ? v : 0.0;
}

// ---- Scaled Settings ----

CScaledSettingsDlg::CScaledSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Scaled Settings"));
    auto* form = new QFormLayout(this);
    m_label = named(new QLineEdit(this), 1544);
    m_scale = named(new QLineEdit(this), 1009);
    m_offset = named(new QLineEdit(this), 1534);
    form->addRow(QStringLiteral("Label:"), m_label);
    form->addRow(QStringLiteral("Scale:"), m_scale);
    form->addRow(QStringLiteral("Offset:"), m_offset);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

int CScaledSettingsDlg::exec()
{
    // Filled on every exec, so a reused dialog shows the fields as they are now rather than what
    // was typed last time.
    m_offset->setText(gText(offset));
    m_scale->setText(gText(scale));
    m_label->setText(label);
    return QDialog::exec();
}

void CScaledSettingsDlg::accept()
{
    // The fields change only on OK. Text with no leading number is stored as 0, so a typed "abc"
    // scale is saved as 0.
    offset = LeadingNumber(m_offset->text());
    scale = LeadingNumber(m_scale->text());
    label = m_label->text();
    QDialog::accept();
}

// ---- Time History ----

QString ChooseHistoryExportPath(const QString& proposed)
{
    // Opens over whichever window is active, with the txt extension and a *.txt filter, starting
    // from the proposed name.
    return ChooseSavePath(QApplication::activeWindow(), QString(), QStringLiteral("txt"), QStringLiteral("(*.txt)"),
                          proposed);
}

// video is kept by reference and must outlive the dialog; DoModalFor does this by keeping the
// adapter on its own stack.
CTimeHistoryDlg::CTimeHistoryDlg(PixelHistoryVideo& video, FrameLink* frame,
                                 std::function<QString(const QString& proposed)> chooseExportPath, QWidget* parent)
    : QDialog(parent), chooseExportPath(std::move(chooseExportPath)), m_video(video), m_frame(frame)
{
    setWindowTitle(QStringLiteral("Time History"));
    // Opened over the XY Position window at the screen's top; modal, it could not be moved back.
    fw::keepOnScreen(this);
    // An empty scale label falls back to "Scaled"; the same text captions the radio button and the
    // saved-file message.
    m_scaledLabel = video.scaleLabel().isEmpty() ? QStringLiteral("Scaled") : video.scaleLabel();
    auto* layout = new QVBoxLayout(this);
    m_progress = named(new QProgressBar(this), 1535);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    // No listener is passed, so the dialog does not react to zoom or pan. When the plot module
    // cannot load, this is a label that shows why and draws nothing.
    m_plot = makePlotArea(this, nullptr);
    named(m_plot->widget(), 1537)->setMinimumSize(480, 280);
    layout->addWidget(m_plot->widget(), 1);

    auto* row = new QHBoxLayout;
    // Button ids are list positions 0, 1, 2, and dataChoice and axisChoice cast those ids straight
    // to PixelHistory::Data and Axis. Each click replots with the new choice.
    const auto group = [this, row](const char* title, std::initializer_list<std::pair<int, const char*>> buttons,
                                   QButtonGroup*& out) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* v = new QVBoxLayout(box);
        out = new QButtonGroup(this);
        int index = 0;
        for (const auto& [id, caption] : buttons) {
            auto* b = named(new QRadioButton(QString::fromLatin1(caption), box), id);
            out->addButton(b, index++);
            v->addWidget(b);
        }
        row->addWidget(box);
        connect(out, &QButtonGroup::idClicked, this, [this] { Plot(); });
    };
    group("Data", {{1018, "Displayed"}, {1538, "Raw"}, {1539, "Scaled"}}, m_data);
    group("X Axis", {{1540, "Frame"}, {1541, "Time"}}, m_axis);
    // These lookups rely on PixelHistory::Scaled and Time equalling the positions of the Scaled
    // and Time captions. setChecked does not emit idClicked, so nothing is plotted before a
    // compile.
    m_data->button(PixelHistory::Scaled)->setText(m_scaledLabel);
    m_data->button(PixelHistory::Scaled)->setChecked(true);
    m_axis->button(PixelHistory::Time)->setChecked(true);
    auto* side = new QVBoxLayout;
    m_position = named(new QLabel(this), 1529);
    side->addWidget(m_position);
    // slot is generic, so each lambda is passed to connect unchanged.
    const auto button = [this, side](int id, const char* caption, auto slot) {
        auto* b = named(new QPushButton(QString::fromLatin1(caption), this), id);
        connect(b, &QPushButton::clicked, this, slot);
        side->addWidget(b);
        return b;
    };
    button(1536, "Compile", [this] { OnCompile(); });
    button(1378, "Export", [this] { OnExport(); });
    button(1, "Close", [this] { accept(); });
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row);
}

CTimeHistoryDlg::~CTimeHistoryDlg() = default;

namespace {

// The frame's active window when it is a video; says so when it is none.
CAVIView* activeVideoOrSay(FrameLink* frame)
{
    // A null frame, a frame window that is not a MainFrame, and an active view that is not a video
    // all end in the message and a null return.
    auto* main = frame ? dynamic_cast<fw::MainFrame*>(frame->frameWindow()) : nullptr;
    auto* video = main ? qobject_cast<CAVIView*>(main->activeView()) : nullptr;
    if (!video)
        fw::prompt().message(QStringLiteral("No active video window open."));
    return video;
}

} // namespace

void ScaledSettingsOfActiveVideo(FrameLink* frame, QWidget* parent)
{
    CAVIView* video = activeVideoOrSay(frame);
    if (!video)
        return;
    CScaledSettingsDlg dlg(parent);
    // The dialog starts from the video's current scaling and label. They are written back only on
    // OK, the scaling and the label in separate calls.
    video->GetPixelScaling(dlg.scale, dlg.offset);
    dlg.label = video->GetPixelScaleLabel();
    if (dlg.exec() != QDialog::Accepted)
        return;
    video->SetPixelScaling(dlg.scale, dlg.offset);
    video->SetPixelScaleLabel(dlg.label);
}

void TimeHistoryOfActiveVideo(FrameLink* frame, QWidget* parent)
{
    CAVIView* video = activeVideoOrSay(frame);
    if (!video)
        return;
    // Without its plot the values still compile and export.
    PlotsAvailableOrSay();
    CTimeHistoryDlg::DoModalFor(video, frame, parent);
}

int CTimeHistoryDlg::DoModalFor(CAVIView* view, FrameLink* frame, QWidget* parent)
{
    // A null view is rejected without showing anything.
    if (!view)
        return QDialog::Rejected;
    // The adapter lives on this stack for the whole modal exec, as the dialog's reference to it
    // requires.
    AviPixelHistory video(view);
    video.stopPlayback();
    CTimeHistoryDlg dlg(video, frame, ChooseHistoryExportPath, parent);
    return dlg.exec();
}

// checkedId is -1 when no button is checked; the constructor checks one button in each group, so
// normally this is a list position.
int CTimeHistoryDlg::dataChoice() const { return m_data->checkedId(); }
int CTimeHistoryDlg::axisChoice() const { return m_axis->checkedId(); }

void CTimeHistoryDlg::setChoices(int data, int axis)
{
    // An id with no button leaves that group's choice as it was; the plot is redrawn either way.
    if (QAbstractButton* b = m_data->button(data))
        b->setChecked(true);
    if (QAbstractButton* b = m_axis->button(axis))
        b->setChecked(true);
    Plot();
}

void CTimeHistoryDlg::OnCompile()
{
    const int count = m_video.frameCount();
    // Clamped so that zero or one frame gives the range 0..0 instead of a reversed one.
    m_progress->setRange(0, std::max(count - 1, 0));
    m_progress->setValue(0);
    // The frame's processing window carries the cancel; without it the compile runs to the end.
    const bool processing = m_frame && m_frame->beginProcessing(QStringLiteral("Time History"),
                                                                 QStringLiteral("Compiling pixel values..."));
    QElapsedTimer sinceStep;
    sinceStep.start();
    int shownPercent = -1;
    const PixelHistory::End end = m_history.compile(m_video, [&](int i) {
        // Worked out in 64 bits so i*100 cannot overflow on long videos. For example, count 201
        // and i 100 give 50; a video of one frame reports 100.
        const int percent = count > 1 ? int(int64_t(i) * 100 / (count - 1)) : 100;
        // Events are handled at each percent and at least every tenth of a second, not per frame.
        if (percent == shownPercent && sinceStep.elapsed() < 100)
            return true;
        shownPercent = percent;
        sinceStep.restart();
        // The video follows the compile at each step rather than at every frame.
        m_video.showFrame(i);
        m_progress->setValue(i);
        // Returning false stops the compile; that happens only when the processing window exists
        // and its step reports a cancel.
        return !processing || m_frame->stepProcessing(percent);
    });
    if (processing)
        m_frame->endProcessing();
    const QPoint p = m_history.reticle();
    m_position->setText(QStringLiteral("%1,%2").arg(p.x()).arg(p.y()));
    // After a cancel or an unreadable frame, the bar rests on the last frame compiled.
    m_progress->setValue(std::max(m_history.frames() - 1, 0));
    // Named as the plot, the export and the Play page count it: from the zero frame.
    if (end == PixelHistory::End::Unreadable)
        fw::prompt().message(QStringLiteral("Frame %1 could not be read; the values stop before it.")
                                 .arg(m_history.frames() - m_video.zeroFrame()));
    Plot();
}

void CTimeHistoryDlg::Plot()
{
    // A single curve is black. With several curves, curve c takes the colour at index c, so the
    // series is expected to have at most three curves.
    static const QColor kColours[3] = {Qt::red, Qt::darkGreen, Qt::blue};
    m_plot->clearGraphs();
    const auto axis = PixelHistory::Axis(axisChoice());
    const PixelHistory::Series s = m_history.series(PixelHistory::Data(dataChoice()), axis);
    // One point buffer sized to the x values is reused for every curve, so each y column is read
    // over the length of x.
    std::vector<QPointF> points(s.x.size());
    for (size_t c = 0; c < s.y.size(); ++c) {
        const int g = m_plot->addGraph(s.y.size() == 1 ? QColor(Qt::black) : kColours[c]);
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = QPointF(s.x[i], s.y[c][i]);
        m_plot->setGraphData(g, points);
    }
    m_plot->setAxisLabels(PixelHistory::axisCaption(axis), QString());
    m_plot->rescaleAxes();
    // false draws at once, so the plot follows the choice before the click handler returns.
    m_plot->replot(false);
}

void CTimeHistoryDlg::OnExport()
{
    // Compile must run first; exporting an empty history only shows the message.
    if (m_history.empty()) {
        fw::prompt().message(QStringLiteral("Nothing to export.  You must compile the values before exporting."));
        return;
    }
    const QString proposed = PixelHistory::defaultExportName(m_video.path(), m_history.reticle());
    // An empty path means the user cancelled, and nothing is written.
    const QString path = chooseExportPath(proposed);
    if (path.isEmpty())
        return;
    const auto data = PixelHistory::Data(dataChoice());
    const auto axis = PixelHistory::Axis(axisChoice());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file untouched.
    QSaveFile file(path);
    const QByteArray text = m_history.exportText(data, axis);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        fw::prompt().message(QStringLiteral("An error occurred during the save operation."));
        return;
    }
    // The message names the data and axis that were written, using the video's own scaled label.
    fw::prompt().info(PixelHistory::savedMessage(data, axis, m_scaledLabel, path));
}

// ---- Graph Configuration ----

CGraphConfigDlg::CGraphConfigDlg(const std::array<bool, kChannels>& acquired, QWidget* parent)
    : QDialog(parent), m_acquired(acquired)
{
    setWindowTitle(QStringLiteral("Graph Configuration"));
    auto* grid = new QGridLayout(this);
    // Both lists allow multiple selection, so Add and Remove can move several channels in one
    // click.
    m_shown = named(new QListWidget(this), 1204);
    m_hidden = named(new QListWidget(this), 1205);
    for (QListWidget* list : {m_shown, m_hidden})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(new QLabel(QStringLiteral("Displayed"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Not Displayed"), this), 0, 2);
    grid->addWidget(m_shown, 1, 0, 2, 1);
    grid->addWidget(m_hidden, 1, 2, 2, 1);
    auto* add = named(new QPushButton(QStringLiteral("<< Add"), this), 1206);
    auto* remove = named(new QPushButton(QStringLiteral("Remove >>"), this), 1207);
    grid->addWidget(add, 1, 1);
    grid->addWidget(remove, 2, 1);
    m_units = named(new QCheckBox(QStringLiteral("Use Units."), this), 1208);
    m_yLabel = named(new QCheckBox(QStringLiteral("Y Label"), this), 1209);
    m_yEdit = named(new QLineEdit(this), 1210);
    // -1 is allowed, meaning no Y-label channel. The validator lets partial input through, so
    // accept checks the range again.
    m_yEdit->setValidator(new QIntValidator(-1, kChannels - 1, m_yEdit));
    grid->addWidget(m_units, 3, 0);
    grid->addWidget(m_yLabel, 4, 0);
    grid->addWidget(m_yEdit, 4, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 5, 0, 1, 3);
    connect(add, &QPushButton::clicked, this, &CGraphConfigDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CGraphConfigDlg::OnRemove);
    connect(m_yLabel, &QCheckBox::clicked, this, &CGraphConfigDlg::OnYLabel);
    connect(m_units, &QCheckBox::clicked, this, &CGraphConfigDlg::OnUseUnits);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CGraphConfigDlg::exec()
{
    // OnUseUnits runs last so the Y-label controls' enabled state matches the units box. The
    // Y-label box is checked exactly when a channel is set.
    m_yEdit->setText(QString::number(yLabelChannel));
    fillLists();
    m_units->setChecked(useUnits);
    m_yLabel->setChecked(yLabelChannel != -1);
    OnUseUnits();
    return QDialog::exec();
}

void CGraphConfigDlg::accept()
{
    // Add and Remove change displayed directly, and OnYLabel sets yLabelChannel directly, so here
    // only the units choice and the typed channel are taken.
    useUnits = m_units->isChecked();
    bool ok = false;
    const int typed = m_yEdit->text().toInt(&ok);
    // Text that is empty or out of range, such as "64", leaves yLabelChannel as it was.
    if (ok && typed >= -1 && typed < kChannels)
        yLabelChannel = typed;
    QDialog::accept();
}

// Only acquired channels are listed. A channel that is displayed but not acquired appears in
// neither list. Each item's text is the channel number, which OnAdd and OnRemove parse back.
void CGraphConfigDlg::fillLists()
{
    m_shown->clear();
    m_hidden->clear();
    for (int c = 0; c < kChannels; ++c)
        if (m_acquired[size_t(c)])
            (displayed[size_t(c)] ? m_shown : m_hidden)->addItem(QString::number(c));
}

void CGraphConfigDlg::OnAdd()
{
    // Rebuilding the lists afterwards also clears the selection.
    for (QListWidgetItem* item : m_hidden->selectedItems())
        displayed[size_t(item->text().toInt())] = true;
    fillLists();
}

void CGraphConfigDlg::OnRemove()
{
    // The Y-label channel keeps its number even when it leaves the display.
    for (QListWidgetItem* item : m_shown->selectedItems())
        displayed[size_t(item->text().toInt())] = false;
    fillLists();
}

void CGraphConfigDlg::OnYLabel()
{
    // Unchecking clears the channel to -1 and shows it in the edit.
    if (!m_yLabel->isChecked()) {
        yLabelChannel = -1;
        m_yEdit->setText(QStringLiteral("-1"));
        return;
    }
    // Checking takes the lowest selected displayed channel: with 5 and 2 selected, 2 is used.
    int first = kChannels;
    for (QListWidgetItem* item : m_shown->selectedItems())
        first = std::min(first, item->text().toInt());
    if (first < kChannels) {
        yLabelChannel = first;
        m_yEdit->setText(QString::number(first));
    } else if (yLabelChannel == -1) {
        m_yLabel->setChecked(false);
        fw::prompt().message(QStringLiteral("You must select a displayed channel."));
    }
}

void CGraphConfigDlg::OnUseUnits()
{
    // The Y-label box and channel edit can only be changed while units are used.
    const bool on = m_units->isChecked();
    m_yLabel->setEnabled(on);
    m_yEdit->setEnabled(on);
}
