// The program's answers to a save's questions: the save dialog and the compression options.
#include "platform/avi/AviFile.h"
#include "core/FrameLink.h"
#include "video/AVIView.h"
#include "video/SaveVideoAsker.h"
#include "video/SaveVideoDlg.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace {

// Answers a save's questions with modal dialogs on m_parent. The save video dialog is filled from
// the question and read back into a choice; the AVI dialog picks the compression options.
class ProgramSaveAsker final : public SaveVideoAsker {
public:
    ProgramSaveAsker(FrameLink& frame, QWidget* parent) : m_frame(frame), m_parent(parent) {}
    std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion& q) override
    {
        CSaveVideoDlg dlg(m_frame, m_parent, q.title, q.fileName, false, q.bayerOffered);
        dlg.m_frameCount = q.frameCount;
        // Without a view the zero frame is 0.
        dlg.m_zeroFrame = q.view ? q.view->zeroFrame() : 0;
        dlg.m_dataAvailable = q.dataAvailable;
        dlg.m_spreadsheetAvailable = q.spreadsheetAvailable;
        // The view may close while the dialog is up: the estimate is then unknown.
        if (QPointer<CAVIView> view = q.view)
            dlg.m_estimate = [view](SaveFormat format, int frames) {
                return view ? view->EstimateSaveSize(int(format), frames) : int64_t(-1);
            };
        dlg.m_rangeFrom = q.rangeFrom;
        dlg.m_rangeTo = q.rangeTo;
        dlg.m_skipCount = q.skipCount;
        dlg.m_saveAsBayer = q.bayerChecked;
        // Any result but Accepted, such as a cancel, gives no choice, and none of the dialog's
        // values are read.
        if (dlg.DoModal() != QDialog::Accepted)
            return std::nullopt;
        SaveVideoChoice c;
        c.path = dlg.m_path;
        c.type = dlg.m_type;
        // Only range choice 1 sets rangeFrames; any other value leaves it false, though the range
        // bounds are copied either way.
        c.rangeFrames = dlg.m_rangeChoice == 1;
        c.rangeFrom = dlg.m_rangeFrom;
        c.rangeTo = dlg.m_rangeTo;
        c.skipBox = dlg.m_skipBox;
        c.skipCount = dlg.m_skipCount;
        c.saveData = dlg.m_saveData;
        c.saveSpreadsheet = dlg.m_saveSpreadsheet;
        c.saveBayer = dlg.m_saveAsBayer;
        c.oldSequenceFiles = dlg.m_oldSequenceFiles;
        return c;
    }
    std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM stream,
                                                          const avi::AVICOMPRESSOPTIONS& start) override
    {
        // The dialog works on a copy of the starting options, so a cancel leaves the caller's
        // options untouched. It offers key frame, data rate and preview choices for the one
        // stream.
        avi::AVICOMPRESSOPTIONS options = start;
        avi::AVICOMPRESSOPTIONS* list[] = {&options};
        if (!avi::AVISaveOptions(m_parent, avi::ICMF_CHOOSE_KEYFRAME | avi::ICMF_CHOOSE_DATARATE |
                                               avi::ICMF_CHOOSE_PREVIEW,
                                 1, &stream, list))
            return std::nullopt;
        return options;
    }

private:
    FrameLink& m_frame;
    QWidget* m_parent;
};

} // namespace

// The caller owns the asker, which keeps a reference to the frame and a pointer to the parent, so
// both must outlive it.
std::unique_ptr<SaveVideoAsker> MakeProgramSaveAsker(FrameLink& frame, QWidget* parent)
{
    return std::make_unique<ProgramSaveAsker>(frame, parent);
}
