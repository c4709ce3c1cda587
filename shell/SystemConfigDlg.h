#pragma once
// The main program's application-wide options and the "System Configuration" dialog (141) that
// edits them. One instance lives as long as the main frame; constructing it loads the options from
// the "System Configuration" group of the Tavro settings. Every change (dialog OK, menu toggle,
// setter) saves the whole group at once, so the stored values always equal the ones in use.
//
// The object is a holder first: the dialog's widgets exist only while DoModal runs. The owner
// reaches back through the hooks (title rebuild, time-sync polling) instead of being included here.
#include "shell/TitlePassword.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What the owner of the options is told.
class SystemConfigHost {
public:
    virtual void titleChanged() = 0;         // rebuild the main window's title from AppName()
    virtual void configurationClosed() = 0;  // after DoModal, OK or Cancel (time-sync polling)
    // The title password, asked with label; nullopt when the user cancels.
    virtual std::optional<QString> askTitlePassword(QWidget* parent, const QString& label) = 0;

protected:
    ~SystemConfigHost() = default;
};

class CSystemConfigDlg {
public:
    // The options with their defaults. Flags were 32-bit 0/1 values; any non-zero stored value
    // reads as set and is written back as 1.
    struct Options {
        QString appName = QStringLiteral("Tavro");
        bool promptBeforeClose = true;
        bool promptBeforeOverwrite = true;
        bool autoLoadData = true;
        bool promptToSaveAttached = false;
        int unfilteredImages = 1;  // 0 filtered (enhanced), 1 unfiltered
        bool promptBeforeOverwritingMemory = false;
        bool missingAsRepeat = false;
        bool autoUpdateGpsInfo = false;
        bool reduceLiveFlicker = true;
        bool disableWebLinks = false;
        bool autoDisplayTextTiming = true;
        bool autoDisplayTextTrigger = true;
        bool labelImageSequences = false;
        bool autoShowConnectAsst = true;
        bool showColorFileAsBayer = false;  // true: colour files open as raw Bayer images
        bool showColorCameraAsBayer = false;
        bool autoEnableReticle = true;
        bool enableOverheat = false;
        bool showPlaybar = true;  // videos open with their play bar
        int exportToExcel = 1;  // 0 text, 1 spreadsheet, 2 spreadsheet template
        bool showAnalysisClick = true;
        // Not stored.
        bool excelInstalled = false;
        bool advancedAnalysis = false;
        int videoViewValue = -1;

        bool operator==(const Options&) const = default;
    };

    // Longer names would not load back (the old fixed read buffer), so none longer is ever kept.
    static constexpr int MaxAppNameLength = 99;

    // Defaults, then Load().
    explicit CSystemConfigDlg(SystemConfigHost& host);

    // Reads every stored option; a missing or ill-typed value (or one out of its range) keeps the
    // value held now. Also decides whether spreadsheet exports are available and whether the
    // title change is provisioned.
    void Load();
    // Writes the application name and every stored option, then rebuilds the main window's title
    // (the host's titleChanged). False when the settings file could not be written; nobody is told, as
    // before, and the options stay in use for this session.
    bool SaveToRegistry();
    bool Save() { return SaveToRegistry(); }

    // Runs the System Configuration dialog modally. OK takes the controls' values and saves;
    // Cancel changes nothing. The host hears configurationClosed after either. Answers QDialog::Accepted or
    // QDialog::Rejected.
    int DoModal(QWidget* parent = nullptr);

    // True when spreadsheet exports can run; otherwise tells the user and answers false.
    bool ShowExcelRequiredMessage();

    // The title change (Alt+P) is guarded by a password whose hash is kept in the settings (group
    // "System Configuration", "Title Password Hash", the user's or an administrator's). Without
    // one, the first use chooses it; a stored value that is no hash greys the command, so that a
    // damaged or tampered value never opens it.
    bool ChangeAppTitleAvailable() const { return !m_titlePasswordDamaged; }
    // Asks for the password (again after a refusal, until it is right or the prompt is cancelled),
    // or, when none is kept, for a new one twice and stores its hash; then runs "Change
    // Application Title"; on OK stores the new name and rebuilds the title.
    void ChangeAppTitle(QWidget* parent = nullptr);

    // The whole model; references stay valid as long as this object (readers may keep them).
    const Options& GetOptions() const { return m_options; }

    // Accessors. Setters of stored options save the whole group at once.
    QString AppName() const { return m_options.appName; }
    bool PromptBeforeClose() const { return m_options.promptBeforeClose; }
    void SetPromptBeforeClose(bool on);
    bool PromptBeforeOverwrite() const { return m_options.promptBeforeOverwrite; }
    void SetPromptBeforeOverwrite(bool on);
    bool AutoLoadData() const { return m_options.autoLoadData; }
    void SetAutoLoadData(bool on);
    bool PromptToSaveAttached() const { return m_options.promptToSaveAttached; }
    int UnfilteredImages() const { return m_options.unfilteredImages; }
    void SetUnfilteredImages(int index);  // 0 or 1; anything else is ignored
    bool PromptBeforeOverwritingMemory() const
    {
        return m_options.promptBeforeOverwritingMemory;
    }
    void SetPromptBeforeOverwritingMemory(bool on);
    // The automatic download holds the option off while its mode is on. The user's own value is
    // what is stored meanwhile (a program that ends in the mode keeps it) and what comes back;
    // a change while held is kept for then.
    void HoldPromptBeforeOverwritingMemory(bool hold);
    bool MissingAsRepeat() const { return m_options.missingAsRepeat; }
    void SetMissingAsRepeat(bool on);
    bool AutoUpdateGpsInfo() const { return m_options.autoUpdateGpsInfo; }
    void SetAutoUpdateGpsInfo(bool on);
    bool ReduceLiveFlicker() const { return m_options.reduceLiveFlicker; }
    void SetReduceLiveFlicker(bool on);
    bool DisableWebLinks() const { return m_options.disableWebLinks; }
    void SetDisableWebLinks(bool on);
    // Asked by every link widget (logos, About) before it opens a web address.
    bool WebLinksDisabled() const { return m_options.disableWebLinks; }
    bool AutoDisplayTextTiming() const { return m_options.autoDisplayTextTiming; }
    bool AutoDisplayTextTrigger() const { return m_options.autoDisplayTextTrigger; }
    bool LabelImageSequences() const { return m_options.labelImageSequences; }
    void SetLabelImageSequences(bool on);
    bool AutoShowConnectAsst() const { return m_options.autoShowConnectAsst; }
    void SetAutoShowConnectAsst(bool on);
    // True: colour files open showing their raw Bayer pattern.
    bool ShowColorFileAsBayer() const { return m_options.showColorFileAsBayer; }
    bool ShowColorCameraAsBayer() const { return m_options.showColorCameraAsBayer; }
    void SetShowColorCameraAsBayer(bool on);
    bool AutoEnableReticle() const { return m_options.autoEnableReticle; }
    void SetAutoEnableReticle(bool on);
    bool EnableOverheat() const { return m_options.enableOverheat; }
    void SetEnableOverheat(bool on);
    bool ShowPlaybar() const { return m_options.showPlaybar; }
    void SetShowPlaybar(bool on);
    int ExportToExcel() const { return m_options.exportToExcel; }
    void SetExportToExcel(int format);  // 0, 1 or 2; anything else is ignored
    bool ShowAnalysisClick() const { return m_options.showAnalysisClick; }
    // Held in memory only; the setter saves the other options, as the menu toggle did.
    bool AdvancedAnalysis() const { return m_options.advancedAnalysis; }
    void SetAdvancedAnalysis(bool on);
    // Not stored, nothing saved.
    bool ExcelInstalled() const { return m_options.excelInstalled; }
    void SetExcelInstalled(bool installed) { m_options.excelInstalled = installed; }
    int VideoViewValue() const { return m_options.videoViewValue; }
    void SetVideoViewValue(int value) { m_options.videoViewValue = value; }

    // Asks for the title password in a password-mode box; nullopt when the user cancels.
    static std::optional<QString> AskPassword(QWidget* parent, const QString& label);

private:
    SystemConfigHost& m_host;
    void DoDataExchange(QWidget* form, bool saveAndValidate);
    void SetAndSave(bool& field, bool on);
    void TitleChanged();
    bool checkTitlePassword(QWidget* parent);
    bool chooseTitlePassword(QWidget* parent);

    Options m_options;
    std::optional<bool> m_memoryPromptHeld;
    QString m_titlePasswordHash;  // well-formed, or empty when none is kept
    bool m_titlePasswordDamaged = false;
};
