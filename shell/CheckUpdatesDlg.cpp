#include "shell/CheckUpdatesDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/widgets/OnScreen.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CCheckUpdatesDlg::CCheckUpdatesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Check for Updates"));
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.0");
    auto* current = new QLabel(version, this);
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
