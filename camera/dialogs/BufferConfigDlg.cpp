/*
 * Shows the camera's record memory as a row of buffers and lets the user plan new ones or, in the
 * information variant, only inspect them. The dialog holds a bufferplan Plan loaded from the
 * camera. load refreshes that plan and the summary labels, rebuild sets the mode and fills the
 * mode-dependent lists, refillBuffers fills the buffer list, and ShowBuffer shows one buffer and
 * repaints. CBufferMap draws the same buffers as a clickable bar, reading the plan and selection
 * straight from the dialog, and it repaints through the update call in ShowBuffer. Clearing and
 * playback go through the optional callbacks in the links, and each is followed by a fresh load.
 */
#include "camera/dialogs/BufferConfigDlg.h"

#include "camera/CameraAbstract.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace bufferplan;

// The memory as a bar: recorded buffers by their megabytes, planned ones by their frames.
class CBufferMap : public QWidget {
public:
    // The dialog is the Qt parent, and the reference lets the map read m_plan and m_selected
    // directly; at the minimum height the axis sits 30 pixels down.
    explicit CBufferMap(CBufferConfigDlg& dlg) : QWidget(&dlg), m_dlg(dlg) { setMinimumSize(400, 60); }
    // Buffers from the left: recorded ones by their megabytes, planned ones by their frames; at
    // most 32. A recording that rounds to 0 MB still gets a sliver, and the buffers after it show.
    std::vector<QRect> rects() const
    {
        const Plan& plan = m_dlg.m_plan;
        const int bar = height() / 2, w = width();
        std::vector<QRect> out;
        double x = 0;
        const auto& buffers = plan.buffers();
        for (size_t i = 0; i < buffers.size() && i < 32; ++i) {
            const Buffer& b = buffers[i];
            // The two kinds of buffer share the bar on different scales: memory against totalMB,
            // frames against totalFrames. For example, a planned buffer of 250 frames out of 1000
            // on a 400-pixel bar gets 100 pixels. A zero total gives 0, which the minimum below
            // raises to 4.
            double bw = b.recorded ? (plan.totalMB() > 0 ? b.size * double(w) / plan.totalMB() : 0)
                                   : (plan.totalFrames() > 0 ? b.size * double(w) / plan.totalFrames() : 0);
            bw = std::max(bw, 4.0);
            // Positions add up as doubles and are truncated only here, so rounding does not drift.
            // For example, x 99.6 with bw 100.2 gives int(199.8) - int(99.6) = 100 pixels, at
            // least 1. Each rectangle spans from y 4 to 4 pixels above the axis.
            out.emplace_back(int(x), 4, std::max(1, int(x + bw) - int(x)), bar - 8);
            x += bw;
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const Plan& plan = m_dlg.m_plan;
        const int bar = height() / 2, w = width();
        p.setPen(Qt::black);
        p.drawLine(0, bar, w - 1, bar);
        // Nine ticks split the axis into eighths; using w - 1 puts the last tick on the last pixel
        // column.
        for (int i = 0; i <= 8; ++i)
            p.drawLine(i * (w - 1) / 8, bar - 4, i * (w - 1) / 8, bar + 4);
        p.drawText(QRect(w - 40, bar + 6, 40, 16), Qt::AlignRight, QStringLiteral("free"));
        const std::vector<QRect> all = rects();
        for (size_t i = 0; i < all.size(); ++i) {
            // rects() never returns more entries than buffers() holds, so index i is valid here.
            const Buffer& b = plan.buffers()[i];
            const QRect& r = all[i];
            int red, green, blue;
            BufferColour(int(i), &red, &green, &blue);
            p.fillRect(r, QColor(red, green, blue));
            if (int(i) == m_dlg.m_selected) {
                p.setPen(QPen(Qt::black, 2));
                p.drawRect(r.adjusted(1, 1, -1, -1));
            }
            p.setPen(Qt::white);
            // Matches the labels of the buffer list in refillBuffers: a planned buffer in Normal
            // or Incremental mode reads Single, and any other buffer shows its one-based number.
            const bool single = !b.recorded && (plan.mode() == Normal || plan.mode() == Incremental);
            p.drawText(r, Qt::AlignCenter, single ? QStringLiteral("Single") : QString::number(i + 1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const std::vector<QRect> all = rects();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].contains(e->position().toPoint())) {
                // A click selects the buffer under the point through the same path as picking it
                // in the buffer list.
                m_dlg.ShowBuffer(int(i));
                return;
            }
    }

private:
    CBufferConfigDlg& m_dlg;
};

// information selects the read-only variant: another title, the numbers boxed in a group, mode
// index -1 in load, and planning edits disabled in ShowBuffer.
CBufferConfigDlg::CBufferConfigDlg(CCameraAbstract& camera, BufferDialogLinks links, bool information, QWidget* parent)
    : QDialog(parent), m_camera(camera), m_links(std::move(links)), m_info(information), m_mode(new QComboBox(this)),
      m_count(new QComboBox(this)), m_buffer(new QComboBox(this)), m_trigger(new QComboBox(this)),
      m_frames(new QLineEdit(this)), m_triggerValue(new QLineEdit(this)), m_derived(new QLabel(this)),
      m_triggerLabel(new QLabel(this)), m_derivedLabel(new QLabel(this)), m_status(new QLabel(this)),
      m_marker(new QLabel(this)),
      m_open(new QPushButton(QStringLiteral("Open Playback View"), this)),
      m_clearAll(new QPushButton(QStringLiteral("Clear All Buffers"), this)),
      m_clearLast(new QPushButton(QStringLiteral("Clear Last Buffer"), this)), m_map(new CBufferMap(*this))
{
    setWindowTitle(information ? QStringLiteral("Buffer Information") : QStringLiteral("Advanced Buffer Configuration"));
    m_mode->addItems({QStringLiteral("Normal"), QStringLiteral("Incremental"), QStringLiteral("Multi-buffer")});
    m_frames->setValidator(new QIntValidator(0, 2000000000, m_frames));
    m_triggerValue->setValidator(new QIntValidator(-2000000000, 2000000000, m_triggerValue));
    m_marker->setStyleSheet(QStringLiteral("color: red"));
    auto* numbers = new QFormLayout;
    // Each name is both the shown label and the key that load, ShowBuffer and field use to find
    // its label, so a renamed entry must be renamed in those calls too.
    const char* names[] = {"Number of Recorded Buffers", "Number of Free Buffers", "Record Rate", "Total Frames",
                           "Free Frames", "Total Duration", "Free Duration", "Total Memory (MB)", "Width", "Height",
                           "Buffer Duration", "Pre-Recorded Record Rate", "Pre-Recorded Width", "Pre-Recorded Height",
                           "Pre-Recorded Frames", "Pre-Recorded Memory Size", "Pre-Recorded Trigger Type",
                           "Pre-Recorded Trigger Value"};
    for (const char* name : names) {
        auto* label = new QLabel(this);
        m_fields.emplace_back(name, label);
        numbers->addRow(QString::fromLatin1(name) + QLatin1Char(':'), label);
    }
    auto* plan = new QFormLayout;
    plan->addRow(QStringLiteral("Record Mode:"), m_mode);
    plan->addRow(QStringLiteral("Number of Record Buffers to Configure:"), m_count);
    plan->addRow(QStringLiteral("Buffer Number:"), m_buffer);
    plan->addRow(m_marker);
    plan->addRow(QStringLiteral("Buffer Frames:"), m_frames);
    plan->addRow(QStringLiteral("Trigger Mode:"), m_trigger);
    plan->addRow(m_triggerLabel, m_triggerValue);
    plan->addRow(m_derivedLabel, m_derived);
    // ShowBuffer shows these labels again, but only for planned buffers that have a valued trigger
    // and only outside the information variant.
    m_triggerLabel->hide();
    m_derivedLabel->hide();
    auto* sizeAll = new QPushButton(QStringLiteral("Apply Size to All"), this);
    auto* triggerAll = new QPushButton(QStringLiteral("Apply Trigger to All"), this);
    // The object names let rebuild find these two buttons through findChild, since they are not
    // kept as members.
    sizeAll->setObjectName(QStringLiteral("sizeAll"));
    triggerAll->setObjectName(QStringLiteral("triggerAll"));
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {m_clearAll, m_clearLast, sizeAll, triggerAll, m_open})
        row->addWidget(b);
    // Both buttons only close the dialog; RunBufferDialog turns the result into its return value.
    auto* close = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(close, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* columns = new QHBoxLayout;
    if (information) {
        auto* current = new QGroupBox(QStringLiteral("Current Record Settings"), this);
        current->setLayout(numbers);
        columns->addWidget(current);
    } else {
        columns->addLayout(numbers);
    }
    columns->addLayout(plan);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_map);
    layout->addLayout(columns);
    layout->addLayout(row);
    layout->addWidget(m_status);
    layout->addWidget(close);

    // A selection counts as planned when it lies at or past the recorded count and inside the
    // list; the per-buffer edit handlers do nothing otherwise.
    const auto planned = [this] { return m_selected >= m_plan.recorded() && m_selected < int(m_plan.buffers().size()); };
    // load blocks this signal while it sets the index and then calls rebuild itself, so each
    // reload rebuilds once.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    // Entry i asks for i + 1 buffers, and the selection moves to index recorded(), the first
    // buffer after the recorded ones.
    connect(m_count, &QComboBox::activated, this, [this](int i) {
        m_plan.SetMode(MultiBuffer, i + 1);
        refillBuffers(m_plan.recorded());
    });
    connect(m_buffer, &QComboBox::activated, this, [this](int i) { ShowBuffer(i); });
    connect(m_frames, &QLineEdit::editingFinished, this, [this, planned] {
        if (!planned())
            return;
        // An empty field reads as 0 through toInt.
        m_plan.ResizeBuffer(m_selected, m_frames->text().toInt());
        ShowBuffer(m_selected);
    });
    // Unlike the per-buffer edits, this is not gated by planned().
    connect(sizeAll, &QPushButton::clicked, this, [this] {
        m_plan.ApplySizeToAll(m_frames->text().toInt());
        ShowBuffer(m_selected);
    });
    connect(m_trigger, &QComboBox::activated, this, [this, planned](int i) {
        if (!planned())
            return;
        // Switching to burst starts with the buffer's whole frame count as the burst, and
        // switching to percentage starts at 0.
        const int frames = m_plan.buffers()[size_t(m_selected)].size;
        if (i == 0)
            m_plan.SetPercent(m_selected, 0);
        else if (i == 1)
            m_plan.SetBurst(m_selected, frames);
        else
            m_plan.SetRecordOnHigh(m_selected);
        ShowBuffer(m_selected);
    });
    connect(m_triggerValue, &QLineEdit::editingFinished, this, [this, planned] {
        if (!planned())
            return;
        // Record on High (index 2) carries no value, so the field is ignored then.
        if (m_trigger->currentIndex() == 0)
            m_plan.SetPercent(m_selected, m_triggerValue->text().toInt());
        else if (m_trigger->currentIndex() == 1)
            m_plan.SetBurst(m_selected, m_triggerValue->text().toInt());
        ShowBuffer(m_selected);
    });
    // Copies the selected buffer's trigger to all buffers; ShowBuffer runs even without a planned
    // selection, so the map still repaints.
    connect(triggerAll, &QPushButton::clicked, this, [this, planned] {
        if (planned())
            m_plan.ApplyTriggerToAll(m_plan.buffers()[size_t(m_selected)].trigger);
        ShowBuffer(m_selected);
    });
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        // Nothing happens without recorded buffers or without the callback; afterwards, load
        // rereads the camera so the labels and map follow the clear.
        if (m_plan.recorded() > 0 && m_links.clearAll) {
            m_links.clearAll();
            load();
        }
    });
    connect(m_clearLast, &QPushButton::clicked, this, [this] {
        if (m_plan.recorded() > 0 && m_links.clearLast) {
            m_links.clearLast();
            load();
        }
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        // Counted again as the map counted them: a buffer shown as recorded opens.
        const int b = m_selected + 1;
        int most = 0;
        // most starts at 0 and keeps whatever GetMaxBuffers leaves in it.
        m_camera.GetMaxBuffers(&most);
        // The next buffer number, or 1 when it is unknown, yields the count of recorded buffers. A
        // selection beyond that count, or a missing callback, reloads the dialog instead of
        // opening playback.
        if (bufferplan::RecordedBuffers(NextBufferNumber(m_camera).value_or(1), most) < b || !m_links.openPlayback) {
            load();
            return;
        }
        // The text returned by the callback becomes the status line.
        m_status->setText(m_links.openPlayback(b));
    });
    load();
}

// A linear search by name; an unknown name gives an empty string.
QString CBufferConfigDlg::field(const char* name) const
{
    for (const auto& [n, label] : m_fields)
        if (qstrcmp(n, name) == 0)
            return label->text();
    return {};
}

void CBufferConfigDlg::load()
{
    // The plan is rebuilt with the type, rate and size from the links, and the Width and Height
    // shown below are those link values, not values read back from the camera.
    m_plan.Load(m_camera, m_links.cameraType, m_links.rate, m_links.width, m_links.height);
    const auto set = [this](const char* name, const QString& text) {
        for (auto& [n, label] : m_fields)
            if (qstrcmp(n, name) == 0)
                label->setText(text);
    };
    set("Number of Recorded Buffers", QString::number(m_plan.recorded()));
    set("Number of Free Buffers", QString::number(m_plan.free()));
    set("Record Rate", QString::number(m_plan.rate()));
    set("Total Frames", QString::number(m_plan.totalFrames()));
    set("Free Frames", QString::number(m_plan.freeFrames()));
    set("Total Duration", QString::number(m_plan.seconds(m_plan.totalFrames()), 'f', 2));
    set("Free Duration", QString::number(m_plan.seconds(m_plan.freeFrames()), 'f', 2));
    set("Total Memory (MB)", QString::number(m_plan.totalMB()));
    set("Width", QString::number(m_links.width));
    set("Height", QString::number(m_links.height));
    // Cleared until refillBuffers, reached through rebuild, picks the new selection.
    m_selected = -1;
    // A new load always rebuilds, whatever the mode shown.
    m_mode->blockSignals(true);
    // The information variant shows no mode (-1), which rebuild maps to Information; the planning
    // variant starts at Normal.
    m_mode->setCurrentIndex(m_info ? -1 : 0);
    m_mode->blockSignals(false);
    rebuild();
}

void CBufferConfigDlg::rebuild()
{
    const int index = m_mode->currentIndex();
    // The cast takes the combo index as the Mode value, so the order of the mode list in the
    // constructor must match Normal, Incremental, MultiBuffer.
    const Mode mode = index < 0 ? Information : Mode(index);
    // Each rebuild starts the plan over with one buffer to configure; only the count list asks for
    // more.
    m_plan.SetMode(mode, 1);
    m_count->clear();
    if (mode == MultiBuffer) {
        // One entry per free buffer, with at least one; for example, 3 free buffers give 1, 2 and
        // 3.
        for (int i = 1; i <= std::max(1, m_plan.free()); ++i)
            m_count->addItem(QString::number(i));
        m_count->setEnabled(true);
    } else {
        m_count->addItem(QStringLiteral("1"));
        m_count->setEnabled(false);
    }
    m_trigger->clear();
    m_trigger->addItems({QStringLiteral("Trigger Percentage"), QStringLiteral("Burst Record on Trigger")});
    // Record on High exists only outside Multi-buffer mode, and always as index 2, which the
    // trigger handlers and ShowBuffer depend on.
    if (mode != MultiBuffer)
        m_trigger->addItem(QStringLiteral("Record on High"));
    for (const char* name : {"sizeAll", "triggerAll"})
        findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(mode == MultiBuffer);
    // Information selects the last recorded buffer, or -1 when there is none, which ShowBuffer
    // treats as no selection; other modes select the first planned buffer.
    refillBuffers(mode == Information ? m_plan.recorded() - 1 : m_plan.recorded());
}

void CBufferConfigDlg::refillBuffers(int select)
{
    m_buffer->clear();
    const Mode mode = m_plan.mode();
    for (size_t i = 0; i < m_plan.buffers().size(); ++i) {
        const bool single = !m_plan.buffers()[i].recorded && (mode == Normal || mode == Incremental);
        m_buffer->addItem(single ? QStringLiteral("Single") : QString::number(i + 1));
    }
    m_status->setText(m_plan.status());
    ShowBuffer(select);
}

void CBufferConfigDlg::ShowBuffer(int index)
{
    // Out-of-range indices, including -1, clear the selection, and the list then shows nothing
    // selected.
    m_selected = index >= 0 && index < int(m_plan.buffers().size()) ? index : -1;
    m_buffer->setCurrentIndex(m_selected);
    const auto set = [this](const char* name, const QString& text) {
        for (auto& [n, label] : m_fields)
            if (qstrcmp(n, name) == 0)
                label->setText(text);
    };
    // These labels are blanked first so that a planned or absent selection never shows the
    // previous buffer's values.
    const char* pre[] = {"Pre-Recorded Record Rate", "Pre-Recorded Width", "Pre-Recorded Height", "Pre-Recorded Frames",
                         "Pre-Recorded Memory Size", "Pre-Recorded Trigger Type", "Pre-Recorded Trigger Value"};
    for (const char* name : pre)
        set(name, QString());
    m_marker->clear();
    m_open->setEnabled(false);
    // Repaints on every call, including the early return below.
    m_map->update();
    if (m_selected < 0)
        return;
    const Buffer& b = m_plan.buffers()[size_t(m_selected)];
    const bool planning = !b.recorded && !m_info;
    for (QWidget* w : {static_cast<QWidget*>(m_frames), static_cast<QWidget*>(m_trigger), static_cast<QWidget*>(m_triggerValue)})
        w->setEnabled(planning);
    if (b.recorded) {
        m_marker->setText(QStringLiteral("Pre-Recorded Buffer ---->"));
        int record[kSettingsWords] = {};
        // GetSettings takes the one-based buffer number; a nonzero return leaves the pre-recorded
        // labels blank.
        if (m_camera.GetSettings(m_selected + 1, record) == 0) {
            namespace w = settingsword;
            // Any rotation other than 0 or -1 swaps the recorded width and height for display.
            const bool turned = record[w::Rotation] != 0 && record[w::Rotation] != -1;
            set("Pre-Recorded Record Rate", QString::number(record[w::Rate]));
            set("Pre-Recorded Width", QString::number(turned ? record[w::Height] : record[w::Width]));
            set("Pre-Recorded Height", QString::number(turned ? record[w::Width] : record[w::Height]));
            set("Pre-Recorded Frames", QString::number(record[w::FramesRecorded]));
            set("Pre-Recorded Memory Size", QString::number(record[w::SizeMiB]));
            QString type, value;
            // The first matching rule decides: edge code 4 or 5, then a burst count, then a user
            // stop, and otherwise the edge name with the trigger percent; for example, edge 1 with
            // percent 50 reads Rising and 50%.
            if (record[w::Edge] == 4) {
                type = QStringLiteral("On High");
            } else if (record[w::Edge] == 5) {
                type = QStringLiteral("On Low");
            } else if (record[w::BurstFrames] > 0) {
                type = QStringLiteral("Burst Rec");
                value = QString::number(record[w::BurstFrames]);
            } else if (record[w::StoppedByUser]) {
                type = QStringLiteral("Early Stop");
            } else {
                const char* edges[4] = {"", "Rising", "Falling", "Rise/Fall"};
                // The clamp keeps the edge code inside the four names.
                type = QString::fromLatin1(edges[std::clamp(record[w::Edge], 0, 3)]);
                value = QStringLiteral("%1%").arg(record[w::TriggerPercent]);
            }
            set("Pre-Recorded Trigger Type", type);
            set("Pre-Recorded Trigger Value", value);
        }
        m_open->setEnabled(true);
        m_frames->clear();
        m_derived->clear();
        m_triggerLabel->hide();
        m_derivedLabel->hide();
        return;
    }
    m_frames->setText(QString::number(b.size));
    set("Buffer Duration", QStringLiteral("%1 sec").arg(m_plan.seconds(b.size), 0, 'f', 2));
    // A planned buffer's trigger encodes its mode: the kRecordOnHigh value, a negative number
    // meaning minus the burst frames, or otherwise a percentage; for example, -200 shows Burst
    // with 200.
    if (b.trigger == bufferplan::kRecordOnHigh) {
        m_trigger->setCurrentIndex(2);
        m_triggerValue->clear();
        m_triggerValue->setEnabled(false);
    } else if (b.trigger < 0) {
        m_trigger->setCurrentIndex(1);
        m_triggerValue->setText(QString::number(-b.trigger));
        m_triggerLabel->setText(QStringLiteral("Burst Frames"));
        m_derivedLabel->setText(QStringLiteral("Trig/Buf"));
    } else {
        m_trigger->setCurrentIndex(0);
        m_triggerValue->setText(QString::number(b.trigger));
        m_triggerLabel->setText(QStringLiteral("Trigger Percent"));
        m_derivedLabel->setText(QStringLiteral("Pre/Post"));
    }
    // The information variant plans nothing: its planning labels stay hidden.
    const bool labelled = !m_info && b.trigger != bufferplan::kRecordOnHigh;
    m_triggerLabel->setVisible(labelled);
    m_derivedLabel->setVisible(labelled);
    // The value field is shown even in the information variant, where it stays disabled.
    m_triggerValue->setVisible(b.trigger != bufferplan::kRecordOnHigh);
    m_derived->setText(m_plan.DerivedText(m_selected));
}

// Runs modally and returns true only when OK closed it; the dialog lives on the stack and is
// destroyed on return.
bool RunBufferDialog(CCameraAbstract& camera, BufferDialogLinks links, bool information, QWidget* parent)
{
    CBufferConfigDlg dlg(camera, std::move(links), information, parent);
    return dlg.exec() == QDialog::Accepted;
}

QWidget* CBufferConfigDlg::map() const { return m_map; }
