/*
 * Adapts CFrameTimeInfo to one section of the binary data file. write passes the range through;
 * read loads the section, reports problems by prompt and checks per-frame times against the video.
 */
#include "video/FrameTimeSection.h"

#include "video/FrameTimeInfo.h"

#include "core/SectionNames.h"

#include "platform/framework/Prompt.h"

QStringList FrameTimeSection::sectionNames() const
{
    return {SectionName::kTime, SectionName::kTimeTimes, SectionName::kTimeTimesFirstFrame,
            SectionName::kTimeTimesTriggerFrame};
}

void FrameTimeSection::write(BinaryFile* file, const FrameRange& range) { m_times.WriteTimeSection(file, range); }

int FrameTimeSection::read(BinaryFile* file, const BinaryDataContext& context)
{
    const int answer = m_times.LoadTimeSection(file, context.locator);
    if (answer & CFrameTimeInfo::kHeaderMissing)
        fw::prompt().message(QStringLiteral("Unable to Find Section Header"));
    if (answer & CFrameTimeInfo::kArrayMismatchBit)
        fw::prompt().message(QStringLiteral("TBF: Array length mismatch. Individual Frame-Times not loaded."));
    // Only a load that brought per-frame times goes on to the frame-count check.
    if (!(answer & CFrameTimeInfo::kPerFrameTimesBit))
        return answer;
    if (!context.fitsFrames(m_times.GetPerFrameTimeCount())) {
        fw::prompt().message(QStringLiteral("TBF: Mismatch between Video and Time Structure"));
        // Source 0 reads as "Invalid Time" and makes later writes skip the section.
        m_times.SetTimeSource(0);
    } else {
        // A shorter table is extended to the video's frame count.
        m_times.ContinuePerFrameTimes(context.frameCount);
    }
    return answer;
}
