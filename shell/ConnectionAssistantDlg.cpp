/*
 * Lists the caller's entries for wiring. DoModal rebuilds the list from entries on every call,
 * loads the check box from doNotShow, and reads it back into doNotShow after the dialog closes.
 */
#include "shell/ConnectionAssistantDlg.h"

#include "platform/widgets/OnScreen.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CConnectionAssistantDlg::CConnectionAssistantDlg(QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)),
      m_doNotShow(new QCheckBox(QStringLiteral("Do not show the Connection Assistant when opening cameras"), this))
{
    setWindowTitle(QStringLiteral("Connection Assistant"));
    m_list->setObjectName(QStringLiteral("entries"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_doNotShow->setObjectName(QStringLiteral("doNotShow"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role but is wired to accept, so it returns Accepted; Escape
    // or the window's close box still reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Connect these devices:"), this));
    layout->addWidget(m_list);
    layout->addWidget(m_doNotShow);
    layout->addWidget(buttons);
    fw::keepOnScreen(this);
}

QString CConnectionAssistantDlg::ShownName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Only a pair collapses: "A&&B" shows "A&B", a lone "&" stays, and "&&&" shows "&&".
        if (name[i] == u'&' && i + 1 < name.size() && name[i + 1] == u'&')
            ++i;
        shown.append(name[i]);
    }
    return shown;
}

int CConnectionAssistantDlg::DoModal()
{
    m_list->clear();
    for (const Entry& e : entries) {
        QString text = ShownName(e.name);
        if (e.kind == Camera)
            text += QStringLiteral(" (camera type %1)").arg(e.cameraType);
        m_list->addItem(text);
    }
    m_doNotShow->setChecked(doNotShow != 0);
    const int result = exec();
    // Written back as 0 or 1 whatever exec returned, so a rejected dialog also keeps the check
    // box's state.
    doNotShow = m_doNotShow->isChecked() ? 1 : 0;
    return result;
}
