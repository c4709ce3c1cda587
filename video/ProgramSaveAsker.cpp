// The program's answers to a save's questions: the save dialog and the compression options.
#include "platform/avi/AviFile.h"
#include "shell/core/FrameLink.h"
#include "video/SaveVideoAsker.h"

#include <memory>

namespace {

class ProgramSaveAsker final : public SaveVideoAsker {
public:
    ProgramSaveAsker(FrameLink& frame, QWidget* parent) : m_frame(frame), m_parent(parent) {}
    std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion&) override { return std::nullopt; }
    std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM stream,
                                                          const avi::AVICOMPRESSOPTIONS& start) override
    {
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

std::unique_ptr<SaveVideoAsker> MakeProgramSaveAsker(FrameLink& frame, QWidget* parent)
{
    return std::make_unique<ProgramSaveAsker>(frame, parent);
}
