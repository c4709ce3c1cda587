#include "kandro/Dialogs.h"

#include "kandro/Kandro.h"
#include "kandro/KandroTexts.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "core/StaticLink.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kandro {

namespace {

// The "please wait" look: bold, dark red.
void StyleMessage(QLabel* label)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(192, 0, 0));
    label->setPalette(p);
}

// The text in lines no wider than width: broken after a folder separator or a blank where it can
// be, else inside a name, so that a long path is shown whole on a narrow screen.
QString BreakToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    qsizetype lastBreak = -1;  // in line: the place after the last separator
    for (const QChar c : text) {
        line += c;
        if (metrics.horizontalAdvance(line) > width && line.size() > 1) {
            const qsizetype at = lastBreak > 0 ? lastBreak : line.size() - 1;
            lines << line.left(at);
            line = line.mid(at);
            lastBreak = -1;
        }
        if (c == u'/' || c == u' ')
            lastBreak = line.size();
    }
    lines << line;
    return lines.join(u'\n');
}

} // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    setWindowTitle(QStringLiteral("Processing"));
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    StyleMessage(m_message);
    m_message->hide();
    m_text = new QLabel(QStringLiteral("Please wait..."), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    auto* layout = new QVBoxLayout(this);
    // Never narrower than its lines: a long file name is shown whole.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(m_message);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(cancel);
    // Wide enough for its title, and inside the screen.
    fw::keepOnScreen(this);
}

void CProgressDlg::Open(const QString& caption, const QString& message)
{
    setWindowTitle(caption);
    m_messageText = message;
    // The box and its frame stay inside the screen's width.
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    const int room = shown ? shown->availableGeometry().width() - 80 : 640;
    m_message->setText(BreakToWidth(message, m_message->fontMetrics(), room));
    m_message->setVisible(!message.isEmpty());
    m_text->setText(QStringLiteral("Please wait..."));
    m_bar->setValue(0);
    m_cancelled = false;
    // Sized afresh for this message, then placed whole on the screen as it shows.
    if (!isVisible())
        adjustSize();
    show();
}

void CProgressDlg::Step(int percent)
{
    m_text->setText(QStringLiteral("Please wait... %1%").arg(percent));
    m_bar->setValue(percent);
}

int CProgressDlg::position() const { return m_bar->value(); }

QString CProgressDlg::text() const { return m_text->text(); }

QString CProgressDlg::message() const { return m_messageText; }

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
        // The trigger's own result comes later, from the camera's job; here only whether it went out.
        if (!m_camera->StartJob(CKandro::kJobTrigger))
            return kCameraFailed;  // another job runs: the next trigger is not a test's
        // Set here, on the thread the recording's end is handled on, so it is set before that end.
        m_camera->testTrigger = true;
        return kCameraOk;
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

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Sorn 3.0 (powered by Tavro)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Kandro camera program\nSorn 3.0 (powered by Tavro)\nVersion 3.0, 2026\n\n"
                                                "For support, write to Brevan support or visit our web site."),
                                 this));
    m_mail = new CStaticLink(QStringLiteral("support@brevan.example"), OpenUrlOnDesktop, this);
    m_mail->setObjectName(QStringLiteral("mailLink"));
    m_mail->setLink(QStringLiteral("mailto:support@brevan.example"));
    m_web = new CStaticLink(CSplashWnd::webPage(), OpenUrlOnDesktop, this);
    m_web->setObjectName(QStringLiteral("webLink"));
    layout->addWidget(m_mail);
    layout->addWidget(m_web);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

namespace {

bool g_splashEnabled = false;
QPointer<CSplashWnd> g_splash;
int g_picture = 0;

// The four pictures share one size; each draws its link where its hot rectangle is.
constexpr QSize kSplashSize(560, 440);
const QColor kSplashColours[4] = {QColor(20, 40, 80), QColor(70, 20, 20), QColor(20, 60, 30), QColor(50, 50, 50)};

} // namespace

CSplashWnd::CSplashWnd(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Frameless, but task bars and window lists still name it: without a title they say "Untitled".
    setWindowTitle(kCaption);
    setFixedSize(kSplashSize);
    if (parent && parent->screen())
        move(parent->screen()->geometry().center() - rect().center());
    QTimer::singleShot(12000, this, [] { HideSplashScreen(); });
}

void CSplashWnd::EnableSplashScreen(bool enable) { g_splashEnabled = enable; }

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (!g_splashEnabled || g_splash)
        return;
    // A random number of further draws after a random first one, as the picture was always chosen.
    auto* random = QRandomGenerator::global();
    const int k = int(random->bounded(20u));
    int index = k & 3;
    for (int i = 0; i < k; ++i)
        index = int(random->bounded(4u));
    g_picture = index;
    g_splash = new CSplashWnd(parent);
    g_splash->show();
}

void CSplashWnd::HideSplashScreen()
{
    if (g_splash)
        g_splash->close();
}

CSplashWnd* CSplashWnd::current() { return g_splash; }

int CSplashWnd::pictureIndex() { return g_picture; }

QRect CSplashWnd::HotRect(int index)
{
    // left, top, right, bottom (exclusive)
    static constexpr int kRects[4][4] = {{128, 380, 225, 410}, {128, 308, 225, 340}, {125, 317, 224, 346},
                                         {427, 304, 525, 335}};
    const int* r = kRects[std::clamp(index, 0, 3)];
    return QRect(QPoint(r[0], r[1]), QPoint(r[2] - 1, r[3] - 1));
}

QString CSplashWnd::webPage() { return QStringLiteral("https://www.brevan.example/"); }

bool CSplashWnd::PreTranslateAppMessage(QObject* receiver, QEvent* event)
{
    if (!g_splash || event->type() != QEvent::MouseButtonPress || receiver != g_splash.data())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !HotRect(g_picture).contains(mouse->position().toPoint()))
        return false;
    HideSplashScreen();
    QDesktopServices::openUrl(QUrl(webPage()));
    return true;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSplashColours[g_picture]);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 60, width(), 120), Qt::AlignCenter, kandro::kCaption);
    f.setPixelSize(13);
    f.setBold(false);
    f.setUnderline(true);
    p.setFont(f);
    p.drawText(HotRect(g_picture), Qt::AlignCenter, QStringLiteral("Web site"));
}

}  // namespace kandro
