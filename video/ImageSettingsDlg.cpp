/*
 * A non-modal Qt dialog over an ImageSettingsModel, with a colour page and a black-and-white page.
 * Every control is wired to a lambda that changes m_model. Selection and link changes then call
 * refresh, and value changes call notifyOwner, which refreshes and then runs the owner's callback.
 * refresh writes the whole model back into the widgets and chooses the page from colorSource.
 * SetSettings and GetSettings copy the records in and out. Loading and saving go through the
 * model's .lut bytes, with file names from the chooser passed to the constructor.
 */
#include "video/ImageSettingsDlg.h"
#include "core/FrameLink.h"

#include "platform/framework/Prompt.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "platform/widgets/ValueLink.h"
#include "tavro/ui_dlg_1591_imagesettings.h"
#include "tavro/ui_dlg_1592_imagesettingsbw.h"
#include "platform/io/FileSync.h"
#include "platform/widgets/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QSignalBlocker>

using Q = ImageSettingsModel::Quantity;

namespace {
constexpr int kQuantities = ImageSettingsModel::QuantityCount;

// The reverse buttons' two faces: a ramp dark to light, and light to dark once reversed.
QIcon rampIcon()
{
    QIcon icon;
    // The unchecked face runs dark to light and the checked face light to dark, so a checkable
    // button shows the reversed ramp while checked.
    for (bool reversed : {false, true}) {
        QPixmap face(24, 12);
        QPainter p(&face);
        QLinearGradient ramp(0, 0, 24, 0);
        ramp.setColorAt(0, reversed ? Qt::white : Qt::black);
        ramp.setColorAt(1, reversed ? Qt::black : Qt::white);
        p.fillRect(face.rect(), ramp);
        p.end();
        icon.addPixmap(face, QIcon::Normal, reversed ? QIcon::On : QIcon::Off);
    }
    return icon;
}

// Gamma is shown with one decimal, and the other quantities as whole numbers.
QString shown(Q q, const CBasicLutParams& r, int c)
{
    switch (q) {
    case ImageSettingsModel::Brightness:
        return QString::number(r.brightness[c]);
    case ImageSettingsModel::Contrast:
        return QString::number(r.contrast[c]);
    case ImageSettingsModel::Gamma:
        return QString::number(r.gamma[c], 'f', 1);
    default:
        return QString::number(r.expLog[c]);
    }
}
} // namespace

CImageSettingsDlg::CImageSettingsDlg(FileChooser chooseFile, const FrameLink& frame, QWidget* parent)
    : fw::CPagedDialog(parent), m_chooseFile(std::move(chooseFile)), m_frame(frame),
      m_ui(std::make_unique<Ui_dlg_1591>())
{
    m_ui->setupUi(this);
    setModal(false);
    auto* colourPage = new QDialog;
    // Each page gets its widgets from a temporary Ui object, which is discarded once setupUi has
    // built them.
    Ui_dlg_1591().setupUi(colourPage);
    auto* bwPage = new QDialog;
    Ui_dlg_1592().setupUi(bwPage);
    AddPage(colourPage);
    AddPage(bwPage);

    // Colour pointers are red, green and blue, then black for the linked pointer at index 3.
    static const QColor kPointerColours[4] = {Qt::red, Qt::green, Qt::blue, Qt::black};
    for (int i = 0; i < kQuantities; ++i) {
        const Q q = Q(i);
        for (fw::MultiPointerSlider* s : {colourSlide(q), bwSlide(q)}) {
            const bool colour = s == colourSlide(q);
            s->setPointerCount(colour ? 4 : 1);
            // Gamma slides run 10..50 in tenths, matching the model's 1.0..5.0 and its tenths.
            if (q == ImageSettingsModel::Gamma)
                s->setRange(10, 50);
            else
                s->setRange(-128, 127);
            for (int p = 0; p < s->pointerCount(); ++p)
                s->setPointerColor(p, colour ? kPointerColours[p] : Qt::black);
            if (colour)
                s->setPointerSide(ImageSettingsModel::kLinkedPointer, fw::MultiPointerSlider::Side::Above);
        }
        connect(colourSlide(q), &fw::MultiPointerSlider::pointerValueChanged, this, [this, q](int p, int v) {
            // When movePointer sets nothing, the owner is not told.
            if (m_model.movePointer(q, p, v))
                notifyOwner();
        });
        // Black-and-white slides have a single pointer, so its index is ignored.
        connect(bwSlide(q), &fw::MultiPointerSlider::pointerValueChanged, this, [this, q](int, int v) {
            m_model.moveBwPointer(q, v);
            notifyOwner();
        });
        for (int c = 0; c < 3; ++c)
            connect(edit(q, c), &QLineEdit::editingFinished, this, [this, q, c] { onEditFinished(q, c); });
        connect(bwEdit(q), &QLineEdit::editingFinished, this, [this, q] { onBwEditFinished(q); });
    }
    const QIcon ramp = rampIcon();
    QToolButton* reverses[3] = {m_ui->c1410, m_ui->c1411, m_ui->c1013};
    for (int c = 0; c < 3; ++c) {
        reverses[c]->setCheckable(true);
        reverses[c]->setIcon(ramp);
        connect(reverses[c], &QToolButton::clicked, this, [this, c] {
            // Toggles between 0 and 1; the refresh inside notifyOwner sets the button's checked
            // state from the model.
            m_model.colour.reverse[c] = m_model.colour.reverse[c] ? 0 : 1;
            notifyOwner();
        });
        channelButton(c)->setCheckable(true);
        connect(channelButton(c), &QToolButton::clicked, this, [this, c] {
            // Selecting a channel changes no record value, so the dialog refreshes but the owner
            // is not called.
            m_model.options.channelSelected[size_t(c)] = m_model.options.channelSelected[size_t(c)] ? 0 : 1;
            refresh();
        });
        weightBar(c)->setRange(0, 255);
        fw::showsItsValueAlone(weightBar(c));
        // Bars show red, green, blue; the record keeps blue, green, red.
        connect(weightBar(c), &QSlider::valueChanged, this, [this, c](int position) {
            // Example: the red bar at 55 stores 200 in grayWeights[2]; refresh turns 200 back into
            // 55.
            m_model.colour.grayWeights[2 - c] = uint8_t(255 - position);
            notifyOwner();
        });
    }
    m_ui->c1028->setCheckable(true);
    m_ui->c1028->setIcon(ramp);
    connect(m_ui->c1028, &QToolButton::clicked, this, [this] {
        m_model.bw.reverse[0] = m_model.bw.reverse[0] ? 0 : 1;
        notifyOwner();
    });
    QCheckBox* links[4] = {m_ui->c1408, m_ui->c1409, m_ui->c1050, m_ui->c1051};
    for (int i = 0; i < 4; ++i)
        connect(links[i], &QCheckBox::clicked, this, [this, i](bool on) {
            // Linking changes which channels later moves reach, not any value, so the owner is not
            // called.
            m_model.options.link[size_t(i)] = on ? 1 : 0;
            refresh();
        });
    connect(m_ui->c1412, &QPushButton::clicked, this, [this] {
        // refresh then relabels this button and turns the black-and-white controls on or off.
        m_model.colour.grayDisplay = m_model.colour.grayDisplay ? 0 : 1;
        notifyOwner();
    });
    connect(m_ui->c1413, &QPushButton::clicked, this, &CImageSettingsDlg::ResetSettings);
    connect(m_ui->c1363, &QPushButton::clicked, this, &CImageSettingsDlg::LoadFromFile);
    connect(m_ui->c1362, &QPushButton::clicked, this, &CImageSettingsDlg::SaveToFile);
    connect(m_ui->c2, &QPushButton::clicked, this, &QWidget::hide);
    m_initialised = true;
    refresh();
}

CImageSettingsDlg::~CImageSettingsDlg() = default;

fw::MultiPointerSlider* CImageSettingsDlg::colourSlide(Q q) const
{
    // Entries follow the Quantity order, and q must be 0..3.
    fw::MultiPointerSlider* s[kQuantities] = {m_ui->c1374, m_ui->c1375, m_ui->c1376, m_ui->c1377};
    return s[q];
}

fw::MultiPointerSlider* CImageSettingsDlg::bwSlide(Q q) const
{
    fw::MultiPointerSlider* s[kQuantities] = {m_ui->c1378, m_ui->c1379, m_ui->c1380, m_ui->c1381};
    return s[q];
}

QLineEdit* CImageSettingsDlg::edit(Q q, int channel) const
{
    // Rows follow the quantities and columns the red, green and blue channels; channel must be
    // 0..2.
    QLineEdit* e[kQuantities][3] = {{m_ui->c1407, m_ui->c1004, m_ui->c1007},
                                    {m_ui->c1009, m_ui->c1011, m_ui->c1018},
                                    {m_ui->c1010, m_ui->c1012, m_ui->c1019},
                                    {m_ui->c1005, m_ui->c1006, m_ui->c1008}};
    return e[q][channel];
}

QLineEdit* CImageSettingsDlg::bwEdit(Q q) const
{
    QLineEdit* e[kQuantities] = {m_ui->c1014, m_ui->c1015, m_ui->c1016, m_ui->c1017};
    return e[q];
}

QToolButton* CImageSettingsDlg::channelButton(int channel) const
{
    QToolButton* b[3] = {m_ui->c1401, m_ui->c1402, m_ui->c1403};
    return b[channel];
}

QSlider* CImageSettingsDlg::weightBar(int channel) const
{
    QSlider* b[3] = {m_ui->c1404, m_ui->c1405, m_ui->c1406};
    return b[channel];
}

void CImageSettingsDlg::SetSettings(const CBasicLutParams* colour, const CBasicLutParams* bw,
                                    const ImageSettingsOptions* options)
{
    // A null pointer leaves that part unchanged. The owner is not called, because these values
    // come from the owner.
    if (colour)
        m_model.colour = *colour;
    if (bw)
        m_model.bw = *bw;
    if (options)
        m_model.options = *options;
    refresh();
}

void CImageSettingsDlg::GetSettings(CBasicLutParams* colour, CBasicLutParams* bw, ImageSettingsOptions* options) const
{
    if (colour)
        *colour = m_model.colour;
    if (bw)
        *bw = m_model.bw;
    if (options)
        *options = m_model.options;
}

void CImageSettingsDlg::SetOwner(QObject* owner, std::function<void()> onChange)
{
    m_owner = owner;
    // Without an owner, the callback is dropped.
    m_onChange = owner ? std::move(onChange) : nullptr;
}

void CImageSettingsDlg::notifyOwner()
{
    refresh();
    // When either the owner or the callback is missing, both are cleared, so later changes tell no
    // one until SetOwner is called again.
    if (m_owner && m_onChange)
        m_onChange();
    else
        SetOwner(nullptr, nullptr);
}

void CImageSettingsDlg::refresh()
{
    ImageSettingsModel& m = m_model;
    const int page = m.options.colorSource ? kColourPage : kBwPage;
    if (GetCurrentPageIndex() != page)
        SetPageByIndex(page);
    // Normalised before any widget reads the model, so a grey source shows no channel selected.
    m.normalise();
    const bool colour = m.options.colorSource != 0;
    const bool grey = m.colour.grayDisplay != 0;
    QCheckBox* links[4] = {m_ui->c1408, m_ui->c1409, m_ui->c1050, m_ui->c1051};
    QToolButton* reverses[3] = {m_ui->c1410, m_ui->c1411, m_ui->c1013};
    for (int c = 0; c < 3; ++c) {
        const bool selected = m.options.channelSelected[size_t(c)] != 0;
        channelButton(c)->setEnabled(colour);
        channelButton(c)->setChecked(selected);
        reverses[c]->setChecked(m.colour.reverse[c] != 0);
        reverses[c]->setEnabled(selected);
        for (int i = 0; i < kQuantities; ++i) {
            edit(Q(i), c)->setText(shown(Q(i), m.colour, c));
            edit(Q(i), c)->setEnabled(selected);
        }
        // setValue would emit valueChanged, and its handler would write the weight back and call
        // the owner; blocking stops refresh from reporting a move.
        QSignalBlocker quiet(weightBar(c));
        weightBar(c)->setValue(255 - m.colour.grayWeights[2 - c]);
        weightBar(c)->setEnabled(colour);
    }
    m_ui->c1412->setEnabled(colour);
    // "&&" shows a single ampersand in the button text.
    m_ui->c1412->setText(grey ? QStringLiteral("Display As Color") : QStringLiteral("Display As B&&W"));
    m_ui->c1028->setChecked(m.bw.reverse[0] != 0);
    m_ui->c1028->setEnabled(grey);
    for (int i = 0; i < kQuantities; ++i) {
        const Q q = Q(i);
        links[i]->setEnabled(colour);
        links[i]->setChecked(m.options.link[size_t(i)] != 0);
        fw::MultiPointerSlider* s = colourSlide(q);
        s->setEnabled(colour && m.anyChannelSelected());
        for (int c = 0; c < 3; ++c)
            s->setValue(c, m.pointerValue(q, c));
        // With no channel selected there is no mean, and the linked pointer keeps its place.
        if (auto mean = m.linkedValue(q))
            s->setValue(ImageSettingsModel::kLinkedPointer, *mean);
        for (int p = 0; p <= ImageSettingsModel::kLinkedPointer; ++p)
            s->setPointerVisible(p, m.pointerVisible(q, p));
        // -1, when no pointer is visible, leaves the slide's current pointer as it was.
        if (int active = m.activePointer(q, s->currentPointer()); active >= 0)
            s->setCurrentPointer(active);
        bwSlide(q)->setValue(0, m.bwPointerValue(q));
        bwSlide(q)->setEnabled(grey);
        bwEdit(q)->setText(shown(q, m.bw, 0));
        bwEdit(q)->setEnabled(grey);
    }
}

std::optional<double> CImageSettingsDlg::editNumber(QLineEdit* edit, Q q)
{
    bool ok = false;
    if (q == ImageSettingsModel::Gamma) {
        // Anything that is no number reads as 0 and ends at the lower bound.
        const double v = edit->text().trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    }
    const qlonglong v = edit->text().trimmed().toLongLong(&ok);
    // A non-integer gets a message and no value; the caller's refresh then puts the model's value
    // back into the edit.
    if (!ok) {
        fw::prompt().message(QStringLiteral("Please enter an integer."));
        return std::nullopt;
    }
    // The clamp bounds huge numbers before conversion; the model then limits the value to
    // -128..127, so "300" ends as 127.
    return double(std::clamp<qlonglong>(v, -1000000, 1000000));
}

void CImageSettingsDlg::onEditFinished(Q q, int channel)
{
    if (auto v = editNumber(edit(q, channel), q)) {
        m_model.editValue(q, channel, *v);
        notifyOwner();
    } else {
        refresh();
    }
}

void CImageSettingsDlg::onBwEditFinished(Q q)
{
    if (auto v = editNumber(bwEdit(q), q)) {
        m_model.editBwValue(q, *v);
        notifyOwner();
    } else {
        refresh();
    }
}

void CImageSettingsDlg::ResetSettings()
{
    m_model.reset();
    notifyOwner();
}

QString ChooseLutFile(bool save, bool confirmOverwrite)
{
    FileRequest request;
    request.save = save;
    request.title = save ? QStringLiteral("Select Filename to Save As") : QStringLiteral("Select File to Load");
    request.defaultSuffix = QStringLiteral("lut");
    request.filter = QStringLiteral("(*.lut)");
    request.overwritePrompt = confirmOverwrite;
    // Callers treat an empty answer as no file chosen.
    return ChooseFileWithDialog(QApplication::activeWindow(), request);
}

void CImageSettingsDlg::SaveToFile()
{
    // The frame link's setting decides whether an existing file is confirmed before it is
    // overwritten.
    const QString path = m_chooseFile(true, m_frame.promptBeforeOverwrite());
    if (path.isEmpty())
        return;
    // Written whole or not at all: a failed save leaves any earlier file as it was.
    QSaveFile file(path);
    // Only a write of all kFileBytes counts as saved.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_model.fileBytes()) != ImageSettingsModel::kFileBytes ||
        !filesync::commitWhole(file)) {
        fw::prompt().message(QStringLiteral("Error saving image settings to file."));
        return;
    }
    // The message names the file by its absolute path.
    fw::prompt().message(QStringLiteral("Image settings saved to file ") + QFileInfo(path).absoluteFilePath());
}

void CImageSettingsDlg::LoadFromFile()
{
    const QString path = m_chooseFile(false, false);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fw::prompt().message(QStringLiteral("Error loading image settings from file."));
        return;
    }
    // A whole file is kFileBytes long; whatever follows is never read.
    const QByteArray bytes = file.read(ImageSettingsModel::kFileBytes);
    // On failure the message is shown and the model is left unchanged.
    if (auto why = m_model.loadFile(bytes)) {
        fw::prompt().message(*why);
        return;
    }
    // The owner is told, so the loaded records take effect.
    notifyOwner();
}
