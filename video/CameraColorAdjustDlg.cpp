#include "video/CameraColorAdjustDlg.h"

#include "platform/widgets/OnScreen.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/ValueLink.h"
#include "tavro/ui_dlg_1582_coloradjust.h"
#include "video/AVIView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace {

// The edits of the two blocks: [plane][output channel], so each column is one output row.
constexpr int kReference[3][3] = {{1484, 1009, 1010}, {1013, 1014, 1005}, {1016, 1017, 1004}};
constexpr int kCurrent[3][3] = {{1006, 1011, 1012}, {1015, 1018, 1007}, {1019, 1020, 1008}};
const QColor kColumnColour[3] = {QColor(255, 0, 0), QColor(0, 200, 0), QColor(0, 0, 255)};
constexpr int kBasicWidth = 371;

void colourText(QLineEdit* e, int channel)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Text, kColumnColour[channel]);
    e->setPalette(p);
}

// A name typed without its extension gets ".clr": the load dialog's filter shows only those.
QString chooseClrFile(QWidget* parent, bool save, const QString& proposed)
{
    FileRequest request;
    request.save = save;
    request.title = save ? QStringLiteral("Select File to Save As") : QString();
    request.defaultSuffix = QStringLiteral("clr");
    request.filter = QStringLiteral("(*.clr) (*.clr)");
    request.startPath = proposed;
    request.overwritePrompt = true;
    return ChooseFileWithDialog(parent, request);
}

} // namespace

// The caption is asked for only while the view lives (it is the owner widget).
CCameraColorAdjustDlg::CCameraColorAdjustDlg(CAVIView* view, QWidget* parent)
    : CCameraColorAdjustDlg(
          *view, view,
          [view] {
              // A camera's playback goes by its camera, whatever its document is called.
              if (view->cameraMemory())
                  return QStringLiteral("%1 [Playback] - Color (Bayer) Adjustment").arg(view->cameraLabel());
              const CAVIDoc* doc = view->GetDocument();
              return QStringLiteral("%1 - Color (Bayer) Adjustment").arg(doc ? doc->title() : QString());
          },
          parent)
{
}

CCameraColorAdjustDlg::CCameraColorAdjustDlg(ColorAdjustOwner& owner, QWidget* ownerWidget, std::function<QString()> title,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog), m_ownerWidget(ownerWidget), m_owner(owner), m_title(std::move(title)),
      m_controller(owner), m_ui(std::make_unique<Ui::ColorAdjustDlg>())
{
    m_ui->setupUi(this);
    setModal(false);
    for (const auto& item : ColorAdjustController::kDepthItems)
        m_ui->c1114->addItem(QString::fromLatin1(item.text), item.code);
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c) {
            colourText(edit(kReference[p][c]), c);
            colourText(edit(kCurrent[p][c]), c);
        }
    for (int c = 0; c < 3; ++c) {
        colourText(edit(1021 + c), c);
        colourText(edit(1024 + c), c);
    }
    for (int id : {1412, 1485, 1482, 1488, 1483, 1486, 1028, 1060, 1504, 1511, 1362, 1363, 1487}) {
        auto* button = findChild<QPushButton*>(QStringLiteral("c%1").arg(id));
        connect(button, &QPushButton::clicked, this, [this, id] { press(id); });
    }
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->c1491, &QCheckBox::clicked, this, [this](bool on) {
        m_controller.setManual(on);
        refreshControls(false);
    });
    connect(m_ui->c1489, &QCheckBox::clicked, this, [this](bool on) {
        if (ownerAlive())
            m_controller.setFiltering(on);
    });
    connect(m_ui->c1571, &QCheckBox::clicked, this, [this](bool on) {
        if (ownerAlive() && setColourInCamera)
            setColourInCamera(on);
    });
    connect(m_ui->c1500, &QComboBox::activated, this, [this](int index) {
        if (!ownerAlive())
            return;
        m_controller.choosePreset(index);
        refreshControls();
    });
    connect(m_ui->c1114, &QComboBox::activated, this, [this](int index) {
        if (ownerAlive())
            m_controller.chooseDepthItem(index);
    });
    for (int c = 0; c < 3; ++c) {
        // A percentage keeps its fraction in the edit; the slider shows its whole part.
        auto* link = new fw::ValueLink(findChild<QSlider*>(QStringLiteral("c%1").arg(1478 + c)), edit(1024 + c),
                                       fw::ValueLink::Follow::OnLeave, fw::ValueLink::Outside::Clamp);
        link->setFractions(true);
        m_links[size_t(c)] = link;
    }
    setAdvanced(false);
    fw::keepOnScreen(this);
}

CCameraColorAdjustDlg::~CCameraColorAdjustDlg() = default;

QLineEdit* CCameraColorAdjustDlg::edit(int id) const { return findChild<QLineEdit*>(QStringLiteral("c%1").arg(id)); }

QString CCameraColorAdjustDlg::titleFor() const
{
    return ownerAlive() && m_title ? m_title() : windowTitle();
}

void CCameraColorAdjustDlg::open()
{
    if (!ownerAlive())
        return;
    m_controller.open();
    setWindowTitle(titleFor());
    m_filling = true;
    m_ui->c1500->clear();
    m_ui->c1500->addItems(m_controller.presetNames());
    m_ui->c1114->setCurrentIndex(m_controller.depthItem());
    m_ui->c1489->setChecked(m_owner.GetFiltering());
    m_ui->c1571->setEnabled(bool(setColourInCamera));
    m_ui->c1571->setChecked(colourInCamera && colourInCamera());
    m_ui->c1491->setChecked(false);
    m_filling = false;
    refreshControls();
    QDialog::show();
    raise();
}

void CCameraColorAdjustDlg::RefreshDisplayButton()
{
    if (ownerAlive())
        m_ui->c1412->setText(m_controller.displayButtonText());
}

void CCameraColorAdjustDlg::refreshControls(bool coefficientsToo)
{
    if (!ownerAlive())
        return;
    m_filling = true;
    const bool manual = m_controller.manual();
    m_ui->c1412->setText(m_controller.displayButtonText());
    m_ui->c1060->setText(m_controller.resetButtonText());
    m_ui->c1505->setTitle(m_controller.referenceGroupTitle());
    m_ui->c1500->setCurrentIndex(m_controller.presetShown());
    const auto grey = m_controller.greyValues();
    const auto channels = m_controller.channels();
    for (int c = 0; c < 3; ++c) {
        edit(1021 + c)->setText(QString::number(grey[size_t(c)]));
        edit(1021 + c)->setReadOnly(!manual);
        m_links[size_t(c)]->setValue(int(channels[size_t(c)]));
        edit(1024 + c)->setText(QString::number(double(channels[size_t(c)])));
    }
    m_ui->c1482->setEnabled(!manual);
    m_ui->c1488->setEnabled(!manual);
    m_ui->c1483->setEnabled(manual);
    m_ui->c1511->setEnabled(m_controller.canUndo());
    if (coefficientsToo) {
        for (int p = 0; p < 3; ++p)
            for (int c = 0; c < 3; ++c) {
                edit(kReference[p][c])->setText(QString::number(double(m_controller.reference()[size_t(c)][size_t(p)])));
                edit(kCurrent[p][c])->setText(QString::number(double(m_controller.current()[size_t(c)][size_t(p)])));
            }
    }
    m_filling = false;
}

void CCameraColorAdjustDlg::readBlock()
{
    colorlib::Matrix m = m_controller.current();
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c) {
            bool ok = false;
            const float v = edit(kCurrent[p][c])->text().toFloat(&ok);
            if (ok && std::isfinite(v))
                m[size_t(c)][size_t(p)] = v;
        }
    m_controller.setCurrent(m);
}

void CCameraColorAdjustDlg::setAdvanced(bool on)
{
    m_advanced = on;
    m_ui->advancedArea->setVisible(on);
    m_ui->c1487->setText(on ? QStringLiteral("<< Basic") : QStringLiteral("Advanced >>"));
    if (!on) {
        adjustSize();
        resize(kBasicWidth, height());
    }
}

void CCameraColorAdjustDlg::press(int id)
{
    if (!ownerAlive())
        return;
    // A box or file dialog below may outlast this dialog and its view.
    const QPointer<CCameraColorAdjustDlg> self(this);
    ColorAdjustController& c = m_controller;
    switch (id) {
    case 1412: c.toggleDisplay(); break;
    case 1485: c.update(); break;
    case 1482: c.selectRegion(); break;
    case 1488: c.applyRegionBalance(); break;
    case 1483: {
        std::array<int, 3> v{};
        for (int k = 0; k < 3; ++k)
            v[size_t(k)] = edit(1021 + k)->text().toInt();
        c.setGreyValues(v);
        c.applyManualBalance();
        break;
    }
    case 1486: {
        std::array<float, 3> p{};
        for (int k = 0; k < 3; ++k)
            p[size_t(k)] = ColorAdjustController::clampPercent(edit(1024 + k)->text().toFloat());
        c.setChannels(p);
        c.applyChannels();
        break;
    }
    case 1028:
        readBlock();
        c.applyCoefficients();
        break;
    case 1060: c.resetToReference(); break;
    case 1504: c.reset(); break;
    case 1511: c.undo(); break;
    case 1362:
    case 1363: {
        const QString path = chooseClrFile(this, id == 1362, id == 1362 ? c.proposedClrPath() : QString());
        if (!self || !ownerAlive() || path.isEmpty())
            return;
        if (id == 1362)
            c.save(path);
        else
            c.load(path);
        break;
    }
    case 1487:
        setAdvanced(!m_advanced);
        if (m_advanced)
            c.update();
        break;
    default: return;
    }
    if (self && ownerAlive())
        refreshControls();
}

void CCameraColorAdjustDlg::closeEvent(QCloseEvent* e)
{
    if (ownerAlive())
        m_controller.close();
    QDialog::closeEvent(e);
}

void CCameraColorAdjustDlg::reject()
{
    if (ownerAlive())
        m_controller.close();
    QDialog::reject();
}
