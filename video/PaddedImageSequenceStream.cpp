/*
 * Turns the opened file into a sequence stream. It gathers the files in the same folder that share
 * its prefix and extension and write their number the same way, orders them by number and indexes
 * them from the first number. create checks that the first file opens within kMaxDimension, reads
 * a TIFF camera header when there is one, and hands the stream out with one reference. The free
 * functions reach that header and the label flag through an IAVIStream pointer, and do nothing for
 * other streams.
 */
#include "video/PaddedImageSequenceStream.h"

#include "platform/avi/AviRef.h"
#include "video/SequenceNames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace avi;

namespace {

struct Candidate {
    QString name;
    seqnames::NumberedName parts;
};

} // namespace

PaddedImageSequenceStream* PaddedImageSequenceStream::create(const QString& path, bool dropMissing,
                                                             bool labelFrames)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString opened = info.fileName();

    std::vector<Candidate> files;
    seqnames::NumberedName self;
    if (!seqnames::splitNumberedName(opened, self)) {
        // A name without a number is a sequence of one frame.
        self = seqnames::NumberedName();
        files.push_back(Candidate{opened, self});
    } else {
        std::vector<Candidate> matches;
        for (const QString& name : seqnames::listFiles(folder)) {
            seqnames::NumberedName parts;
            // Prefix and extension match without regard to case.
            if (seqnames::splitNumberedName(name, parts)
                && parts.prefix.compare(self.prefix, Qt::CaseInsensitive) == 0
                && parts.extension.compare(self.extension, Qt::CaseInsensitive) == 0)
                matches.push_back(Candidate{name, parts});
        }
        // Names are padded when every digit run has the same length, plain otherwise; only names
        // written that way belong to the sequence, one per number (the first listed).
        const bool padded = !matches.empty()
                            && std::all_of(matches.begin(), matches.end(), [&](const Candidate& c) {
                                   return c.parts.digits == matches.front().parts.digits;
                               });
        // All runs four digits long give digits 4; any mixture gives 0. A name is kept only when
        // its number text equals formatFrameNumber of its number with that count.
        const int digits = padded ? matches.front().parts.digits : 0;
        for (Candidate& c : matches)
            if (c.parts.numberText == seqnames::formatFrameNumber(c.parts.number, digits))
                files.push_back(std::move(c));
        // The stable sort keeps listing order among equal numbers, so unique keeps the first
        // listed file for each number.
        std::stable_sort(files.begin(), files.end(),
                         [](const Candidate& a, const Candidate& b) { return a.parts.number < b.parts.number; });
        files.erase(std::unique(files.begin(), files.end(),
                                [](const Candidate& a, const Candidate& b) { return a.parts.number == b.parts.number; }),
                    files.end());
    }
    if (files.empty())
        return nullptr;

    auto* stream = new (std::nothrow) PaddedImageSequenceStream(dropMissing, labelFrames);
    if (!stream)
        return nullptr;
    // The first reference, held here: a sequence that cannot be read goes with it.
    StreamRef held = StreamRef::share(stream);
    stream->m_firstNumber = files.front().parts.number;
    for (const Candidate& c : files) {
        // Offsets run from the first number: files numbered 5, 6 and 9 map offsets 0, 1 and 4 to
        // names 0, 1 and 2.
        stream->m_map.add(int64_t(c.parts.number) - stream->m_firstNumber, int(stream->m_names.size()));
        stream->m_names.append(folder + QLatin1Char('/') + c.name);
    }
    stream->m_map.finish();

    int32_t length = 0;
    SequenceFrameReader first;
    // Fails when sequenceLength refuses the span, when the first file will not open, or when its
    // width or height exceeds kMaxDimension.
    if (!stream->sequenceLength(length) || first.open(stream->m_names.front()) != AVIERR_OK
        || first.header().biWidth > kMaxDimension || first.header().biHeight > kMaxDimension)
        return nullptr;
    if (SequenceFileKindOf(stream->m_names.front()) == SequenceFileKind::Tiff) {
        QFile file(stream->m_names.front());
        if (file.open(QIODevice::ReadOnly))
            ReadCameraHeader(file, stream->m_cameraHeader);
    }
    stream->takeFirstPicture(first.header());
    stream->Create(length, packSize(first.header().biWidth, first.header().biHeight));
    (void)held.release();  // now the caller's
    return stream;
}

IAVIStream* CreatePaddedImageSequenceStream(const QString& path, bool dropMissing, bool labelFrames)
{
    return PaddedImageSequenceStream::create(path, dropMissing, labelFrames);
}

int PaddedSequenceGetCameraHeader(IAVIStream* stream, uint8_t* header)
{
    const auto* padded = dynamic_cast<const PaddedImageSequenceStream*>(stream);
    if (!padded || !header)
        return 0;
    const uint8_t* stored = padded->cameraHeader();
    // Any other first byte answers 0 and leaves the caller's buffer, kCameraHeaderBytes long,
    // untouched.
    if (stored[0] != 'M' && stored[0] != 'E')
        return 0;
    std::memcpy(header, stored, kCameraHeaderBytes);
    // The number is cut to 16 bits little-endian; a first number of -1 is written as 65535.
    dibformat::putLe16(header + 32, uint16_t(padded->firstFrameNumber()));
    return 1;
}

void PaddedSequenceSetLabelFrames(IAVIStream* stream, bool on)
{
    if (auto* padded = dynamic_cast<PaddedImageSequenceStream*>(stream))
        padded->setLabelFrames(on);
}

bool PaddedSequenceGetLabelFrames(IAVIStream* stream)
{
    const auto* padded = dynamic_cast<const PaddedImageSequenceStream*>(stream);
    return padded && padded->labelFrames();
}
