/*
 * Builds the docked control panel and keeps it in step with the camera shown in the view. Buttons,
 * lists and radio buttons do no work themselves: they emit command or selectionChanged with a
 * control id, and the owner answers by calling the matching Apply or Fill method. Fill methods
 * read values from the camera and view and rebuild the lists. Apply methods pass the chosen entry
 * to the view, read back the value that was taken and show it, which may differ from the choice.
 * UpdateState enables controls from the connection and engage flags and sets the status text,
 * which CColorCtrl colours and can blink.
 */
#include "kandro/ControlPanel.h"

#include "kandro/AutoDownload.h"
#include "kandro/CameraAbstract.h"
#include "kandro/KandroView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kandro {

CColorCtrl::CColorCtrl(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // Each timer tick flips the phase between 0 and 1 and repaints, so blinking alternates the two
    // phase colours.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase ^= 1;
        apply();
    });
    apply();
}

void CColorCtrl::SetTextColor(const QColor& colour)
{
    m_steady = colour;
    apply();
}

// Nothing is repainted here: the new colours show on the next tick or on StartBlink.
void CColorCtrl::SetTextBlinkColors(const QColor& phase0, const QColor& phase1)
{
    m_phases[0] = phase0;
    m_phases[1] = phase1;
}

// Blinking always restarts at phase 0; a period of zero or less keeps the timer's previous
// interval.
void CColorCtrl::StartBlink(int periodMs)
{
    m_timer.stop();
    m_phase = 0;
    if (periodMs > 0)
        m_timer.setInterval(periodMs);
    m_timer.start();
    apply();
}

void CColorCtrl::StopBlink()
{
    m_timer.stop();
    m_phase = 0;
    apply();
}

// The steady colour is used only while the timer is stopped.
QColor CColorCtrl::currentColor() const { return m_timer.isActive() ? m_phases[m_phase] : m_steady; }

// The colour goes into the WindowText palette role, which QLabel uses to draw its text.
void CColorCtrl::apply()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, currentColor());
    setPalette(p);
}

namespace {

QComboBox* listBox(QWidget* parent, const QStringList& items, bool showsText)
{
    auto* box = new QComboBox(parent);
    box->addItems(items);
    if (showsText) {
        // The box may show a value that is not among its items (what the camera reports).
        box->setEditable(true);
        // A read-only line edit lets setEditText show such a value while the user can still only
        // pick listed items.
        box->lineEdit()->setReadOnly(true);
    }
    return box;
}

// The integer a text starts with, as the panel reads its boxes.
int leadingInt(const QString& text)
{
    // Skips leading blanks and one sign, then takes the digits. For example, " 640x480" gives 640.
    // Text with no digits, or a number too large for int, gives 0, because QString::toInt returns
    // 0 when it fails.
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    int j = i;
    if (j < text.size() && (text[j] == u'-' || text[j] == u'+'))
        ++j;
    while (j < text.size() && text[j].isDigit())
        ++j;
    return text.mid(i, j - i).toInt();
}

} // namespace

CControlPanel::CControlPanel(QWidget* parent) : QDockWidget(QStringLiteral("Control Panel"), parent)
{
    setObjectName(QStringLiteral("controlPanel"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    // Each button is stored by id so that button() and UpdateState can find it. A click only emits
    // command(id).
    auto makeButton = [this, body](int id, const QString& text) {
        auto* b = new QPushButton(text, body);
        m_buttons.insert(id, b);
        connect(b, &QPushButton::clicked, this, [this, id] { emit command(id); });
        return b;
    };

    auto* camera = new QGroupBox(QStringLiteral("Camera"), body);
    auto* cameraLayout = new QFormLayout(camera);
    m_address = new QLineEdit(camera);
    m_address->setEnabled(false);
    cameraLayout->addRow(m_address);
    auto* connectRow = new QHBoxLayout;
    connectRow->addWidget(makeButton(kCmdConnect, QStringLiteral("Connect")));
    connectRow->addWidget(makeButton(kCmdProperties, QStringLiteral("Properties")));
    cameraLayout->addRow(connectRow);
    m_model = new QLineEdit(QStringLiteral("Not Connected"), camera);
    m_model->setReadOnly(true);
    cameraLayout->addRow(QStringLiteral("Camera Model / Name"), m_model);
    column->addWidget(camera);

    auto* settings = new QGroupBox(QStringLiteral("Camera Settings"), body);
    auto* settingsLayout = new QFormLayout(settings);
    m_rate = listBox(settings, {"50", "60", "125", "250", "500", "1000"}, true);
    m_size = listBox(settings, {"640x480", "320x240"}, true);
    m_shutter = listBox(settings, {"1x", "2x", "3x", "4x", "5x", "10x", "20x"}, true);
    m_trigger = listBox(settings, {"Start", "25%", "50%", "75%", "End"}, false);
    settingsLayout->addRow(QStringLiteral("Frame Rate (fps)"), m_rate);
    settingsLayout->addRow(QStringLiteral("Resolution"), m_size);
    settingsLayout->addRow(QStringLiteral("Shutter Speed (sec)"), m_shutter);
    settingsLayout->addRow(QStringLiteral("Trigger %"), m_trigger);
    column->addWidget(settings);
    const std::pair<QComboBox*, int> lists[] = {{m_rate, 1005}, {m_size, 1006}, {m_shutter, 1007}, {m_trigger, 1008}};
    for (const auto& [box, id] : lists)
        connect(box, &QComboBox::activated, this, [this, id = id] { emit selectionChanged(id); });

    auto* download = new QGroupBox(QStringLiteral("Auto-Download"), body);
    auto* downloadLayout = new QFormLayout(download);
    m_folder = new QLineEdit(download);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder);
    folderRow->addWidget(makeButton(kCmdBrowse, QStringLiteral("Browse...")));
    downloadLayout->addRow(QStringLiteral("Directory"), folderRow);
    m_prefix = new QLineEdit(download);
    downloadLayout->addRow(QStringLiteral("File Prefix"), m_prefix);
    m_type = listBox(download, {"AVI", "BMP", "TIFF", "RAW"}, false);
    downloadLayout->addRow(QStringLiteral("Type"), m_type);
    connect(m_type, &QComboBox::activated, this, [this] { emit selectionChanged(1014); });
    m_allRadio = new QRadioButton(QStringLiteral("Save All Frames"), download);
    m_rangeRadio = new QRadioButton(QStringLiteral("Save Range"), download);
    auto* group = new QButtonGroup(download);
    group->addButton(m_allRadio, 0);
    group->addButton(m_rangeRadio, 1);
    m_allRadio->setChecked(true);
    m_start = new QLineEdit(download);
    m_end = new QLineEdit(download);
    m_start->setValidator(new QIntValidator(m_start));
    m_end->setValidator(new QIntValidator(m_end));
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_rangeRadio);
    rangeRow->addWidget(m_start);
    rangeRow->addWidget(new QLabel(QStringLiteral(" - "), download));
    rangeRow->addWidget(m_end);
    downloadLayout->addRow(m_allRadio);
    downloadLayout->addRow(rangeRow);
    column->addWidget(download);
    // Stores the radio choice and both bounds, then tells the owner. GetSaveRange reads the
    // widgets directly instead.
    auto takeRange = [this] {
        m_rangeMode = m_rangeRadio->isChecked() ? 1 : 0;
        m_rangeStart = leadingInt(m_start->text());
        m_rangeEnd = leadingInt(m_end->text());
        emit autoDownloadEdited();
    };
    connect(m_prefix, &QLineEdit::editingFinished, this, [this] { emit autoDownloadEdited(); });
    connect(m_start, &QLineEdit::editingFinished, this, takeRange);
    connect(m_end, &QLineEdit::editingFinished, this, takeRange);
    // idClicked fires only on a click, so SetSaveRange's setChecked never emits this command.
    connect(group, &QButtonGroup::idClicked, this, [this, takeRange] {
        takeRange();
        emit command(1023);
    });

    column->addWidget(makeButton(kCmdEngage, QStringLiteral("Engage Auto-Download")));
    column->addWidget(makeButton(kCmdEnd, QStringLiteral("End")));

    auto* statusBox = new QGroupBox(QStringLiteral("Status"), body);
    auto* statusLayout = new QHBoxLayout(statusBox);
    statusLayout->addWidget(new QLabel(QStringLiteral("Camera Status :"), statusBox));
    m_status = new CColorCtrl(statusBox);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setText(QStringLiteral("LIVE"));
    statusLayout->addWidget(m_status);
    column->addWidget(statusBox);
    column->addWidget(makeButton(kCmdTrigger, QStringLiteral("Trigger")));

    auto* player = new QGroupBox(QStringLiteral("Player"), body);
    auto* playerLayout = new QVBoxLayout(player);
    playerLayout->addWidget(makeButton(kCmdLaunchPlayer, QStringLiteral("Launch Tavro Player")));
    column->addWidget(player);
    column->addWidget(makeButton(kCmdCollapse, QStringLiteral("<<")));
    column->addStretch(1);
    setWidget(body);
    // Starts with Save All Frames checked and -1 shown in both range boxes.
    SetSaveRange(0, -1, -1);
}

// An id that was never registered gives a null pointer.
QPushButton* CControlPanel::button(int id) const { return m_buttons.value(id); }

QString CControlPanel::ResolutionEntryFor(int width, int height)
{
    // The sensor's windows are a few lines short of the sizes the modes are known by.
    struct Window {
        int width, height, listedHeight;
    };
    // For example, a camera that reports 320x228 is listed as "320x240". Sizes not in this table
    // are shown as reported.
    static constexpr Window kWindows[] = {{640, 478, 480}, {640, 238, 240}, {320, 228, 240}};
    for (const Window& w : kWindows)
        if (w.width == width && w.height == height)
            height = w.listedHeight;
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

QString CControlPanel::ShutterText(long long ns, int rate)
{
    if (ns <= 0)
        return {};
    const long long step = ShutterStep(rate);
    // Integer division rounds the frame rate down to a multiple of the rate's step. At 125 fps the
    // step is 5, so 2,000,000 ns gives 1/500. At 60 fps the step is 10, so 3,000,000 ns gives 333,
    // then 330, and the text is "1/330".
    const long long n = 1000000000LL / ns / step * step;
    return QStringLiteral("1/%1").arg(n);
}

void CControlPanel::FillCameraLists(CKandroView* view)
{
    CCameraAbstract* camera = view ? view->camera() : nullptr;
    if (!camera)
        return;
    int rate = 0, w = 0, h = 0, ns = 0, edge = 0, percent = 0, frames = 0;
    camera->GetRecordRate(&rate);
    camera->GetImageSize(&w, &h);
    camera->GetShutter(&ns);
    camera->GetTriggerPosition(&edge, &percent, &frames);
    QString model, name;
    camera->GetCameraName(model);
    camera->GetModelName(name);
    m_model->setText(model + QStringLiteral(" / ") + name);
    // count enters as the array's 50 slots; the loop uses whatever count the call leaves.
    int rates[50];
    int count = 50, flag = 0;
    camera->GetRates(rates, &count, &flag);
    m_rate->clear();
    for (int i = 0; i < count; ++i)
        m_rate->addItem(QString::number(rates[i]));
    m_rate->setCurrentIndex(m_rate->findText(QString::number(rate)));
    FillResolutionList(view);
    FillShutterList(view);
    // The percentage picks the list row: 0 gives Start, 100 gives End (row 4). A value between
    // rows is rounded down, so 60 selects "50%".
    m_trigger->setCurrentIndex(percent / 25);
}

void CControlPanel::FillResolutionList(CKandroView* view)
{
    CCameraAbstract* camera = view ? view->camera() : nullptr;
    if (!camera)
        return;
    int rate = 0, w = 0, h = 0;
    // Rate and size come through the view, so the list matches what the view holds.
    view->GetRecordRate(&rate);
    view->GetImageSize(&w, &h);
    int widths[50], heights[50];
    int count = 50, flag = 0;
    // The sizes depend on the rate, which is why ApplyRecordRate refills this list when the rate
    // changes.
    camera->GetSizes(rate, widths, heights, &count, &flag);
    m_size->clear();
    for (int i = 0; i < count; ++i)
        m_size->addItem(QStringLiteral("%1x%2").arg(widths[i]).arg(heights[i]));
    const QString current = ResolutionEntryFor(w, h);
    const int index = m_size->findText(current);
    m_size->setCurrentIndex(index);
    // A size that is not in the list is still shown, because the box is editable.
    if (index < 0)
        m_size->setEditText(current);
}

void CControlPanel::FillShutterList(CKandroView* view)
{
    CCameraAbstract* camera = view ? view->camera() : nullptr;
    if (!camera)
        return;
    const int rate = view->rateCache();
    int current = 0;
    view->GetShutter(&current);
    int list[50];
    int count = 50;
    // The returned exposures are written as text using the same rate step as the current value, so
    // findText can match them.
    if (camera->GetShutterList(rate, list, &count, 0) != kCameraOk)
        count = 0;  // no rate, no list
    m_shutter->clear();
    const QString currentText = ShutterText(current, rate);
    for (int i = 0; i < count && i < 50; ++i)
        m_shutter->addItem(ShutterText(list[i], rate));
    // If the current exposure is not among the entries, the index is -1 and nothing is selected.
    m_shutter->setCurrentIndex(m_shutter->findText(currentText));
}

void CControlPanel::ApplyRecordRate(CKandroView* view)
{
    if (!view || !view->camera())
        return;
    // The old rate is kept as text so it can be compared with the rate the camera actually took.
    const QString old = QString::number(view->rateCache());
    view->SetRecordRate(leadingInt(m_rate->currentText()));
    int rate = 0;
    view->GetRecordRate(&rate);
    const QString now = QString::number(rate);
    m_rate->setCurrentIndex(m_rate->findText(now));
    // The rate is shown even when it is not a list entry.
    if (m_rate->currentIndex() < 0)
        m_rate->setEditText(now);
    // Sizes and shutter speeds depend on the rate, so both lists are rebuilt only when the rate
    // really changed.
    if (now != old) {
        FillResolutionList(view);
        FillShutterList(view);
    }
}

void CControlPanel::ApplyResolution(CKandroView* view)
{
    if (!view || !view->camera())
        return;
    const QString text = m_size->currentText();
    const int w = leadingInt(text);
    // "640x480" gives 640 and 480. Text without an 'x' reads the whole text again, so the height
    // equals the width.
    const int h = leadingInt(text.mid(text.lastIndexOf(u'x') + 1));
    view->SetImageSize(w, h);
    // Refilled after the selection change has finished.
    QMetaObject::invokeMethod(this, [this, view = QPointer<CKandroView>(view)] { FillResolutionList(view); },
                              Qt::QueuedConnection);
}

void CControlPanel::ApplyShutter(CKandroView* view)
{
    if (!view || !view->camera())
        return;
    const QString text = m_shutter->currentText();
    // "1/500" gives n = 500, which is sent as 1,000,000,000 / 500 = 2,000,000 ns. Text without a
    // positive denominator changes nothing.
    const int n = leadingInt(text.mid(text.lastIndexOf(u'/') + 1));
    if (n <= 0)
        return;
    view->SetShutter(int(1000000000LL / n));
    int ns = 0;
    view->GetShutter(&ns);
    // The text is built from the exposure the view reports back, so the box shows what was really
    // set.
    const QString now = ShutterText(ns, view->rateCache());
    m_shutter->setCurrentIndex(m_shutter->findText(now));
    if (m_shutter->currentIndex() < 0)
        m_shutter->setEditText(now);
}

void CControlPanel::ApplyTriggerPosition(CKandroView* view)
{
    if (!view || !view->camera())
        return;
    // Rows 0 to 4 become 0, 25, 50, 75 and 100 percent.
    view->SetTriggerPosition(m_trigger->currentIndex() * 25);
    int percent = 0;
    view->GetTriggerPosition(&percent);
}

void CControlPanel::ApplySaveType(CKandroView* view)
{
    // The list row is passed as it is; it is -1 when nothing is chosen.
    if (view)
        view->SetSaveType(m_type->currentIndex());
}

void CControlPanel::SetDestinationFolder(const QString& folder) { m_folder->setText(folder); }

void CControlPanel::SetFilePrefix(const QString& prefix) { m_prefix->setText(prefix); }

QString CControlPanel::GetFilePrefix() const { return m_prefix->text(); }

QString CControlPanel::GetDestinationFolder() const { return m_folder->text(); }

void CControlPanel::SetSaveType(int index) { m_type->setCurrentIndex(index); }

// Only the widgets and stored fields change: no signal is emitted.
void CControlPanel::SetSaveRange(int mode, int start, int end)
{
    m_rangeMode = mode;
    m_rangeStart = start;
    m_rangeEnd = end;
    (mode == 1 ? m_rangeRadio : m_allRadio)->setChecked(true);
    m_start->setText(QString::number(start));
    m_end->setText(QString::number(end));
}

void CControlPanel::GetSaveRange(int* mode, int* start, int* end) const
{
    *mode = m_rangeRadio->isChecked() ? 1 : 0;
    *start = leadingInt(m_start->text());
    *end = leadingInt(m_end->text());
}

void CControlPanel::SetAddress(const QString& ip)
{
    // Four numbers, each read from the start of its part; a missing part is 0.
    const QStringList parts = ip.split(u'.');
    QStringList bytes;
    for (int i = 0; i < 4; ++i)
        bytes << QString::number(i < parts.size() ? leadingInt(parts[i]) & 0xFF : 0);
    m_address->setText(bytes.join(u'.'));
}

void CControlPanel::SetCollapsedText(bool collapsed)
{
    if (auto* b = button(kCmdCollapse))
        b->setText(collapsed ? QStringLiteral(">>") : QStringLiteral("<<"));
}

void CControlPanel::UpdateState(bool connected, bool engaged, bool triggered, bool saving)
{
    // The address box is always disabled and only displays the address.
    m_address->setEnabled(false);
    if (!connected)
        m_model->setText(QStringLiteral("Not Connected"));
    // Settings can be edited only while connected and not engaged. The range boxes also need Save
    // Range to be checked.
    const bool settings = connected && !engaged;
    for (QWidget* w : std::initializer_list<QWidget*>{m_rate, m_size, m_shutter, m_trigger, m_folder,
                                                      button(kCmdBrowse), m_prefix, m_type, m_allRadio, m_rangeRadio})
        w->setEnabled(settings);
    const bool range = settings && m_rangeRadio->isChecked();
    m_start->setEnabled(range);
    m_end->setEnabled(range);
    // Engage stays usable while engaged, because the same button also disengages.
    button(kCmdEngage)->setEnabled(connected);
    button(kCmdEngage)->setText(engaged ? QStringLiteral("Disengage Auto-Download")
                                        : QStringLiteral("Engage Auto-Download"));
    const StatusLook look = StatusFor(connected, engaged, triggered, saving);
    // statusShown is emitted only when the text changes, not on every update.
    const bool changed = m_status->text() != look.text;
    m_status->setText(look.text);
    if (changed)
        emit statusShown(look.text);
    if (look.blinks) {
        m_status->SetTextBlinkColors(look.phase0, look.phase1);
        // Blinking statuses alternate their two colours every 500 ms. The others stop blinking and
        // use the first colour steadily.
        m_status->StartBlink(500);
    } else {
        m_status->StopBlink();
        m_status->SetTextColor(look.phase0);
    }
    // Makes sure a save type is always selected, falling back to the first row.
    if (m_type->currentIndex() < 0)
        m_type->setCurrentIndex(0);
}

}  // namespace kandro
