/*
 * A dialog for samples per frame with a read-only data rate: each choice is passed to the owner,
 * and the rate shown is samples per frame times the frame rate. UpdateSamplesPerFrame rebuilds the
 * choices when the frame rate or maximum rate changes and reselects; closing cancels recording
 * with data, unless cameras are still open.
 */
#include "externaldata/acquisition/DaqControlDlg.h"

#include "externaldata/acquisition/StandAloneAcquisition.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CDaqControlDlg::CDaqControlDlg(FrameLink* frame, std::unique_ptr<DaqControlOwner> owner, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_owner(std::move(owner))
{
    setWindowTitle(QStringLiteral("DAQ Control"));
    auto* group = new QGroupBox(QStringLiteral("Data"), this);
    group->setObjectName(fw::ctrlName(IDC_DATA));
    m_combo = new QComboBox(group);
    m_combo->setObjectName(fw::ctrlName(IDC_SAMPLES));
    // This fixed list shows until the first UpdateSamplesPerFrame replaces it with choices
    // computed for the frame rate.
    for (const char* item : {"1",   "2",    "4",    "5",    "8",    "10",   "16",   "20",   "25",   "32",
                             "40",  "50",   "64",   "80",   "100",  "125",  "128",  "160",  "200",  "250",
                             "256", "320",  "400",  "500",  "625",  "640",  "800",  "1000", "1250", "1280",
                             "1600", "2000", "2500", "3200", "4000", "5000", "6400", "8000", "10000"})
        m_combo->addItem(QString::fromLatin1(item));
    m_rate = new QLineEdit(group);
    m_rate->setObjectName(fw::ctrlName(IDC_RATE));
    m_rate->setReadOnly(true);
    auto* setup = new QPushButton(QStringLiteral("Setup"), group);
    setup->setObjectName(fw::ctrlName(IDC_SETUP));
    auto* form = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Samples/frame"), group));
    row->addWidget(m_combo);
    form->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Data Rate (Hz)"), group));
    row->addWidget(m_rate);
    form->addLayout(row);
    form->addWidget(setup);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(fw::ctrlName(IDC_CLOSE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &CDaqControlDlg::reject);
    // activated fires only on a choice made by the user, not on setCurrentIndex, so the
    // programmatic selections below call ApplySamplesPerFrame themselves.
    connect(m_combo, &QComboBox::activated, this, [this] { ApplySamplesPerFrame(); });
}

CDaqControlDlg::~CDaqControlDlg() = default;

void CDaqControlDlg::UpdateSamplesPerFrame(int requested, int frameRate, int maxRate, bool tenMegahertz)
{
    m_frameRate = frameRate;
    // A frame rate of 0 would divide; no choice is then possible but 1.
    const int clamped = std::max(1, frameRate > 0 ? std::min(requested, maxRate / frameRate) : 1);
    // m_frameRate is stored before this early return, so the rate shown later uses the new frame
    // rate even when the list is kept.
    if (float(frameRate) == m_lastFrameRate && maxRate == m_lastMaxRate)
        return;
    m_combo->clear();
    for (const int spf : acquisition::SamplesPerFrameChoices(frameRate, maxRate, tenMegahertz))
        m_combo->addItem(QString::number(spf));
    m_lastFrameRate = float(frameRate);
    m_lastMaxRate = maxRate;
    int chosen = -1;
    // Picks the last listed item not above the clamp; when none qualifies, index -1 leaves nothing
    // selected.
    for (int i = 0; i < m_combo->count(); ++i) {
        const QString text = m_combo->itemText(i);
        if (!text.isEmpty() && text.toInt() <= clamped)
            chosen = i;
    }
    m_combo->setCurrentIndex(chosen);
    // Called directly because setCurrentIndex does not emit activated.
    ApplySamplesPerFrame();
}

int CDaqControlDlg::samplesPerFrame() const
{
    // No selection, or text that is not a number, counts as 1.
    return m_combo->currentIndex() < 0 ? 1 : std::max(1, m_combo->currentText().toInt());
}

void CDaqControlDlg::ApplySamplesPerFrame()
{
    const int spf = samplesPerFrame();
    m_owner->samplesPerFrameChosen(spf);
    SetDataRate(spf, m_frameRate);
}

void CDaqControlDlg::SetDataRate(int samplesPerFrame, int frameRate)
{
    // The product is taken in long long, so that a large choice times a high frame rate does not
    // overflow int.
    m_rate->setText(QString::number(static_cast<long long>(samplesPerFrame) * frameRate));
}

void CDaqControlDlg::reject()
{
    // Cancelling is refused while any camera is open.
    if (m_owner->camerasOpen()) {
        fw::prompt().message(QStringLiteral("You must close all cameras before canceling 'Record with Data'"));
        return;
    }
    if (m_frame) {
        // Switches recording with data off in the record options and saves them before the dialog
        // closes.
        m_frame->recordOptions().useTavro = 0;
        m_frame->recordOptions().SaveRecordingSettings(m_frame->defaultViewZoom());
    }
    QDialog::reject();
}
