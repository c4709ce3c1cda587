/*
 * These are the auto-download rules that need no window: naming recording files, recognising
 * members of a saved sequence, estimating save size, giving the first reason engaging is refused,
 * and mapping state to status text and command availability. EngageRefusal runs its checks in a
 * fixed order and returns the first message. It uses SaveTypeExtension and IsSequenceMember to
 * find existing files that a recording under the same prefix would overwrite. StatusFor and
 * CommandEnabled only map their boolean inputs and keep nothing between calls.
 */
#include "kandro/AutoDownload.h"

#include "kandro/SaveRecording.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kandro {

// Example: with base "/d/run_c" and extension ".avi", "run_c000012.avi" leaves the middle "000012"
// and matches; "run_c.avi" fails the length test and "run_cx1.avi" fails the digit test.
bool IsSequenceMember(const QString& fileName, const QString& extension, const QString& base)
{
    const QString name = QFileInfo(fileName).fileName();
    const QString stem = QFileInfo(base).fileName();
    if (!name.startsWith(stem) || !name.endsWith(extension) || name.size() <= stem.size() + extension.size())
        return false;
    QString middle = name.mid(stem.size(), name.size() - stem.size() - extension.size());
    if (extension == QLatin1String(".pvi"))
        middle.remove(QRegularExpression(QStringLiteral("[\\[of\\]]")));
    // A middle made only of those characters leaves nothing and is refused.
    if (middle.isEmpty())
        return false;
    for (QChar ch : middle)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// A bytesPerFrame below 1 returns -1; otherwise the result is the data plus a per-type overhead,
// and a greyscale palette adds 256 entries. Example: kSaveBmp with 10 greyscale frames of 1000
// bytes gives 10000 + 4*(256+10)*10 = 20640.
long long EstimateSaveBytes(int type, long long frames, long long bytesPerFrame, bool colour)
{
    if (bytesPerFrame < 1)
        return -1;
    const long long data = bytesPerFrame * frames;
    const long long palette = colour ? 0 : 256;
    switch (type) {
    case kSaveAvi: return data + 212 + 4 * palette;
    case kSaveBmp: return data + 4 * (palette + 10) * frames;
    case kSaveTif: return data + 4 * (palette + 512) * frames;
    case kSaveRaw: return data + 72;
    default: return data;
    }
}

QString RecordingFileName(const QString& folder, const QString& prefix, int counter, const QString& extension)
{
    // A folder typed without its trailing separator still names the folder, not a prefix in its parent.
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    // Example: folder "/data", prefix "run", counter 42 and ".avi" give "/data/run_c000042.avi";
    // an empty folder leaves a bare name with no folder part.
    return QStringLiteral("%1%2_c%3%4").arg(base, prefix).arg(counter, 6, 10, QLatin1Char('0')).arg(extension);
}

// The checks run in order: empty fields and save type, then the range (rangeMode 1 only), then the
// folder on disk, then name clashes; only the first failing check's message is returned.
QString EngageRefusal(const QString& folder, const QString& prefix, int saveType, int rangeMode, int rangeStart,
                      int rangeEnd)
{
    if (folder.isEmpty())
        return QStringLiteral("Please specify a destination folder to save completed recordings.");
    if (prefix.isEmpty())
        return QStringLiteral("Please specify a file prefix for saving completed recordings.");
    if (saveType < 0)
        return QStringLiteral("Please select a save type for saving completed recordings.");
    if (rangeMode == 1 && rangeStart > rangeEnd)
        return QStringLiteral("The save start frame is greater than the save end frame.\n"
                              "Please enter a consistent save range.");
    QString cleaned = folder;
    // Trailing slashes are stripped so that QFileInfo describes the folder itself; a lone "/" is
    // kept.
    while (cleaned.size() > 1 && cleaned.endsWith(u'/'))
        cleaned.chop(1);
    const QFileInfo info(cleaned);
    // A missing folder gets one message when its parent exists and another when the parent path is
    // missing too.
    if (!info.exists()) {
        const QFileInfo parent(info.absolutePath());
        return parent.exists() ? QStringLiteral("Selected destination folder cannot be found.")
                               : QStringLiteral("Path to selected destination folder cannot be found.");
    }
    if (!info.isDir())
        return QStringLiteral("Selected destination folder is not a directory.");
    // Listing and entering the directory need both read and execute permission.
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("Selected destination folder cannot be accessed.");
    if (!info.isWritable())
        return QStringLiteral("Selected destination folder is read-only.");
    const QString extension = SaveTypeExtension(saveType);
    const QDir dir(folder);
    const QString base = prefix + QStringLiteral("_c");
    // Pictures go to numbered files of a numbered recording: prefix_c000001_0001.bmp.
    const bool pictures = saveType == kSaveBmp || saveType == kSaveTif;
    // Picture names are prefix_c, six digits, an underscore, a frame number and the extension;
    // both parts are escaped so that dots in them match literally.
    const QRegularExpression pictureName(QStringLiteral("^%1\\d{6}_\\d+%2$")
                                             .arg(QRegularExpression::escape(base), QRegularExpression::escape(extension)));
    const QString taken = QStringLiteral("There are existing files in the destination directory that match the file "
                                         "prefix.\nIn order to avoid overwriting existing files, please specify a new "
                                         "download directory or file prefix.");
    // The glob only narrows the listing; the exact test then rejects near misses such as
    // "run_cbackup.avi".
    for (const QString& name : dir.entryList({base + QLatin1Char('*') + extension}, QDir::Files))
        if (pictures ? pictureName.match(name).hasMatch() : IsSequenceMember(name, extension, base))
            return taken;
    // Every type writes its recording's record as <prefix>_c<number>.cfg: one left by a recording
    // of another type would be replaced, and that recording would open with this one's settings.
    const QString record = QStringLiteral(".cfg");
    for (const QString& name : dir.entryList({base + QLatin1Char('*') + record}, QDir::Files))
        if (IsSequenceMember(name, record, base))
            return taken;
    return {};
}

// States are tested from highest priority down: saving, then triggered, then engaged, then
// connected. Only the three active states blink, while LIVE and IDLE use equal phase colours.
StatusLook StatusFor(bool connected, bool engaged, bool triggered, bool saving)
{
    if (saving)
        return {QStringLiteral("SAVING"), QColor(0, 128, 255), QColor(255, 128, 0), true};
    if (triggered)
        return {QStringLiteral("TRIGGERED"), QColor(255, 255, 0), QColor(0, 0, 255), true};
    if (engaged)
        return {QStringLiteral("RECORDING"), QColor(255, 0, 0), QColor(0, 255, 255), true};
    if (connected)
        return {QStringLiteral("LIVE"), QColor(0, 192, 0), QColor(0, 192, 0), false};
    return {QStringLiteral("IDLE"), QColor(0, 0, 0), QColor(0, 0, 0), false};
}

// Saving disables every command, including those the switch would otherwise allow.
bool CommandEnabled(int command, const FrameState& s)
{
    if (s.saving)
        return false;
    switch (command) {
    // Connect stays available while there is no camera; with a camera, it is available only until
    // engaging.
    case kCmdConnect: return !s.hasCamera || !s.engaged;
    case kCmdProperties:
    case kCmdBrowse: return s.hasCamera && !s.engaged;
    case kCmdEngage: return s.hasCamera;
    case kCmdTrigger:
    case kCmdMenuTrigger: return s.hasCamera && s.engaged && !s.triggered;
    case kCmdDarkFrame:
    case kCmdSunlight:
    case kCmdTungsten:
    case kCmdFluorescent: return s.hasCamera;
    // The player can be launched only after something has been saved.
    case kCmdLaunchPlayer: return s.saved;
    // Commands not listed, such as zoom, pan and the panel toggles, are enabled whenever no save
    // is running.
    default: return true;
    }
}

}  // namespace kandro
