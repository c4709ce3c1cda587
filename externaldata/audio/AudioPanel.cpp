/*
 * Plays one channel of the active playback view's analog data as sound. AttachToActiveView picks
 * the view and its data and fills the channel list with the present slots. OnSelectChannel creates
 * the player once, fills any unset per-channel range, rate and amplitude in the data, and shows
 * them. PrepareSamples turns the chosen channel into 16-bit samples for the player, and OnPlay
 * starts or stops it. The per-channel settings live in the data itself, so switching channels or
 * coming back to the same data restores them.
 */
#include "externaldata/audio/AudioPanel.h"

#include "externaldata/analog/ChannelData.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/PlaybackLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

using fw::named;

CAudioPanel::CAudioPanel(FrameLink* frame, std::function<std::unique_ptr<audio::Output>()> output, QWidget* parent)
    : CPanelDlg(IDD, parent), m_frame(frame), m_makeOutput(std::move(output))
{
    // The timer runs only between setPlaying(true) and setPlaying(false), polling the player every
    // 250 ms while it plays.
    m_status.setInterval(250);
    connect(&m_status, &QTimer::timeout, this, [this] {
        if (m_player)
            m_player->poll();
    });
}

// Finds the edit by the control name that named() gave it in buildPage; findChild yields null when
// no child has that name.
QLineEdit* CAudioPanel::edit(int id) const { return findChild<QLineEdit*>(fw::ctrlName(id)); }

bool CAudioPanel::buildPage(int templateId)
{
    // Only the panel's own template is built; any other id is refused with false.
    if (templateId != IDD)
        return false;
    auto* layout = new QVBoxLayout(this);
    auto* channelGroup = new QGroupBox(QStringLiteral("Audio Channel"), this);
    auto* cg = new QGridLayout(channelGroup);
    m_list = named(new QComboBox(channelGroup), IDC_CHANNEL);
    cg->addWidget(m_list, 0, 0);
    layout->addWidget(channelGroup);

    auto* rateGroup = new QGroupBox(QStringLiteral("Rate Settings"), this);
    auto* rg = new QGridLayout(rateGroup);
    auto addEdit = [](QWidget* parent, QGridLayout* g, int row, int id, const char* caption) {
        g->addWidget(new QLabel(QString::fromLatin1(caption), parent), row, 0);
        auto* e = named(new QLineEdit(parent), id);
        g->addWidget(e, row, 1);
        return e;
    };
    addEdit(rateGroup, rg, 0, IDC_RECORDED_RATE, "Recorded Rate (Hz)")->setReadOnly(true);
    addEdit(rateGroup, rg, 1, IDC_PERCENT, "Play Percent")->setReadOnly(true);
    m_spin = named(new QSpinBox(rateGroup), IDC_SPIN);
    // With its value held at 1, the spin box acts only as an up/down arrow pair: the handler below
    // reads each step and puts it back to 1.
    m_spin->setRange(0, 2);
    m_spin->setValue(1);
    rg->addWidget(m_spin, 1, 2);
    addEdit(rateGroup, rg, 2, IDC_PLAY_RATE, "Play Rate (Hz)")->setReadOnly(true);
    layout->addWidget(rateGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(named(new QPushButton(QStringLiteral("Rewind"), this), IDC_REWIND));
    m_play = named(new QPushButton(QStringLiteral("Play"), this), IDC_PLAY);
    buttons->addWidget(m_play);
    m_loopBox = named(new QCheckBox(QStringLiteral("Loop"), this), IDC_LOOP);
    buttons->addWidget(m_loopBox);
    layout->addLayout(buttons);

    auto* rangeGroup = new QGroupBox(QStringLiteral("Range"), this);
    auto* ng = new QGridLayout(rangeGroup);
    m_allBox = named(new QCheckBox(QStringLiteral("All"), rangeGroup), IDC_ALL);
    m_allBox->setChecked(true);
    ng->addWidget(m_allBox, 0, 0);
    addEdit(rangeGroup, ng, 1, IDC_CENTRE, "Center");
    addEdit(rangeGroup, ng, 2, IDC_BEFORE, "Before");
    addEdit(rangeGroup, ng, 3, IDC_AFTER, "After");
    layout->addWidget(rangeGroup);
    // No role of their own.
    auto* unused = named(new QListWidget(this), IDC_LIST);
    // The list and note edit exist only so their control names can be found.
    unused->hide();
    named(new QLineEdit(this), IDC_NOTE)->hide();

    connect(m_list, &QComboBox::activated, this, [this] { OnSelectChannel(); });
    connect(m_play, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(m_loopBox, &QCheckBox::toggled, this, [this](bool on) {
        m_loop = on;
        if (!m_player)
            return;
        m_player->setLoop(on);
        // A sound held whole loops as it was started, so clearing Loop stops it at once; a
        // streamed one plays on to its end.
        if (!on && m_player->prepared() && m_player->playing() &&
            audio::HeldWhole(m_player->stream().size(), m_recordedRate))
            setPlaying(false);
    });
    // Changing All changes which runs of scans are played, so prepared samples are rebuilt.
    connect(m_allBox, &QCheckBox::toggled, this, [this](bool on) {
        m_all = on;
        rePrepare();
    });
    for (int id : {int(IDC_BEFORE), int(IDC_AFTER)})
        connect(edit(id), &QLineEdit::editingFinished, this, [this] { rePrepare(); });
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) {
        if (v == 1)
            return;
        // Each arrow moves the percent by one, never below 1. For example, at 100, up gives v = 2
        // and a percent of 101. The following setValue(1) fires this handler again, which returns
        // at once on v == 1.
        m_percent = std::max(1, m_percent + v - 1);
        m_spin->setValue(1);
        // The percent is stored back only while the followed view still exists.
        if (followedData() && m_channel >= 0)
            m_data->m_audioRatePercent[size_t(m_channel)] = m_percent;
        edit(IDC_PERCENT)->setText(QString::number(m_percent));
        if (m_player)
            m_player->SetRate(frequency(), false);
        edit(IDC_PLAY_RATE)->setText(QString::number(frequency()));
    });
    // Until a channel is chosen, Play, the spin box and All stay disabled.
    showIdle();
    return true;
}

int CAudioPanel::frequency() const { return audio::PlaybackFrequency(m_percent, m_recordedRate); }

void CAudioPanel::setPlaying(bool on)
{
    if (!m_player)
        return;
    if (on) {
        m_player->Play();
        m_status.start();
    } else {
        m_player->Stop();
        m_status.stop();
    }
    // The caption follows the player's own state, not on, so a Play that did not start still reads
    // "Play".
    m_play->setText(m_player->playing() ? QStringLiteral("Stop") : QStringLiteral("Play"));
}

void CAudioPanel::showIdle()
{
    setPlaying(false);
    m_play->setText(QStringLiteral("Play"));
    // Idle always means 100 percent, so the play rate shown is the recorded rate.
    m_percent = 100;
    edit(IDC_PLAY_RATE)->setText(QString::number(m_recordedRate));
    edit(IDC_PERCENT)->setText(QStringLiteral("100"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_play, m_spin, m_allBox})
        w->setEnabled(false);
}

CChannelData* CAudioPanel::followedData()
{
    // Once the view is gone, m_data is dropped with it, so callers that go through here see null
    // instead of that view's data.
    if (!m_view.get())
        m_data = nullptr;
    return m_data;
}

void CAudioPanel::AttachToActiveView()
{
    PlaybackViewLink* view = m_frame ? m_frame->activePlaybackView() : nullptr;
    const int arrivals = view ? view->channelDataArrivals() : 0;
    // Same view, same count of data arrivals and a filled list: nothing to redo.
    if (view && view == m_view.get() && arrivals == m_dataArrivals && m_list->count() > 0)
        return;
    // The same video with data read anew: the sound playing is the old data's, and so are the
    // channels' ranges and loudness; the channel chosen stays when the new data have it.
    const bool replaced = view && view == m_view.get() && arrivals != m_dataArrivals;
    m_list->clear();
    m_view = view;
    m_dataArrivals = arrivals;
    m_data = view ? dynamic_cast<CChannelData*>(view->channelData()) : nullptr;
    m_channel = -1;
    if (replaced) {
        setPlaying(false);
        if (m_data) {
            // -1 marks a setting as unset; OnSelectChannel fills each one again with its default
            // when its channel is chosen.
            for (auto* field : {&m_data->m_audioRangeA, &m_data->m_audioRangeB, &m_data->m_audioRangeC,
                                &m_data->m_audioRatePercent})
                field->fill(-1);
            m_data->m_audioAmplitude.fill(-1.0f);
        }
    }
    // Data without scans offer no channels and leave the panel idle.
    if (m_data && m_data->m_totalScans > 0) {
        for (int s = 0; s < CChannelData::kSlots; ++s)
            if (m_data->m_channelPresent[size_t(s)])
                m_list->addItem(QString::number(s));
        m_recordedRate = m_data->m_scanRate;
        edit(IDC_RECORDED_RATE)->setText(QString::number(m_recordedRate));
        // m_audioChannel is a list index, not a slot number; it is restored only when the new list
        // is long enough to hold it.
        if (m_data->m_audioChannel >= 0 && m_data->m_audioChannel < m_list->count()) {
            m_list->setCurrentIndex(m_data->m_audioChannel);
            OnSelectChannel();
            return;
        }
    }
    m_list->setCurrentIndex(-1);
    showIdle();
}

void CAudioPanel::OnSelectChannel()
{
    if (!followedData() || m_list->currentIndex() < 0)
        return;
    if (!m_player) {
        // The sound device is tried once per panel. After a failed Init, every later selection
        // returns here and the list stays disabled.
        if (m_deviceTried)
            return;
        m_deviceTried = true;
        auto player = std::make_unique<audio::Player>(m_makeOutput());
        if (!player->Init()) {
            // Said plainly: the machine has no sound output.
            fw::prompt().message(player->error());
            fw::prompt().message(QStringLiteral("Unable To Enable Audio"));
            m_list->setEnabled(false);
            return;
        }
        m_player = std::move(player);
        connect(m_player.get(), &audio::Player::done, this, [this] { setPlaying(false); });
    }
    const int j = m_list->currentIndex();
    m_channel = j;
    m_data->m_audioChannel = j;
    const size_t c = size_t(j);
    const int total = m_data->m_totalScans;
    // Defaults split the scans in half. For example, with 1001 scans, half is 500, so Center and
    // Before become 500 and After becomes 501.
    const int half = total / 2;
    if (m_data->m_audioRangeA[c] < 0)
        m_data->m_audioRangeA[c] = total - half;
    if (m_data->m_audioRangeB[c] < 0)
        m_data->m_audioRangeB[c] = half;
    if (m_data->m_audioRangeC[c] < 0)
        m_data->m_audioRangeC[c] = half;
    if (m_data->m_audioRatePercent[c] < 0)
        m_data->m_audioRatePercent[c] = 100;
    if (m_data->m_audioAmplitude[c] < 0) {
        double lo = 0, hi = 0;
        // The amplitude is worked out once from the channel's scaled range and then kept in the
        // data for later selections.
        m_data->GetScaledRange(j, lo, hi);
        m_data->m_audioAmplitude[c] = audio::ChannelPeak(lo, hi);
    }
    m_peak = m_data->m_audioAmplitude[c];
    m_percent = m_data->m_audioRatePercent[c];
    edit(IDC_CENTRE)->setText(QString::number(m_data->m_audioRangeC[c]));
    edit(IDC_BEFORE)->setText(QString::number(m_data->m_audioRangeB[c]));
    edit(IDC_AFTER)->setText(QString::number(m_data->m_audioRangeA[c]));
    edit(IDC_PERCENT)->setText(QString::number(m_percent));
    PrepareSamples();
    edit(IDC_PLAY_RATE)->setText(QString::number(frequency()));
    for (QWidget* w : std::initializer_list<QWidget*>{m_play, m_spin, m_allBox})
        w->setEnabled(true);
}

void CAudioPanel::PrepareSamples()
{
    if (!m_player || !followedData() || m_channel < 0 || size_t(m_channel) >= m_data->m_channelArrays.size())
        return;
    const std::vector<float>& raw = m_data->m_channelArrays[size_t(m_channel)];
    if (int(raw.size()) != m_data->m_totalScans)
        fw::prompt().message(QStringLiteral("Data lengths don't match"));
    // The array index is mapped to its slot, because the scale and offset are kept per slot.
    const int slot = m_data->slotOfArray(m_channel);
    std::vector<float> scaled(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        scaled[i] = raw[i] * m_data->m_scale[size_t(slot)] + m_data->m_offset[size_t(slot)];
    const auto runs = audio::ChooseRuns(int(raw.size()), m_all, edit(IDC_CENTRE)->text().toInt(),
                                        edit(IDC_BEFORE)->text().toInt(), edit(IDC_AFTER)->text().toInt());
    // The player gets the scaled values of the chosen runs, converted against the channel's peak,
    // at the current play frequency and loop setting.
    m_player->prepare(audio::ToPcm16(scaled.data(), runs, m_peak), frequency(), m_loop);
}

void CAudioPanel::rePrepare()
{
    // Only samples already prepared are rebuilt; otherwise OnPlay prepares them when it is needed.
    if (m_player && m_player->prepared())
        PrepareSamples();
}

void CAudioPanel::OnPlay()
{
    if (!m_player)
        return;
    if (!m_player->prepared())
        PrepareSamples();
    // Prepared or not, each press toggles between playing and stopped.
    setPlaying(!m_player->playing());
}
