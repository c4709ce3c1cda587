/*
 * Builds the about dialog as one vertical column: the version line, a support sentence, the two
 * contact addresses and an OK button. Each label takes its object name from a resource id, so
 * other code can find it by that id. Whether the addresses become clickable links depends on the
 * system options.
 */
#include "shell/AboutDlg.h"

#include "core/StaticLink.h"
#include "platform/framework/ControlMap.h"
#include "platform/widgets/OnScreen.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "tavro/Version.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The object name comes from the id, so lookups by control id find this label.
QLabel* makeLabel(int id, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(fw::ctrlName(id));
    return label;
}

} // namespace

QString CMainAboutDlg::versionText() { return QStringLiteral("Player ") + QString::fromLatin1(tavro::kVersion); }

CMainAboutDlg::CMainAboutDlg(QWidget* parent, const CSystemConfigDlg* options) : QDialog(parent)
{
    setObjectName(fw::ctrlName(ids::IDD_ABOUT));
    setWindowTitle(QStringLiteral("About Tavro"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(ids::IDC_ABOUT_VERSION, versionText(), this));
    layout->addWidget(makeLabel(ids::IDC_ABOUT_SUPPORT,
                                QStringLiteral("For technical help, contact Brevan support by e-mail or on the web."),
                                this));
    const QString mail = QStringLiteral("support@brevan.example");
    const QString web = QStringLiteral("https://www.brevan.example/");
    // Both addresses are hyperlinks: the mail address opens a message to itself, the web address
    // opens itself. With web links switched off they are plain text.
    QLabel* mailLabel = nullptr;
    QLabel* webLabel = nullptr;
    // With no options dialog given, the addresses are built as links.
    if (options && options->WebLinksDisabled()) {
        mailLabel = makeLabel(ids::IDC_ABOUT_MAIL, mail, this);
        webLabel = makeLabel(ids::IDC_ABOUT_WEB, web, this);
    } else {
        // A click on the link passes its target to OpenUrlOnDesktop.
        auto* mailLink = new CStaticLink(mail, OpenUrlOnDesktop, this);
        mailLink->setObjectName(fw::ctrlName(ids::IDC_ABOUT_MAIL));
        // Only the mail link gets an explicit target, its address with a mailto: prefix in front.
        mailLink->setLink(QStringLiteral("mailto:") + mail);
        auto* webLink = new CStaticLink(web, OpenUrlOnDesktop, this);
        webLink->setObjectName(fw::ctrlName(ids::IDC_ABOUT_WEB));
        mailLabel = mailLink;
        webLabel = webLink;
    }
    // Either branch leaves both pointers set, so each address always takes its place below the
    // support text.
    layout->addWidget(mailLabel);
    layout->addWidget(webLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // This runs once the layout holds every widget.
    fw::keepOnScreen(this);
}
