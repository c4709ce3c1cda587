/*
 * Builds one frame stream from a folder of image files that share the opened file's prefix and
 * extension and end in a group and frame number. create collects the matching files, lays each
 * group's frame span end to end in group order, and records in the frame map which file name sits
 * at each position; a frame with no file leaves a gap in the map. stepGroup reads the group starts
 * back to jump between groups. The free functions reach these through dynamic_cast, so a stream of
 * another type answers 0 or false, or is left unchanged.
 */
#include "video/ImageSequenceStream.h"

#include "platform/avi/AviRef.h"
#include "platform/framework/Prompt.h"
#include "video/SequenceFrameReader.h"
#include "video/SequenceNames.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <new>

using namespace avi;

ImageSequenceStream* ImageSequenceStream::create(const QString& path, bool dropMissing, bool labelFrames)
{
    const QFileInfo info(path);
    seqnames::GroupedName self;
    if (!seqnames::splitGroupedName(info.fileName(), self)) {
        fw::prompt().error(QString::fromLatin1(kBatchNamingText), QStringLiteral("Error"));
        return nullptr;
    }
    const QString folder = info.absolutePath();

    struct Match {
        QString name;
        seqnames::GroupedName parts;
    };
    std::vector<Match> matches;
    std::map<int32_t, Group> groups;
    // Prefix and extension are compared without regard to case; files whose names do not split
    // into group and frame are skipped.
    for (const QString& name : seqnames::listFiles(folder)) {
        seqnames::GroupedName parts;
        if (!seqnames::splitGroupedName(name, parts) || parts.prefix.compare(self.prefix, Qt::CaseInsensitive) != 0
            || parts.extension.compare(self.extension, Qt::CaseInsensitive) != 0)
            continue;
        // A group's first file sets both bounds and later files only widen them; start and count
        // stay 0 until every file has been seen.
        auto [it, added] = groups.try_emplace(parts.group, Group{parts.group, parts.frame, parts.frame, 0, 0});
        if (!added) {
            it->second.lowestFrame = std::min(it->second.lowestFrame, parts.frame);
            it->second.highestFrame = std::max(it->second.highestFrame, parts.frame);
        }
        matches.push_back(Match{name, std::move(parts)});
    }
    // No file in the folder matched, not even the opened one, so the answer is null with no
    // message.
    if (matches.empty())
        return nullptr;

    auto* stream = new (std::nothrow) ImageSequenceStream(dropMissing, labelFrames);
    if (!stream)
        return nullptr;
    // The first reference, held here: a sequence that cannot be read goes with it.
    StreamRef held = StreamRef::share(stream);
    // Groups without files take no room, so only the groups found are held.
    int64_t start = 0;
    // std::map walks groups in ascending number. Example: group 3 holds frames 5..7 and group 8
    // holds frames 1..2, so group 3 gets start 0 and count 3, and group 8 gets start 3 and count
    // 2, for 5 positions in all.
    for (auto& [number, g] : groups) {
        // Worked in 64 bits, so a span between extreme int32 frame numbers cannot overflow.
        g.count = int64_t(g.highestFrame) - g.lowestFrame + 1;
        g.start = start;
        start += g.count;
        stream->m_groups.push_back(g);
    }
    for (const Match& m : matches) {
        const Group& g = groups.at(m.parts.group);
        // Position is the group's start plus the frame's offset from its lowest frame (frame 6 of
        // group 3 above lands at 1). The value is the index the name is about to take, so names
        // keep the folder listing's order rather than frame order.
        stream->m_map.add(g.start + (int64_t(m.parts.frame) - g.lowestFrame), int(stream->m_names.size()));
        stream->m_names.append(folder + QLatin1Char('/') + m.name);
    }
    // Called once, after all positions have been added.
    stream->m_map.finish();

    int32_t length = 0;
    SequenceFrameReader first;
    // The first listed file, not necessarily the lowest frame, supplies the size. Returning here
    // drops `held`, and the half-built stream goes with it.
    if (!stream->sequenceLength(length) || first.open(stream->m_names.front()) != AVIERR_OK
        || first.header().biWidth > kMaxDimension || first.header().biHeight > kMaxDimension)
        return nullptr;
    stream->takeFirstPicture(first.header());
    stream->Create(length, packSize(first.header().biWidth, first.header().biHeight));
    (void)held.release();  // now the caller's
    return stream;
}

int32_t ImageSequenceStream::stepGroup(int32_t frame, int direction) const
{
    // Group starts in stream frames: map positions when missing frames are repeated, ranks among
    // the files when they are dropped. Groups left without a frame are skipped.
    std::vector<int64_t> starts;
    for (const Group& g : m_groups) {
        const int64_t first = m_dropMissing ? m_map.rankOf(g.start) : g.start;
        const int64_t end = m_dropMissing ? m_map.rankOf(g.start + g.count) : g.start + g.count;
        if (end > first)
            starts.push_back(first);
    }
    // With starts {0, 3}: going back from frame 4 gives 3, from frame 3 gives 0, and from frame 0
    // gives 0.
    if (direction < 0) {
        auto it = std::upper_bound(starts.begin(), starts.end(), int64_t(frame));
        if (it == starts.begin())
            return 0;
        --it;  // the group holding frame
        if (*it == frame)
            return it == starts.begin() ? 0 : int32_t(*(it - 1));
        return int32_t(*it);
    }
    // Going forward from frame 1 gives 3. From frame 3 there is no later start, so the answer is
    // the last frame, 4 in a 5-frame stream; max keeps an empty stream at 0.
    const auto next = std::upper_bound(starts.begin(), starts.end(), int64_t(frame));
    if (next == starts.end())
        return std::max(length() - 1, 0);
    return int32_t(*next);
}

IAVIStream* CreateImageSequenceStream(const QString& path, bool dropMissing, bool labelFrames)
{
    return ImageSequenceStream::create(path, dropMissing, labelFrames);
}

int32_t ImageSequenceStepGroup(IAVIStream* stream, int32_t frame, int direction)
{
    const auto* sequence = dynamic_cast<const ImageSequenceStream*>(stream);
    return sequence ? sequence->stepGroup(frame, direction) : 0;
}

void ImageSequenceSetLabelFrames(IAVIStream* stream, bool on)
{
    if (auto* sequence = dynamic_cast<ImageSequenceStream*>(stream))
        sequence->setLabelFrames(on);
}

bool ImageSequenceGetLabelFrames(IAVIStream* stream)
{
    const auto* sequence = dynamic_cast<const ImageSequenceStream*>(stream);
    return sequence && sequence->labelFrames();
}
