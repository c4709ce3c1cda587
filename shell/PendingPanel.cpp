/*
 * Builds the page as one word-wrapped label, held at the top left, that names the missing page by
 * its caption.
 */
#include "shell/PendingPanel.h"

#include <QLabel>
#include <QVBoxLayout>

CPendingPanel::CPendingPanel(QString caption, int templateId, QWidget* parent)
    : CPanelDlg(templateId, parent), m_caption(std::move(caption))
{
}

QString CPendingPanel::notAvailableText(const QString& caption)
{
    return QStringLiteral("%1 is not part of this program.").arg(caption);
}

// The template id goes unused, so whatever id is passed, the page shows the same notice.
bool CPendingPanel::buildPage(int)
{
    auto* layout = new QVBoxLayout(this);
    auto* notice = new QLabel(notAvailableText(m_caption), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(notice);
    resize(260, 120);
    return true;
}
