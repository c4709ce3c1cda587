#include "kandro/Dialogs.h"

#include "kandro/Kandro.h"
#include "kandro/KandroTexts.h"
#include "platform/framework/Prompt.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kandro {

CDlgMessage::CDlgMessage(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    m_text = new QLabel(QStringLiteral("Please wait..."), this);
    m_text->setObjectName(QStringLiteral("text"));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(16);
    font.setBold(true);
    m_text->setFont(font);
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, QColor(192, 0, 0));
    m_text->setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
}

void CDlgMessage::ShowMessage(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    m_text->setText(text);
    show();
}

QString CDlgMessage::text() const { return m_text->text(); }

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    setWindowTitle(QStringLiteral("Processing"));
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_text = new QLabel(QStringLiteral("Please wait..."), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(cancel);
}

void CProgressDlg::Open(const QString& caption)
{
    setWindowTitle(caption);
    m_text->setText(QStringLiteral("Please wait..."));
    m_bar->setValue(0);
    m_cancelled = false;
    show();
}

void CProgressDlg::Step(int percent)
{
    m_text->setText(QStringLiteral("Please wait... %1%").arg(percent));
    m_bar->setValue(percent);
}

int CProgressDlg::position() const { return m_bar->value(); }

QString CProgressDlg::text() const { return m_text->text(); }

void CProgressDlg::reject()
{
    // Cancel asks the save to stop; the dialog closes when it has.
    m_cancelled = true;
    emit cancelRequested();
}

CDlgProperties::CDlgProperties(CKandro* camera, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Camera Properties"));
    m_list = new QTableWidget(0, 2, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_list->setColumnWidth(0, 105);
    m_list->setColumnWidth(1, 110);
    m_list->verticalHeader()->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    if (!camera)
        return;
    QString name, model;
    camera->GetModelName(name);
    camera->GetCameraName(model);
    unsigned char firmware = 0;
    camera->GetCameraInfo(&firmware);
    int colour = 0;
    camera->IsColor(&colour);
    const auto& words = camera->attributes().words;
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Name"), name},
        {QStringLiteral("Model"), model},
        {QStringLiteral("Model Info"), QString::number(words[1] & 0xFFFF)},
        {QStringLiteral("Serial Number"), QString::number(qint32(words[0]))},
        {QStringLiteral("Firmware"), QString::number(firmware)},
        {QStringLiteral("Color"), colour ? QStringLiteral("Yes") : QStringLiteral("No")},
        {QStringLiteral("Max. Record Rate"), QString::number(camera->maxFps())},
        {QStringLiteral("Max. Resolution"),
         QStringLiteral("%1 x %2").arg(words[1] >> 16).arg(words[2] & 0xFFFF)},
        {QStringLiteral("IP Address"), camera->ipAddress()},
        {QStringLiteral("MAC Address"), camera->macAddress()},
    };
    m_list->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        m_list->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        m_list->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
}

CDlgTestPanel::CDlgTestPanel(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Test Panel"));
    setModal(false);
    auto* trigger = new QPushButton(QStringLiteral("Test Trigger"), this);
    trigger->setObjectName(QStringLiteral("testTrigger"));
    auto* speed = new QPushButton(QStringLiteral("Test Transfer Speed"), this);
    speed->setObjectName(QStringLiteral("testSpeed"));
    m_result = new QLabel(this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(trigger, &QPushButton::clicked, this, [this] { OnTestTrigger(); });
    connect(speed, &QPushButton::clicked, this, &CDlgTestPanel::OnTestTransferSpeed);
    connect(close, &QPushButton::clicked, this, &CDlgTestPanel::accept);
    m_speedTimer.setInterval(100);
    connect(&m_speedTimer, &QTimer::timeout, this, &CDlgTestPanel::takeSpeedSample);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(trigger);
    layout->addWidget(new QLabel(QStringLiteral("Transfer Speed :"), this));
    layout->addWidget(speed);
    layout->addWidget(m_result);
    layout->addWidget(close);
}

void CDlgTestPanel::SetCamera(CKandro* camera)
{
    if (camera != m_camera) {
        // A measurement never reads a camera that has gone.
        m_speedTimer.stop();
        m_samples = -1;
    }
    m_camera = camera;
}

int CDlgTestPanel::OnTestTrigger()
{
    if (!m_camera) {
        fw::prompt().info(QStringLiteral("No camera connected."), kandro::kCaption);
        return 0;
    }
    int mode = 0;
    if (m_camera->GetMode(&mode) != kCameraFailed && mode == kModeRecord) {
        m_camera->testTrigger = true;
        // The trigger's own result comes later, from the camera's job; here only whether it went out.
        return m_camera->StartJob(CKandro::kJobTrigger) ? kCameraOk : kCameraFailed;
    }
    fw::prompt().info(QStringLiteral("Camera is not currently recording.  Unable to trigger."), kandro::kCaption);
    return 0;
}

void CDlgTestPanel::OnTestTransferSpeed()
{
    if (!m_camera) {
        fw::prompt().info(QStringLiteral("No camera connected."), kandro::kCaption);
        return;
    }
    if (m_samples >= 0)
        return;  // a measurement is under way
    // Ten readings 100 ms apart, taken by a timer so the window keeps answering meanwhile.
    m_samples = 0;
    m_sum = 0;
    m_speedTimer.start();
}

void CDlgTestPanel::takeSpeedSample()
{
    m_sum += m_camera->transferRate();
    if (++m_samples < 10)
        return;
    m_speedTimer.stop();
    m_samples = -1;
    m_result->setText(QStringLiteral("%1 MB/sec").arg(m_sum / 10 / 1048576.0, 0, 'f', 2));
    emit transferMeasured();
}

QString CDlgTestPanel::transferText() const { return m_result->text(); }

namespace {

bool g_splashEnabled = false;
QPointer<CSplashWnd> g_splash;

} // namespace

CSplashWnd::CSplashWnd(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
    if (parent && parent->screen())
        move(parent->screen()->geometry().center() - rect().center());
    QTimer::singleShot(12000, this, [] { HideSplashScreen(); });
}

void CSplashWnd::EnableSplashScreen(bool enable) { g_splashEnabled = enable; }

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (!g_splashEnabled || g_splash)
        return;
    g_splash = new CSplashWnd(parent);
    g_splash->show();
}

void CSplashWnd::HideSplashScreen()
{
    if (g_splash)
        g_splash->close();
}

CSplashWnd* CSplashWnd::current() { return g_splash; }

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 40, 80));
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, 0, -80), Qt::AlignCenter, kandro::kCaption);
    f.setPixelSize(14);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, height() - 60, width(), 30), Qt::AlignCenter, QStringLiteral("www.brevan.example"));
}

void CSplashWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QRect(0, height() - 60, width(), 30).contains(event->position().toPoint())) {
        HideSplashScreen();
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.brevan.example/")));
    }
}

CameraPickerDialog::CameraPickerDialog(const QStringList& cameras, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Camera"));
    m_list = new QListWidget(this);
    m_list->addItems(cameras);
    m_list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

int CameraPickerDialog::chosen() const { return result() == QDialog::Accepted ? m_list->currentRow() : -1; }

}  // namespace kandro
