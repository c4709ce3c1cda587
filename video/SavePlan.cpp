/*
 * Works out which frames a save keeps and what its files are called, before anything is written.
 * SavedFrames and AutoSaveFrames turn choices made relative to the zero frame into absolute
 * FrameRanges. PlanNames fills the base, prefix and extension that sequenceFile, pattern and
 * companion build on. The sequence helpers match files by exact prefix, digit run and extension.
 * SameFile asks the filesystem and otherwise compares absolute paths.
 */
#include "video/SavePlan.h"

#include "core/PathHelpers.h"
#include "video/CompanionFiles.h"
#include "video/SequenceNames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace videosave {

// A count of 1000 gives 4 digits.
int SequenceDigits(int64_t count) { return int(QString::number(count).size()); }

FrameRange SavedFrames(const RangeChoice& choice, int zeroFrame, int frameCount)
{
    FrameRange r = FrameRange::whole(frameCount);
    if (choice.frames) {
        // With zero frame 50, from -10 and to 20 become frames 40 and 70.
        r.first = choice.from + zeroFrame;
        r.last = choice.to + zeroFrame;
    }
    // A negative skip counts as no skip.
    r.skip = std::max(choice.skip, 0);
    return r;
}

std::optional<FrameRange> AutoSaveFrames(bool frames, int from, int to, int zeroFrame, int frameCount)
{
    if (!frames)
        return FrameRange::whole(frameCount);
    // Put in order first: swapped after the clamping, a range past the end would run back into
    // the video from outside it.
    const long long first = (long long)zeroFrame + std::min(from, to);
    // 64-bit sums keep a large zero frame from overflowing. The range is dropped only when it lies
    // wholly before frame 0 or wholly after the last frame.
    const long long last = (long long)zeroFrame + std::max(from, to);
    if (last < 0 || first > frameCount - 1)
        return std::nullopt;
    // With 100 frames and zero frame 10, from -20 to 200 gives -10 to 210, which is kept as 0 to
    // 99 with skip 0.
    return FrameRange(int(std::max(first, 0LL)), int(std::min(last, (long long)frameCount - 1)), 0);
}

QString SaveNames::sequenceFile(int k, int digits) const
{
    return prefix + seqnames::formatFrameNumber(k, digits) + extension;
}

QString SaveNames::pattern() const
{
    return isSequence() ? prefix + QLatin1Char('*') + extension : path;
}

SaveNames PlanNames(const QString& path, SaveFormat type)
{
    SaveNames n;
    n.type = type;
    n.path = path;
    switch (type) {
    case SaveFormat::Avi: {
        n.extension = QStringLiteral(".avi");
        // Only the file name loses its ".avi" (as often as it was typed); folders stay as they are.
        QString base = path;
        // The loop chops only while the file name is longer than four characters, so
        // "clip.avi.AVI" becomes "clip" and a name that is just ".avi" stays.
        const qsizetype nameStart = path.size() - GetFileNameFromPath(path).size();
        while (base.size() - nameStart > 4 && base.endsWith(n.extension, Qt::CaseInsensitive))
            base.chop(4);
        n.base = base;
        return n;
    }
    case SaveFormat::Bitmaps:
        n.extension = QStringLiteral(".bmp");
        break;
    case SaveFormat::Tiffs:
        n.extension = QStringLiteral(".tif");
        break;
    case SaveFormat::Jpegs:
        n.extension = QStringLiteral(".jpg");
        break;
    }
    // Sequence files are named after the path's sequence base plus an underscore.
    n.base = GetSequenceBaseName(path);
    n.prefix = n.base + QLatin1Char('_');
    return n;
}

bool IsSequenceFile(const QString& fileName, const QString& prefixFileName, const QString& extension)
{
    // The digit count comes from the lengths: "run_012.bmp" with "run_" and ".bmp" leaves 3, and
    // all of them must be 0 to 9.
    const qsizetype digits = fileName.size() - prefixFileName.size() - extension.size();
    if (digits < 1 || !fileName.startsWith(prefixFileName, Qt::CaseInsensitive) ||
        !fileName.endsWith(extension, Qt::CaseInsensitive))
        return false;
    const QStringView run = QStringView(fileName).mid(prefixFileName.size(), digits);
    return std::all_of(run.begin(), run.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QStringList ExistingSequenceFiles(const QString& prefix, const QString& extension)
{
    const QString folder = GetDirectoryFromPath(prefix);
    const QString name = GetFileNameFromPath(prefix);
    QStringList found;
    for (const QString& candidate : ListFolderFiles(folder))
        if (IsSequenceFile(candidate, name, extension))
            found << (folder.isEmpty() ? candidate : QFileInfo(folder + QLatin1Char('/') + candidate).filePath());
    found.sort();
    return found;
}

QString InitialSaveName(const QString& title)
{
    // A camera playback's base title ends in the space before its bracket; no file name should.
    const QString baseTitle = title.trimmed();
    const QString ext = QFileInfo(baseTitle).suffix();
    if (ext.compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0)
        return baseTitle;
    // The suffix is compared without case. A pvi title is cut at its last '[' and trimmed, and
    // other titles lose their sequence wildcard.
    if (ext.compare(QLatin1String("pvi"), Qt::CaseInsensitive) == 0) {
        const qsizetype bracket = baseTitle.lastIndexOf(QLatin1Char('['));
        return bracket < 0 ? baseTitle : baseTitle.left(bracket).trimmed();
    }
    return StripSequenceWildcard(baseTitle);
}

QString StripSequenceWildcard(const QString& path)
{
    QString name = path;
    // "run_*.bmp" becomes "run".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    if (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name;
}

bool SameFile(const QString& a, const QString& b)
{
    namespace fs = std::filesystem;
    // The error_code overloads do not throw. A missing path or a failed comparison falls back to
    // comparing absolute-path text.
    std::error_code ec;
    const fs::path pa(QFile::encodeName(a).toStdString()), pb(QFile::encodeName(b).toStdString());
    if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
        const bool same = fs::equivalent(pa, pb, ec);
        if (!ec)
            return same;
    }
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace videosave
