/*
 * Keeps the system configuration options, reads them from settings on construction and writes them
 * all back on every change. The flag tables tie each setting key to an Options member and, where
 * it has one, a dialog check box. Load, SaveToRegistry and DoDataExchange walk these tables, and
 * the two numeric options are written between them in a fixed order. Changing the application
 * title is guarded by a password whose hash is kept in settings. While the memory prompt is held,
 * it is forced off, and the user's own choice is kept in m_memoryPromptHeld and written in its
 * place.
 */
#include "shell/SystemConfigDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/util/NettleLibrary.h"
#include "platform/widgets/OnScreen.h"
#include "shell/AppTitleDlg.h"
#include "tavro/ui_dlg_141_systemconfig.h"

#include <QCheckBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <utility>

namespace sc = fw::keys::SystemConfiguration;

namespace {

// The flags in the order they are written, with the dialog's check box where there is one.
struct FlagEntry {
    // The settings key under sc::Group.
    const char* key;
    // The Options member this flag reads from and writes to.
    bool CSystemConfigDlg::Options::*field;
    int controlId;  // 0: menu toggle only
    bool inverted;  // the box is checked when the option is off
};

using O = CSystemConfigDlg::Options;

// 1501's text promises colour while a stored 1 means raw Bayer (and the video view reads it that
// way), so that box is bound inverted: it does what it says and the value keeps its meaning.
constexpr FlagEntry kFlagsBeforeExport[] = {
    {sc::PromptBeforeClose, &O::promptBeforeClose, 1085, false},
    {sc::PromptBeforeOverwrite, &O::promptBeforeOverwrite, 1125, false},
    {sc::PromptBeforeOverwritingMemory, &O::promptBeforeOverwritingMemory, 1084, false},
    {sc::AutoLoadData, &O::autoLoadData, 1140, false},
    {sc::PromptToSaveAttached, &O::promptToSaveAttached, 1152, false},
};
// Written after the filtering option and before the export format.
constexpr FlagEntry kFlagsAfterFiltering[] = {
    {sc::MissingAsRepeat, &O::missingAsRepeat, 1257, false},
    {sc::AutoUpdateGpsInfo, &O::autoUpdateGpsInfo, 1259, false},
    {sc::ReduceLiveFlicker, &O::reduceLiveFlicker, 1421, false},
    {sc::DisableWebLinks, &O::disableWebLinks, 1424, false},
    {sc::AutoDisplayTextTiming, &O::autoDisplayTextTiming, 1476, false},
    {sc::AutoDisplayTextTrigger, &O::autoDisplayTextTrigger, 1477, false},
};
// Written after the export format.
constexpr FlagEntry kFlagsAfterExport[] = {
    {sc::AutoEnableReticle, &O::autoEnableReticle, 1525, false},
    {sc::EnableOverheat, &O::enableOverheat, 0, false},
    {sc::ShowPlaybar, &O::showPlaybar, 0, false},
    {sc::ShowColorCameraAsBayer, &O::showColorCameraAsBayer, 1493, false},
    {sc::ShowColorFileAsBayer, &O::showColorFileAsBayer, 1501, true},
    {sc::LabelImageSequences, &O::labelImageSequences, 1495, false},
    {sc::AutoShowConnectAsst, &O::autoShowConnectAsst, 1497, false},
    {sc::ShowAnalysisClick, &O::showAnalysisClick, 0, false},
};

// Control ids of the dialog's two filtering radio buttons.
constexpr int kFilteredRadio = 1018;
constexpr int kUnfilteredRadio = 1019;

// Cap for the provisioned hash string before it is parsed at all.
constexpr int kMaxHashSettingLength = 512;

// Visits the three tables in writing order.
template <class F>
void forEachFlag(F f)
{
    for (const FlagEntry& e : kFlagsBeforeExport)
        f(e);
    for (const FlagEntry& e : kFlagsAfterFiltering)
        f(e);
    for (const FlagEntry& e : kFlagsAfterExport)
        f(e);
}

QString clampAppName(const QString& name)
{
    // Cut to MaxAppNameLength UTF-16 units; if that ends on a high surrogate, one more unit goes,
    // so a pair split at 32 leaves 31.
    QString cut = name.left(CSystemConfigDlg::MaxAppNameLength);
    // Never keep half a character, whether this cut or the title box's length limit made it.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace

std::optional<QString> CSystemConfigDlg::AskPassword(QWidget* parent, const QString& label)
{
    // On the heap and guarded, as the standard prompt does: a parent that goes takes it along.
    QPointer<QInputDialog> dialog = new QInputDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Change Application Title"));
    dialog->setLabelText(label);
    dialog->setTextEchoMode(QLineEdit::Password);
    fw::keepOnScreen(dialog);
    // The dialog counts as accepted only if it still exists after exec(); deleting through the
    // guard does nothing once the parent has already deleted it.
    const bool ok = dialog->exec() == QDialog::Accepted && dialog;
    const QString text = ok ? dialog->textValue() : QString();
    delete dialog.data();
    if (!ok)
        return std::nullopt;
    return text;
}

CSystemConfigDlg::CSystemConfigDlg(SystemConfigHost& host) : m_host(host) { Load(); }

void CSystemConfigDlg::Load()
{
    const fw::Settings s = fw::Settings::tavro();
    // The current values serve as defaults, so a missing key keeps them.
    m_options.appName = s.readString(sc::Group, sc::AppName, m_options.appName, MaxAppNameLength);

    // Stored in writing order: the flags around the two numeric options.
    auto readFlag = [&](const FlagEntry& e) {
        m_options.*e.field = s.readBool(sc::Group, e.key, m_options.*e.field);
    };
    forEachFlag(readFlag);
    const int filtering = s.readInt(sc::Group, sc::UnfilteredImages, m_options.unfilteredImages);
    // Stored numbers out of range are ignored and the defaults stay.
    if (filtering == 0 || filtering == 1)
        m_options.unfilteredImages = filtering;
    const int format = s.readInt(sc::Group, sc::ExportToExcel, m_options.exportToExcel);
    if (format >= 0 && format <= 2)
        m_options.exportToExcel = format;

    // Spreadsheet exports go through our own workbook files, which need no other program.
    m_options.excelInstalled = true;

    const QString hash = s.readString(sc::Group, sc::TitlePasswordHash, QString(),
                                      kMaxHashSettingLength);
    // A malformed hash is dropped; it counts as damaged only when the key is present, so a missing
    // key is not damage.
    const bool kept = titlepassword::isWellFormed(hash);
    m_titlePasswordHash = kept ? hash : QString();
    m_titlePasswordDamaged = !kept && s.contains(sc::Group, sc::TitlePasswordHash);
}

bool CSystemConfigDlg::SaveToRegistry()
{
    fw::Settings s = fw::Settings::tavro();
    s.writeString(sc::Group, sc::AppName, m_options.appName);
    auto writeFlag = [&](const FlagEntry& e) {
        const bool held = e.field == &O::promptBeforeOverwritingMemory && m_memoryPromptHeld;
        // While held, the user's own choice is written instead of the forced off, so the stored
        // setting survives the hold.
        s.writeBool(sc::Group, e.key, held ? *m_memoryPromptHeld : m_options.*e.field);
    };
    for (const FlagEntry& e : kFlagsBeforeExport)
        writeFlag(e);
    s.writeInt(sc::Group, sc::UnfilteredImages, m_options.unfilteredImages);
    for (const FlagEntry& e : kFlagsAfterFiltering)
        writeFlag(e);
    s.writeInt(sc::Group, sc::ExportToExcel, m_options.exportToExcel);
    for (const FlagEntry& e : kFlagsAfterExport)
        writeFlag(e);
    // The title is announced whether or not the write succeeded; the return value reports the
    // write.
    const bool written = s.sync();
    TitleChanged();
    return written;
}

int CSystemConfigDlg::DoModal(QWidget* parent)
{
    // On the heap and guarded: a parent that goes away during exec() takes the dialog with it.
    QPointer<QDialog> dlg = new QDialog(parent);
    Ui::SystemConfigDlg ui;
    ui.setupUi(dlg);
    fw::keepOnScreen(dlg);
    // The controls are filled from the options first, and are read back only when the dialog is
    // accepted and still exists; the host is told it closed in every case.
    DoDataExchange(dlg, false);
    const int result = dlg->exec();
    if (dlg && result == QDialog::Accepted) {
        DoDataExchange(dlg, true);
        SaveToRegistry();
    }
    delete dlg.data();
    m_host.configurationClosed();
    return result;
}

void CSystemConfigDlg::DoDataExchange(QWidget* form, bool saveAndValidate)
{
    forEachFlag([&](const FlagEntry& e) {
        // Menu-only flags have no box, and a box missing from the form is skipped.
        if (e.controlId == 0)
            return;
        QCheckBox* box = fw::control<QCheckBox>(form, e.controlId);
        if (!box)
            return;
        bool& field = m_options.*e.field;
        if (e.field == &O::promptBeforeOverwritingMemory && m_memoryPromptHeld) {
            // Held off by the automatic download: shown so, greyed, and left alone.
            box->setChecked(false);
            box->setEnabled(false);
            return;
        }
        // The inequality inverts the bound boxes: with inverted set, a checked box stores false.
        if (saveAndValidate)
            field = box->isChecked() != e.inverted;
        else
            box->setChecked(field != e.inverted);
    });
    QRadioButton* filtered = fw::control<QRadioButton>(form, kFilteredRadio);
    QRadioButton* unfiltered = fw::control<QRadioButton>(form, kUnfilteredRadio);
    if (!filtered || !unfiltered)
        return;
    if (saveAndValidate) {
        // With neither radio checked the stored choice stays as it was.
        if (filtered->isChecked())
            m_options.unfilteredImages = 0;
        else if (unfiltered->isChecked())
            m_options.unfilteredImages = 1;
    } else {
        (m_options.unfilteredImages == 0 ? filtered : unfiltered)->setChecked(true);
    }
}

bool CSystemConfigDlg::ShowExcelRequiredMessage()
{
    // Load always sets excelInstalled, so after it this returns true without a message.
    if (m_options.excelInstalled)
        return true;
    fw::prompt().message(QStringLiteral("Feature requires installation of MS Excel"));
    return false;
}

bool CSystemConfigDlg::checkTitlePassword(QWidget* parent)
{
    // Asks until the password matches, the prompt is cancelled, or verify reports an error; a
    // plain mismatch warns and asks again.
    for (;;) {
        std::optional<QString> password = m_host.askTitlePassword(parent, QStringLiteral("Password:"));
        if (!password)
            return false;
        QString error;
        const bool accepted = titlepassword::verify(*password, m_titlePasswordHash, &error);
        // The typed text is overwritten as soon as it has been checked.
        password->fill(u'\0');
        if (accepted)
            return true;
        if (!error.isEmpty()) {
            fw::prompt().warn(error);
            return false;
        }
        fw::prompt().warn(QStringLiteral("Incorrect password."));
    }
}

bool CSystemConfigDlg::chooseTitlePassword(QWidget* parent)
{
    for (;;) {
        std::optional<QString> chosen = m_host.askTitlePassword(
            parent, QStringLiteral("No password guards the title yet. Choose one:"));
        if (!chosen)
            return false;
        // An empty password is refused and asked for again.
        if (chosen->isEmpty()) {
            fw::prompt().warn(QStringLiteral("The password cannot be empty."));
            continue;
        }
        std::optional<QString> again = m_host.askTitlePassword(parent, QStringLiteral("Type the password again:"));
        const bool same = again && *again == *chosen;
        const QString hash = same ? titlepassword::makeHash(*chosen) : QString();
        // Both entries are overwritten before any return below.
        chosen->fill(u'\0');
        if (again)
            again->fill(u'\0');
        // Cancelling the second prompt abandons the choice; a mismatch starts again from the first
        // prompt.
        if (!again)
            return false;
        if (!same) {
            fw::prompt().warn(QStringLiteral("The two passwords differ."));
            continue;
        }
        // An empty hash means none could be made; the library's error text is shown when it gives
        // one.
        if (hash.isEmpty()) {
            QString error;
            fw::nettleLibrary(&error);
            fw::prompt().warn(error.isEmpty() ? QStringLiteral("The password could not be made safe to keep.") : error);
            return false;
        }
        fw::Settings s = fw::Settings::tavro();
        s.writeString(sc::Group, sc::TitlePasswordHash, hash);
        if (!s.sync()) {
            fw::prompt().warn(QStringLiteral("The password could not be stored in %1.").arg(s.fileName()));
            return false;
        }
        // The hash is kept only after it was stored, and choosing it also lets this title change
        // go ahead.
        m_titlePasswordHash = hash;
        return true;
    }
}

void CSystemConfigDlg::ChangeAppTitle(QWidget* parent)
{
    if (!ChangeAppTitleAvailable())
        return;
    // Without a stored hash a password is chosen first; otherwise the stored one must be entered.
    if (!(m_titlePasswordHash.isEmpty() ? chooseTitlePassword(parent) : checkTitlePassword(parent)))
        return;

    CAppTitleDlg dlg(parent);
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    m_options.appName = clampAppName(dlg.Title());
    // Only the name is written here; the title follows even when the file cannot be written.
    fw::Settings s = fw::Settings::tavro();
    s.writeString(sc::Group, sc::AppName, m_options.appName);
    s.sync();
    TitleChanged();
}

void CSystemConfigDlg::TitleChanged()
{
    m_host.titleChanged();
}

void CSystemConfigDlg::SetAndSave(bool& field, bool on)
{
    field = on;
    // Every setter writes the whole configuration, not just its field.
    SaveToRegistry();
}

void CSystemConfigDlg::SetUnfilteredImages(int index)
{
    // Values other than 0 and 1 are ignored and nothing is saved.
    if (index != 0 && index != 1)
        return;
    m_options.unfilteredImages = index;
    SaveToRegistry();
}

void CSystemConfigDlg::SetExportToExcel(int format)
{
    // Only formats 0 to 2 are accepted; others change and save nothing.
    if (format < 0 || format > 2)
        return;
    m_options.exportToExcel = format;
    SaveToRegistry();
}

void CSystemConfigDlg::SetPromptBeforeClose(bool on)
{
    SetAndSave(m_options.promptBeforeClose, on);
}
void CSystemConfigDlg::SetPromptBeforeOverwrite(bool on)
{
    SetAndSave(m_options.promptBeforeOverwrite, on);
}
void CSystemConfigDlg::SetAutoLoadData(bool on) { SetAndSave(m_options.autoLoadData, on); }
void CSystemConfigDlg::SetPromptBeforeOverwritingMemory(bool on)
{
    // While held, the user's choice goes into the hold and the field stays off; SaveToRegistry
    // then writes the held choice.
    if (m_memoryPromptHeld)
        m_memoryPromptHeld = on;
    SetAndSave(m_options.promptBeforeOverwritingMemory, m_memoryPromptHeld ? false : on);
}

void CSystemConfigDlg::HoldPromptBeforeOverwritingMemory(bool hold)
{
    // Holding or releasing twice in a row does nothing, so the kept choice is never overwritten
    // with the forced off.
    if (hold == m_memoryPromptHeld.has_value())
        return;
    bool& field = m_options.promptBeforeOverwritingMemory;
    if (hold) {
        // The hold takes the current choice and turns the field off; releasing gives the choice
        // back.
        m_memoryPromptHeld = std::exchange(field, false);
    } else {
        field = *m_memoryPromptHeld;
        m_memoryPromptHeld.reset();
    }
}
void CSystemConfigDlg::SetMissingAsRepeat(bool on) { SetAndSave(m_options.missingAsRepeat, on); }
void CSystemConfigDlg::SetAutoUpdateGpsInfo(bool on)
{
    SetAndSave(m_options.autoUpdateGpsInfo, on);
}
void CSystemConfigDlg::SetReduceLiveFlicker(bool on)
{
    SetAndSave(m_options.reduceLiveFlicker, on);
}
void CSystemConfigDlg::SetDisableWebLinks(bool on) { SetAndSave(m_options.disableWebLinks, on); }
void CSystemConfigDlg::SetLabelImageSequences(bool on)
{
    SetAndSave(m_options.labelImageSequences, on);
}
void CSystemConfigDlg::SetAutoShowConnectAsst(bool on)
{
    SetAndSave(m_options.autoShowConnectAsst, on);
}
void CSystemConfigDlg::SetShowColorCameraAsBayer(bool on)
{
    SetAndSave(m_options.showColorCameraAsBayer, on);
}
void CSystemConfigDlg::SetAutoEnableReticle(bool on)
{
    SetAndSave(m_options.autoEnableReticle, on);
}
void CSystemConfigDlg::SetEnableOverheat(bool on) { SetAndSave(m_options.enableOverheat, on); }
void CSystemConfigDlg::SetShowPlaybar(bool on) { SetAndSave(m_options.showPlaybar, on); }
void CSystemConfigDlg::SetAdvancedAnalysis(bool on) { SetAndSave(m_options.advancedAnalysis, on); }
