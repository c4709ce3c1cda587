#pragma once
// The questions an interactive save of a video asks: the save dialog (name, type, range, skip and
// companions) and the compression options of an AVI. The program answers them with its dialogs;
// tests answer them directly.
#include "platform/avi/AviFile.h"
#include "video/AVIViewState.h"

#include <QString>
#include <QStringList>

#include <optional>

class CAVIView;

// What the save dialog is shown with.
struct SaveVideoQuestion {
    QString title;
    QString filter;
    QString fileName;  // the proposed name, in the video's folder when it has a file
    CAVIView* view = nullptr;
    int rangeFrom = 0;  // relative to the zero frame
    int rangeTo = 0;
    int skipCount = 0;
    int frameCount = 0;
    bool dataAvailable = false;
    bool spreadsheetAvailable = false;
    bool bayerOffered = false;
    bool bayerChecked = false;
};

// What the user chose.
struct SaveVideoChoice {
    QString path;
    SaveFormat type = SaveFormat::Avi;
    bool rangeFrames = false;  // "Save frames" rather than the entire range
    int rangeFrom = 0;
    int rangeTo = 0;
    bool skipBox = false;
    int skipCount = 0;
    bool saveData = false;
    bool saveSpreadsheet = false;
    bool saveBayer = false;
    // Files of an older sequence under the chosen name, found by the dialog; they go once the new
    // sequence is complete.
    QStringList oldSequenceFiles;
};

class SaveVideoAsker {
public:
    virtual ~SaveVideoAsker() = default;
    // None on Cancel.
    virtual std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion& question) = 0;
    // The compression of an AVI made from stream; none on Cancel.
    virtual std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM stream,
                                                                  const avi::AVICOMPRESSOPTIONS& start) = 0;
};
