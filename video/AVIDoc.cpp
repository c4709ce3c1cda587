#include "video/AVIDoc.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "video/BinaryDataFile.h"
#include "video/CfgFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>

namespace {

constexpr int ID_FILE_CLOSE = 0xE102;

bool isSpanned(const QString& path) { return QFileInfo(path).suffix().compare("pvi", Qt::CaseInsensitive) == 0; }

} // namespace

CAVIDoc::CAVIDoc(VideoFileWriter& writer) : m_writer(writer)
{
    onCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
    onCommand(ID_FILE_SAVE, [this] { DoSave(); });
    onCommand(ID_FILE_SAVE_AS, [this] { DoSave(); });
    // Enciphered saves are never offered.
    onUpdate(ID_FILE_SAVE_ENCRYPTED, [](fw::CmdUI& ui) { ui.Enable(false); });
}

bool CAVIDoc::onOpenDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Which file, and why: a name handed over on a command line may be mistyped.
        const QFileInfo info(path);
        const QString why = !info.exists()  ? QStringLiteral("The file does not exist.")
                            : info.isDir()  ? QStringLiteral("It is a folder, not a file.")
                            : !info.isReadable() ? QStringLiteral("You do not have permission to read it.")
                                                 : file.errorString();
        fw::prompt().warn(QStringLiteral("Failed to open document.\n%1\n%2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    deleteContents();
    setModifiedFlag(false);
    return true;
}

QString CAVIDoc::GetBaseTitle() const
{
    const QString t = title();
    if (m_cameraMemory && t.contains('[') && t.contains(']'))
        return t.left(t.indexOf('['));
    return t;
}

CompanionRecordSource CAVIDoc::LoadCompanionFiles(CCfgFileInfo& record, VideoPlaybackState& state) const
{
    const CompanionRecordSource source = LoadCompanionRecord(pathName(), record);
    for (const auto& [field, value] : kRecordStateFields)
        state.*value = record.*field;
    return source;
}

bool CAVIDoc::LoadBinaryDataFile(BinaryDataFile& data) const
{
    const QString name = isSpanned(pathName()) ? FindSpanFile(pathName(), QStringLiteral("au3"))
                                               : CompanionFilePath(pathName(), QStringLiteral("au3"));
    const QString found = name.isEmpty() ? QString() : FindCompanionFile(name);
    return !found.isEmpty() && data.LoadBinaryDataFile(found);
}

namespace {

// Where a companion is written: over the file a reader would find (any case), else beside the
// video with the extension replaced.
QString companionWritePath(const QString& videoPath, const QString& extension)
{
    const QString path = CompanionFilePath(videoPath, extension);
    const QString found = FindCompanionFile(path);
    return found.isEmpty() ? path : found;
}

} // namespace

bool CAVIDoc::WriteBinaryDataFile(BinaryDataFile& data, const FrameRange& range) const
{
    // A video without a file (a camera's memory) has no place beside it: the relative name would
    // land in whatever folder the program runs in.
    if (pathName().isEmpty())
        return false;
    QString path;
    if (isSpanned(pathName()))
        path = FindSpanFile(pathName(), QStringLiteral("au3"));
    if (path.isEmpty())
        path = companionWritePath(pathName(), QStringLiteral("au3"));
    return data.WriteBinaryDataFile(path, range);
}

bool CAVIDoc::WriteConfigFile(const CCfgFileInfo& view, const QString& name, int first, int skip,
                              int burstOffset) const
{
    if (name.isEmpty() && pathName().isEmpty())
        return false;  // no file to lie beside; the values go with the video's save
    const CCfgFileInfo record = MakeSaveConfig(view, name, GetBaseTitle(), first, skip, burstOffset);
    const QString path = name.isEmpty() ? companionWritePath(pathName(), QStringLiteral("cfg"))
                                        : SaveConfigPath(name, pathName());
    return WriteSequenceConfigFile(path, record);
}

bool CAVIDoc::LoadTextDataFile(const TextDataImporter& importer) const
{
    if (!importer)
        return false;
    if (!isSpanned(pathName())) {
        const QString found = FindCompanionFile(CompanionFilePath(pathName(), QStringLiteral("au2")));
        return !found.isEmpty() && importer(found, false);
    }
    QStringList spans;
    FindSpanFile(pathName(), QStringLiteral("au2"), &spans);
    // Each span's data continue the one before. After a span that is missing or cannot be read
    // the rest would sit a span early against the frames: they stay out, and that is said.
    bool any = false;
    int expected = 1;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const QString& part = spans[i];
        const int number = SpanNumber(part);
        if (number > expected) {
            failedSpan(expected);
            break;
        }
        if (!QFileInfo(part).isReadable() || !importer(part, any)) {
            if (i + 1 < spans.size())
                failedSpan(number > 0 ? number : int(i) + 1);
            break;
        }
        any = true;
        expected = (number > 0 ? number : int(i) + 1) + 1;
    }
    return any;
}

void CAVIDoc::failedSpan(int span) const
{
    fw::prompt().show(QStringLiteral("The data file of span %1 of %2 is missing or cannot be read. The data of the "
                                     "spans after it are not loaded: they would not be in step with the frames.")
                          .arg(span)
                          .arg(QFileInfo(pathName()).fileName()),
                      QStringLiteral("Data File"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

void CAVIDoc::OnFileClose()
{
    if (views().isEmpty())
        return;
    if (fw::ChildFrame* frame = views().first()->parentFrame())
        frame->closeWindow();
}
