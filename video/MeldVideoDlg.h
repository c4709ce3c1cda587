#pragma once
// "Create Integrated Video" (dialog 156): modeless; names the destination of the integrated video,
// chooses the stamp font and runs the build with the frame's progress window.
#include "video/MeldVideo.h"

#include <QDialog>

#include <functional>
#include <memory>

class FrameLink;
class StampingSettings;
class Ui_dlg_156;

// "Select AVI File": where an integrated video goes, starting from start; empty on Cancel. The
// overwrite question comes with Meld.
QString ChooseMeldDestination(QWidget* parent, const QString& start);

class CMeldVideoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 156;
    enum ControlId { IDC_DESTINATION = 1010, IDC_BROWSE = 1011, IDC_MELD = 1012, IDC_FONT = 1018 };
    static constexpr const char* kOverwriteText = CMeldVideo::kOverwriteText;
    static constexpr const char* kBusyText = CMeldVideo::kBusyText;

    // meld and settings belong to the frame and outlive the dialog. chooseFile: the save-file
    // question of "Browse..." (starting from the destination), the chosen path or empty when
    // cancelled (ChooseMeldDestination).
    CMeldVideoDlg(FrameLink* frame, CMeldVideo& meld, StampingSettings& settings,
                  std::function<QString(const QString& start)> chooseFile, QWidget* parent = nullptr);
    ~CMeldVideoDlg() override;

    // The destination from the active video and the font from the settings, as the dialog opens.
    void initialise();
    void OnBrowse();
    // Builds the integrated video; the dialog closes afterwards unless the overwrite question
    // or a busy progress window stopped it first.
    void OnMeld();

private:
    int fontChoice() const;

    std::unique_ptr<Ui_dlg_156> m_ui;
    FrameLink* m_frame;
    CMeldVideo& m_meld;
    StampingSettings& m_settings;
    std::function<QString(const QString& start)> m_chooseFile;
};
