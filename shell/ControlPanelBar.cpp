#include "shell/ControlPanelBar.h"

#include "platform/framework/ControlMap.h"
#include "shell/ResourceIds.h"

#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Captions of the pages in tab order at first start.
const char* const kPageCaptions[] = {"Record", "Play", "Data", "Analysis", "Data Manager", "RC",
                                     "Audio", "Auto-Download", "Time Sync", "STrack"};

} // namespace

CControlPanelBar::CControlPanelBar(QWidget* parent)
    : QDockWidget(QStringLiteral("Control Panel"), parent), m_tabs(new QTabBar), m_pages(new QStackedWidget),
      m_status(new QLabel)
{
    setObjectName(fw::ctrlName(ids::IDD_CONTROL_PANEL));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    m_tabs->setObjectName(fw::ctrlName(1021));
    m_tabs->setExpanding(false);
    m_tabs->setShape(QTabBar::RoundedNorth);
    for (const char* caption : kPageCaptions) {
        m_tabs->addTab(QString::fromLatin1(caption));
        auto* page = new QLabel(QStringLiteral("The %1 page is not available in this version.").arg(caption));
        page->setWordWrap(true);
        page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        m_pages->addWidget(page);
    }
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);

    auto* statusBox = new QGroupBox(QStringLiteral("Status"));
    auto* statusLayout = new QVBoxLayout(statusBox);
    m_status->setObjectName(fw::ctrlName(ids::IDC_CURRENT_STATUS));
    m_status->setStyleSheet(QStringLiteral("color: red"));
    m_status->setWordWrap(true);
    statusLayout->addWidget(m_status);
    layout->addWidget(statusBox);
    setWidget(body);
    body->setMinimumWidth(260);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setMaximumWidth(400);
}

void CControlPanelBar::SetStatusText(const QString& text)
{
    if (m_status->text() != text)
        m_status->setText(text);
}

QString CControlPanelBar::statusText() const { return m_status->text(); }

void CControlPanelBar::SelectTab(int index)
{
    if (index >= 1 && index <= m_tabs->count())
        m_tabs->setCurrentIndex(index - 1);
}

int CControlPanelBar::GetSelectedTabIndex() const { return m_tabs->currentIndex() + 1; }
