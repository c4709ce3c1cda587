/*
 * Dialog that picks where the integrated video goes and which stamp font it uses, then runs the
 * build. The constructor wires Browse and Meld to their handlers and calls initialise, which has
 * CMeldVideo propose a destination and shows only its file name in the edit. Browse replaces the
 * destination through the injected chooser. Meld folds a typed name into the destination, stores
 * the font, runs the build with the dialog disabled, opens a written file and closes.
 */
#include "video/MeldVideoDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Document.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "platform/framework/View.h"
#include "platform/widgets/FileDialogs.h"
#include "core/FrameLink.h"
#include "tavro/ui_dlg_156_meldvideo.h"
#include "video/AVIView.h"
#include "video/MeldVideo.h"
#include "video/StampingSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

CMeldVideoDlg::CMeldVideoDlg(FrameLink* frame, CMeldVideo& meld, StampingSettings& settings,
                             std::function<QString(const QString& start)> chooseFile, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_dlg_156>()), m_frame(frame), m_meld(meld), m_settings(settings),
      m_chooseFile(std::move(chooseFile))
{
    m_ui->setupUi(this);
    fw::keepOnScreen(this);
    // Each close, including the one at the end of OnMeld, deletes the dialog, so meld and settings
    // must not belong to it.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::close);
    connect(m_ui->c1011, &QPushButton::clicked, this, &CMeldVideoDlg::OnBrowse);
    connect(m_ui->c1012, &QPushButton::clicked, this, &CMeldVideoDlg::OnMeld);
    initialise();
}

CMeldVideoDlg::~CMeldVideoDlg() = default;

void CMeldVideoDlg::initialise()
{
    // The three font radios have consecutive ids from IDC_FONT; a stored font outside 0..2 leaves
    // none checked.
    for (int i = 0; i < 3; ++i)
        fw::control<QRadioButton>(this, IDC_FONT + i)->setChecked(m_settings.font == i);
    m_meld.ProposeDestination();
    m_ui->c1010->setText(QFileInfo(m_meld.destinationPath).fileName());
}

int CMeldVideoDlg::fontChoice() const
{
    for (int i = 0; i < 3; ++i)
        if (fw::control<QRadioButton>(this, IDC_FONT + i)->isChecked())
            return i;
    // With no radio checked the stored font stays as it was.
    return m_settings.font;
}

QString ChooseMeldDestination(QWidget* parent, const QString& start)
{
    FileRequest request;
    request.save = true;
    request.title = QStringLiteral("Select AVI File");
    request.defaultSuffix = QStringLiteral("avi");
    request.filter = QStringLiteral(" (*.avi);; All Files (*.*)");
    request.startPath = start;
    // The overwrite question comes with Meld.
    request.overwritePrompt = false;
    return ChooseFileWithDialog(parent, request);
}

void CMeldVideoDlg::OnBrowse()
{
    const QString chosen = m_chooseFile(m_meld.destinationPath);
    if (chosen.isEmpty())
        return;
    m_meld.destinationPath = chosen;
    m_ui->c1010->setText(QFileInfo(chosen).fileName());
}

void CMeldVideoDlg::OnMeld()
{
    // A name typed into the edit goes beside the proposed one.
    const QString typed = m_ui->c1010->text().trimmed();
    // A typed name equal to the shown file name keeps the full path. A relative one goes into the
    // destination's folder: "/v/run_srb.avi" with "out.avi" typed becomes "/v/out.avi".
    if (!typed.isEmpty() && typed != QFileInfo(m_meld.destinationPath).fileName())
        m_meld.destinationPath = QFileInfo(typed).isAbsolute()
                                     ? typed
                                     : QFileInfo(m_meld.destinationPath).dir().filePath(typed);
    m_settings.font = fontChoice();
    const QString destination = m_meld.destinationPath;
    // The progress window hands events on while the build runs: this window must not go meanwhile.
    setEnabled(false);
    const CMeldVideo::Outcome outcome = m_meld.MeldWithProgress();
    setEnabled(true);
    // Declined and Busy keep the dialog open so the user can rename or retry; NotWritten still
    // closes it.
    if (outcome == CMeldVideo::Outcome::Declined || outcome == CMeldVideo::Outcome::Busy)
        return;
    if (outcome == CMeldVideo::Outcome::Written)
        m_frame->openDocumentFile(destination);
    close();
}
