#pragma once
// The Save As dialog of a video: a file dialog with the "Video Save Options" panel under the file
// list (frame range, skipped frames, frames per file, companions, Bayer choice, a live size
// estimate). It checks the chosen name before it closes: the type follows a typed extension, an
// open file is never overwritten, and the user confirms overwriting. It deletes nothing: the files
// of an old sequence under the chosen name are handed back, and the saver removes them only once
// the new sequence is complete, so a later cancel or failure keeps them.
#include "video/AVIViewState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class FrameLink;
class QWidget;
class SaveVideoFileDialog;

class CSaveVideoDlg {
public:
    // Rows of the file list the dialog opens with, where its screen has the room.
    static constexpr int kListRows = 8;

    // Bytes of saving `frames` frames as `format`; -1 when unknown (JPEG, nothing painted yet).
    using SizeEstimate = std::function<int64_t(SaveFormat format, int frames)>;

    // filters: Qt name filters, one per type, each naming its pattern ("... (*.bmp)").
    CSaveVideoDlg(FrameLink& frame, QWidget* parent, const QString& title, const QString& fileName,
                  bool saveEncrypted = false, bool bayerOffered = false,
                  const QStringList& filters = saveFilters());
    ~CSaveVideoDlg();
    CSaveVideoDlg(const CSaveVideoDlg&) = delete;
    CSaveVideoDlg& operator=(const CSaveVideoDlg&) = delete;

    // AVI, BMP, TIFF and JPEG, in that order.
    static QStringList saveFilters();

    // Shows the dialog: QDialog::Accepted with the choices and results below filled, or
    // QDialog::Rejected with nothing changed on disk.
    int DoModal();

    // ---- Set by the caller before DoModal ----
    int m_frameCount = 1;
    int m_zeroFrame = 0;
    bool m_dataAvailable = false;
    bool m_spreadsheetAvailable = false;
    SizeEstimate m_estimate;  // none: the size shows as unknown

    // ---- Choices: the caller's starting values in, the user's out ----
    int m_rangeChoice = 0;  // 0 the entire video, 1 the frames m_rangeFrom..m_rangeTo
    int m_rangeFrom = 0;    // relative to the zero frame
    int m_rangeTo = 0;
    bool m_skipBox = false;
    int m_skipCount = 0;
    bool m_saveData = true;         // ticked only while data is available
    bool m_saveSpreadsheet = true;  // ticked only while a spreadsheet is available
    // Spanned files have no writer: the box stays unticked and disabled.
    bool m_spanFiles = false;
    int m_framesPerFile = 0;  // 0: the frame count
    bool m_encryptDataAndNotes = true;
    bool m_saveEncrypted = false;
    bool m_saveAsBayer = false;  // the box is enabled only when the Bayer option is offered
    bool m_bayerOffered = false;

    // ---- Results after OK ----
    QString m_path;      // full path, with the type's extension
    SaveFormat m_type = SaveFormat::Avi;
    // Files of an existing sequence under the chosen name that the user agreed to overwrite;
    // the saver removes them after the new sequence was written.
    QStringList m_oldSequenceFiles;

    // Estimated megabytes for the current choices (hundredths, truncated); -1 when unknown.
    double estimatedMegabytes() const;
    // name is one file of the sequence that pattern ("folder/shot_*.bmp") describes: the pattern's
    // file-name text before '*', then one or more decimal digits, then the pattern's extension,
    // compared without regard to case as the sequence readers do. Nothing is a wildcard but the one
    // '*': '[', '?' and further '*' are plain characters.
    static bool IsSequenceFile(const QString& pattern, const QString& name);
    // Whether a child window of the main frame shows the file at path (also through a symlink,
    // a hard link or a relative path).
    bool IsFileOpenInWindow(const QString& path) const;

    // For tests: the file dialog, to fill and accept without a user (valid while the object lives).
    QWidget* dialog() const;

private:
    friend class SaveVideoFileDialog;
    SaveVideoFileDialog* m_dialog;
    FrameLink& m_frame;
};
