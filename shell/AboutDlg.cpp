#include "shell/AboutDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/widgets/OnScreen.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "tavro/Version.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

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
    const bool links = !(options && options->WebLinksDisabled());
    QLabel* mailLabel = makeLabel(ids::IDC_ABOUT_MAIL, mail, this);
    QLabel* webLabel = makeLabel(ids::IDC_ABOUT_WEB, web, this);
    if (links) {
        mailLabel->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(mail));
        webLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(web));
        mailLabel->setOpenExternalLinks(true);
        webLabel->setOpenExternalLinks(true);
    }
    layout->addWidget(mailLabel);
    layout->addWidget(webLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    fw::keepOnScreen(this);
}
