/*
 * Builds a dialog that lists the given texts, with the starting row selected when it is in range.
 * It sizes the list to its items, and OK or a double click accepts. chosen reads the current row
 * only after acceptance.
 */
#include "platform/framework/ListChoiceDialog.h"

#include "platform/widgets/OnScreen.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace fw {

ListChoiceDialog::ListChoiceDialog(const QString& title, const QStringList& items, int current, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(title);
    m_list->addItems(items);
    // An out-of-range or negative start selects no row.
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
    // Wide enough for the longest item, within two thirds of the screen; a long list scrolls.
    int widest = 0;
    for (const QString& item : items)
        widest = std::max(widest, m_list->fontMetrics().horizontalAdvance(item));
    // Without a parent screen the width cap is 800 pixels.
    const int room = parent && parent->screen() ? parent->screen()->availableGeometry().width() * 2 / 3 : 800;
    const int chrome = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width() +
                       2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    // For example, a widest item of 300 and chrome of 40 give 340, at least 240, at most room;
    // when room is under 240, room wins.
    m_list->setMinimumWidth(std::min(std::max(widest + chrome, 240), room));
    // The height covers at most 12 rows, and longer lists scroll.
    m_list->setMinimumHeight(m_list->sizeHintForRow(0) * std::min(int(items.size()), 12) + 2 * m_list->frameWidth());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    fw::keepOnScreen(this);
}

// Even when accepted, this can be -1 if no row is current.
int ListChoiceDialog::chosen() const { return result() == QDialog::Accepted ? m_list->currentRow() : -1; }

} // namespace fw
