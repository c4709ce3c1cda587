#include "shell/CheckUpdatesDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/widgets/OnScreen.h"
#include "tavro/Version.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CCheckUpdatesDlg::CCheckUpdatesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Check for Updates"));
    auto* current = new QLabel(QString::fromLatin1(tavro::kVersion), this);
    current->setObjectName(fw::ctrlName(IDC_CURRENT_VERSION));
    auto* message = new QLabel(QStringLiteral("Checking for updates is not available in this version."), this);
    message->setObjectName(fw::ctrlName(IDC_MESSAGE));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Current Version:"), current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(message);
    layout->addWidget(buttons);
    fw::keepOnScreen(this);
}
