/*
 * Shows the program's version and, on Check, asks the configured update server for the latest one.
 * OnCheck clears the previous answer and builds the versions-file address from serverUrl. It then
 * fetches that file synchronously within timeoutMs, picks this product's line, and fills the
 * version label, both links and the message. Every link click must pass updates::IsOpenableLink
 * before the injected opener is called, and showLink attaches the download instructions only to a
 * link that passes the same test.
 */
#include "shell/CheckUpdatesDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/widgets/OnScreen.h"
#include "shell/UpdateCheck.h"
#include "core/StaticLink.h"
#include "tavro/Version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char kSorry[] = "Sorry, no information was available on latest version for this product.";
} // namespace

// serverUrl starts as the stored setting, or empty when none is stored; OnCheck reads serverUrl
// and timeoutMs on each click, so a caller may change them after construction.
CCheckUpdatesDlg::CCheckUpdatesDlg(std::function<bool(const QUrl&)> opener, QWidget* parent)
    : QDialog(parent),
      serverUrl(fw::Settings::tavro().readString(QString::fromLatin1(fw::keys::Updates::Group),
                                                 QString::fromLatin1(fw::keys::Updates::ServerUrl), QString())),
      timeoutMs(updates::kDefaultTimeoutMs),
      opener(std::move(opener))
{
    setWindowTitle(QStringLiteral("Check for Updates"));
    m_current = new QLabel(QString::fromLatin1(tavro::kVersion), this);
    m_current->setObjectName(fw::ctrlName(IDC_CURRENT_VERSION));
    m_latest = new QLabel(QStringLiteral("(click on Check)"), this);
    m_latest->setObjectName(fw::ctrlName(IDC_LATEST_VERSION));
    // Whatever the server names, only https reaches the browser.
    const auto openHttps = [this](const QUrl& url) { return updates::IsOpenableLink(url) && this->opener(url); };
    // Both links share one filter: a link the test rejects makes the click report false without
    // the opener being called.
    m_notes = new CStaticLink(openHttps, this);
    m_notes->setObjectName(fw::ctrlName(IDC_RELEASE_NOTES));
    m_download = new CStaticLink(openHttps, this);
    m_download->setObjectName(fw::ctrlName(IDC_DOWNLOAD_LINK));
    m_message = new QLabel(this);
    m_message->setObjectName(fw::ctrlName(IDC_MESSAGE));
    m_message->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Current Version:"), m_current);
    form->addRow(QStringLiteral("Latest Version:"), m_latest);
    form->addRow(QStringLiteral("Release Notes:"), m_notes);
    form->addRow(QStringLiteral("Download Link:"), m_download);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_check = buttons->addButton(QStringLiteral("Check"), QDialogButtonBox::ActionRole);
    m_check->setObjectName(fw::ctrlName(IDC_CHECK));
    connect(m_check, &QPushButton::clicked, this, &CCheckUpdatesDlg::OnCheck);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    fw::keepOnScreen(this);
}

void CCheckUpdatesDlg::showLink(CStaticLink* link, const QString& text, const QString& message)
{
    // Text, target and tool tip are one string, so an empty text blanks the whole link, as OnCheck
    // does before each check.
    link->setText(text);
    link->setLink(text);
    // The instructions belong to a link that opens; another one is shown, not followed.
    link->setMessage(updates::IsOpenableLink(QUrl(text.trimmed(), QUrl::StrictMode)) ? message : QString());
    link->setToolTip(text);
}

void CCheckUpdatesDlg::OnCheck()
{
    // A Check that arrives while a fetch is under way is ignored.
    if (m_busy)
        return;
    // The previous answer is cleared first, so a failed check never leaves old links or an old
    // message beside its error.
    m_message->clear();
    showLink(m_notes, QString(), QString());
    showLink(m_download, QString(), QString());

    QString why;
    const QUrl url = updates::VersionsFileUrl(serverUrl, &why);
    // An unusable server address ends the check with the reason VersionsFileUrl gave, before the
    // busy flag or wait cursor is set.
    if (!url.isValid()) {
        m_latest->clear();
        fw::prompt().error(why);
        return;
    }
    m_latest->setText(QStringLiteral("Checking... please wait."));
    m_busy = true;
    m_check->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const updates::FetchResult fetched = updates::FetchVersionsFile(url, timeoutMs);
    // The cursor, button and busy flag are put back before the result is looked at, so the failure
    // and success paths both leave the dialog usable.
    QApplication::restoreOverrideCursor();
    m_check->setEnabled(true);
    m_busy = false;
    if (!fetched.ok) {
        m_latest->clear();
        fw::prompt().error(fetched.failure);
        return;
    }

    const auto line = updates::FindProductLine(fetched.body, QString::fromLatin1(updates::kProductKey));
    // A missing product line both prompts and sets the message; a line with an empty version only
    // sets the message.
    if (!line)
        fw::prompt().info(QString::fromLatin1(kSorry));
    if (!line || line->version.isEmpty()) {
        m_latest->clear();
        m_message->setText(QString::fromLatin1(kSorry));
        return;
    }
    m_latest->setText(line->version);
    showLink(m_notes, line->releaseNotes, QString());
    showLink(m_download, line->download, QString::fromLatin1(kDownloadMessage));
    bool valid = false;
    // The latest version is compared with the current-version label, which holds tavro::kVersion;
    // valid says whether it parsed as a version number at all, and is tested before newer.
    const bool newer = updates::IsNewerVersion(line->version, m_current->text(), &valid);
    if (!valid)
        m_message->setText(QStringLiteral("The latest version \"%1\" is not a version number.").arg(line->version));
    else if (newer)
        m_message->setText(QStringLiteral("A new update is available.  Click on the link above to download."));
    else
        m_message->setText(QStringLiteral("This is the most recent version, you do not need to update at this time."));
}
