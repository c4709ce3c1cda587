/*
 * Builds the About property list from a camera's raw information record and runs the About and
 * overheat dialogs. AboutRowsOf decodes the record through a bounds-checked little-endian reader
 * into a heading and name/value rows for camera types 1 and 2. Other types get only the model as
 * the heading. The About dialog shows those rows plus a second button whose action depends on the
 * type; for a reset, it asks the caller's resetAllowed callback both before and after its
 * confirmation. The overheat notice calls its slowDown callback only on OK.
 */
#include "camera/dialogs/CameraAboutDlg.h"

#include "platform/io/ScopiraControl.h"
#include "platform/framework/Prompt.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// No byte past this offset is read, whatever size the caller passes.
constexpr int kMaxRecord = 272;

// Reads little-endian fields of a record, 0 beyond its end.
struct Reader {
    const uint8_t* data;
    int size;
    // Every byte read is checked against size, so a short or null record decodes as zeros instead
    // of being read past its end.
    uint32_t u8(int at) const { return at < size ? data[at] : 0; }
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    uint32_t u16(int at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(int at) const { return u16(at) | u16(at + 2) << 16; }
    // Stops at the first zero byte, after length bytes or at the record's end, whichever comes
    // first. Bytes map one to one as Latin-1.
    QString text(int at, int length) const
    {
        QByteArray bytes;
        for (int i = at; i < at + length && i < size && data[i]; ++i)
            bytes.append(char(data[i]));
        return QString::fromLatin1(bytes);
    }
};

} // namespace

CameraAboutRows AboutRowsOf(int cameraType, const QString& model, const uint8_t* record, int size)
{
    // A null record gets size 0, so every row reads as 0 or as empty text.
    const Reader r{record, record ? std::min(size, kMaxRecord) : 0};
    CameraAboutRows out;
    const auto row = [&out](const char* name, const QString& value) { out.rows.emplace_back(QString::fromLatin1(name), value); };
    if (cameraType == 1) {
        out.heading = QStringLiteral("Brevan ") + model;
        const char* names[4] = {"Driver Version", "Firmware Version", "FPGA Version", "Hardware Version"};
        for (int i = 0; i < 4; ++i) {
            // Four 4-byte version fields start at kInfoVersionOffset, each a major byte, a minor
            // byte and a 16-bit third part. Bytes 2, 1, 16, 0 read as "2.1.16".
            const int at = scopira::kInfoVersionOffset + 4 * i;
            row(names[i], QStringLiteral("%1.%2.%3").arg(r.u8(at)).arg(r.u8(at + 1)).arg(r.u16(at + 2)));
        }
    } else if (cameraType == 2) {
        // The heading's prefix is chosen by how the model name starts.
        out.heading = (model.startsWith(QLatin1String("Veloxa")) ? QStringLiteral("Brevan ") : QStringLiteral("Harlen ")) + model;
        static const char* const kResolutions[6] = {"1280x1024", "1024x1024", "512x512", "256x256", "128x128", "128x64"};
        const uint32_t code = r.u8(52);
        row("DLL Version", r.text(1, 20));
        row("Driver Version", r.text(21, 16));
        row("Firmware Version", QString::number(r.u8(42)));
        row("Software Version", QString::number(r.u8(41)));
        row("PCI Serial Number", QString::number(r.u16(46)));
        row("Sensor Serial Number", QString::number(r.u16(56)));
        row("Maximum Frame Rate", QString::number(r.u16(54)));
        // Codes 0..5 index the resolution table; any larger code shows Unknown.
        row("Maximum Resolution", code <= 5 ? QString::fromLatin1(kResolutions[code]) : QStringLiteral("Unknown"));
        row("Memory Size (MB)", QString::number(r.u32(48)));
    } else {
        out.heading = model;
    }
    return out;
}

CCameraAboutDlg::CCameraAboutDlg(int cameraType, const QString& model, const QString& label,
                                 const std::vector<uint8_t>& record, std::function<bool()> resetAllowed,
                                 std::function<void()> reset, QWidget* parent)
    : QDialog(parent), m_type(cameraType), m_resetAllowed(std::move(resetAllowed)), m_reset(std::move(reset)),
      m_list(new QTreeWidget(this)),
      m_button(new QPushButton(QStringLiteral("Low-Level Settings"), this)), m_heading(new QLabel(this))
{
    setWindowTitle(QStringLiteral("About ") + label);
    m_list->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_list->setRootIsDecorated(false);
    m_list->header()->resizeSection(0, 113);
    m_list->header()->resizeSection(1, 110);
    const CameraAboutRows rows = AboutRowsOf(cameraType, model, record.data(), int(record.size()));
    m_heading->setText(rows.heading);
    for (const auto& [name, value] : rows.rows)
        m_list->addTopLevelItem(new QTreeWidgetItem({name, value}));
    // Type 1 keeps the button but disables it. Type 2 relabels it and enables it only when
    // resetAllowed is set and answers true at opening. Other types leave it enabled under its
    // first caption.
    if (cameraType == 1)
        m_button->setEnabled(false);
    if (cameraType == 2) {
        m_button->setText(QStringLiteral("Reset Camera"));
        m_button->setEnabled(m_resetAllowed && m_resetAllowed());
    }
    connect(m_button, &QPushButton::clicked, this, &CCameraAboutDlg::onSecondButton);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_list);
    layout->addWidget(m_button);
    layout->addWidget(ok);
}

QString CCameraAboutDlg::headingText() const { return m_heading->text(); }

void CCameraAboutDlg::onSecondButton()
{
    // Type 6 ignores the press. Any other type besides 2 only shows a placeholder notice.
    if (m_type == 6)
        return;
    if (m_type != 2) {
        fw::prompt().show(QStringLiteral("To Be Added Later"), QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::None);
        return;
    }
    // Asked both before and after the question, since the camera's state may change while the
    // question is open. A missing reset callback makes Yes do nothing.
    if (!resetStillAllowed())
        return;
    const auto answer = fw::prompt().show(
        QStringLiteral("In normal operation, you should never have to reset the camera.\nAre you sure you want to reset the camera now?"),
        QStringLiteral("Tavro"), fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning);
    if (answer == fw::Answer::Yes && resetStillAllowed() && m_reset)
        m_reset();
}

bool CCameraAboutDlg::resetStillAllowed()
{
    // The camera may have begun recording, or a playback of its memory opened, since the box came up.
    const bool allowed = m_resetAllowed && m_resetAllowed();
    // A refusal disables the button for the rest of the dialog; nothing here enables it again.
    if (!allowed)
        m_button->setEnabled(false);
    return allowed;
}

COverheatNoticeDlg::COverheatNoticeDlg(std::function<void()> slowDown, QWidget* parent)
    : QDialog(parent), m_slowDown(std::move(slowDown))
{
    setWindowTitle(QStringLiteral("Notice"));
    auto* text = new QLabel(QStringLiteral("To prevent overheating your camera will be set to a slower frame rate."), this);
    text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

// Only OK runs slowDown, and it runs before the dialog closes; Cancel closes without it.
void COverheatNoticeDlg::accept()
{
    if (m_slowDown)
        m_slowDown();
    QDialog::accept();
}

bool RunCameraAboutDialog(int cameraType, const QString& model, const QString& label, const std::vector<uint8_t>& record,
                          std::function<bool()> resetAllowed, std::function<void()> reset, QWidget* parent)
{
    // Modal; returns true only when the dialog was accepted with OK.
    CCameraAboutDlg dlg(cameraType, model, label, record, std::move(resetAllowed), std::move(reset), parent);
    return dlg.exec() == QDialog::Accepted;
}
