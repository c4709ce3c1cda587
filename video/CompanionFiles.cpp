#include "video/CompanionFiles.h"

#include "core/PathHelpers.h"
#include "video/CfgFile.h"
#include "video/SidecarFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Byte-wise order of the names as the file system holds them.
bool byteLess(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The text after the last '.' of the file name, in lower case; empty when it has none.
QString lowerExtension(const QString& path)
{
    const QString name = GetFileNameFromPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool isSequenceExtension(const QString& ext)
{
    static const QStringList kinds = {QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                      QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return kinds.contains(ext);
}

// prefix "[" anything "of" anything "]." extension, compared without regard to case.
bool isSpanName(const QString& name, const QString& prefix, const QString& extension)
{
    const QString head = prefix + QLatin1Char('[');
    const QString tail = QStringLiteral("].") + extension;
    if (name.size() < head.size() + 2 + tail.size())
        return false;
    if (!name.startsWith(head, Qt::CaseInsensitive) || !name.endsWith(tail, Qt::CaseInsensitive))
        return false;
    const QStringView middle = QStringView(name).mid(head.size(), name.size() - head.size() - tail.size());
    return middle.contains(u"of", Qt::CaseInsensitive);
}

} // namespace

int SpanNumber(const QString& path)
{
    const QString name = GetFileNameFromPath(path);
    const qsizetype open = name.lastIndexOf(QLatin1Char('['));
    const qsizetype of = name.indexOf(QLatin1String("of"), open + 1, Qt::CaseInsensitive);
    if (open < 0 || of < 0)
        return 0;
    bool ok = false;
    const int n = name.mid(open + 1, of - open - 1).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QStringList ListFolderFiles(const QString& folder)
{
    // entryList without name filters: the names come back as they are and are matched in code.
    return QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
}

QString MatchCompanionName(const QStringList& names, const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    QString best;
    for (const QString& name : names) {
        if (name == fileName)
            return name;
        if (name.compare(fileName, Qt::CaseInsensitive) == 0 && (best.isEmpty() || byteLess(name, best)))
            best = name;
    }
    return best;
}

QString FindCompanionFile(const QString& path)
{
    const QString folder = GetDirectoryFromPath(path);
    const QString name = MatchCompanionName(ListFolderFiles(folder), GetFileNameFromPath(path));
    return name.isEmpty() ? QString() : joinPath(folder, name);
}

QString GetSequenceBaseName(const QString& path)
{
    const QString a = RemoveFileExtension(path);
    // Only digits of the file name count: a separator ends the run.
    qsizetype end = a.size();
    while (end > 0 && a[end - 1].isDigit() && a[end - 1].unicode() < 0x80)
        --end;
    if (end > 0 && a[end - 1] == QLatin1Char('_'))
        return a.left(end - 1);
    return a;
}

QString FindSpanFile(const QString& path, const QString& extension, QStringList* list)
{
    if (list)
        list->clear();
    const QString folder = GetDirectoryFromPath(path);
    const QString name = GetFileNameFromPath(path);
    // The part number is the file name's business; a '[' in a folder name plays no part.
    const qsizetype bracket = name.lastIndexOf(QLatin1Char('['));
    const QString prefix = bracket < 0 ? name : name.left(bracket);

    QStringList found;
    for (const QString& candidate : ListFolderFiles(folder))
        if (isSpanName(candidate, prefix, extension))
            found.append(joinPath(folder, candidate));
    if (found.isEmpty())
        return {};
    // By span number, not by text: run[10of12] comes after run[9of12]. Names without a number
    // come last.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        const unsigned na = unsigned(SpanNumber(a)) - 1, nb = unsigned(SpanNumber(b)) - 1;
        return na != nb ? na < nb : byteLess(a, b);
    });
    if (list)
        *list = found;
    return found.front();
}

QString CompanionFilePath(const QString& videoPath, const QString& extension)
{
    const QString ext = lowerExtension(videoPath);
    if (ext == QLatin1String("pvi"))
        return FindSpanFile(videoPath, extension);
    const QString base = isSequenceExtension(ext) ? GetSequenceBaseName(videoPath) : RemoveFileExtension(videoPath);
    return base + QLatin1Char('.') + extension;
}

CompanionRecordSource LoadCompanionRecord(const QString& videoPath, CCfgFileInfo& record)
{
    const QString folder = GetDirectoryFromPath(videoPath);
    const QStringList names = ListFolderFiles(folder);  // one listing serves every companion
    auto locate = [&](const QString& expected) -> QString {
        if (expected.isEmpty())
            return {};
        if (GetDirectoryFromPath(expected) != folder)
            return FindCompanionFile(expected);
        const QString name = MatchCompanionName(names, GetFileNameFromPath(expected));
        return name.isEmpty() ? QString() : joinPath(folder, name);
    };

    const QString cfg = locate(CompanionFilePath(videoPath, QStringLiteral("cfg")));
    if (!cfg.isEmpty()) {
        QFile f(cfg);
        // A record that breaks off, or that has no exposure, is not the video's record; what it
        // did load stays for the sidecars to overwrite.
        if (f.open(QIODevice::ReadOnly) && ReadSequenceConfigFile(&f, record) && IsUsableConfig(record))
            return {CompanionSource::ConfigFile, cfg};
    }

    const QString evt = locate(CompanionFilePath(videoPath, QStringLiteral("evt")));
    if (!evt.isEmpty() && ReadEventInfoFile(evt, record, true))
        return {CompanionSource::EventFile, evt};

    const QString cih = locate(CompanionFilePath(videoPath, QStringLiteral("cih")));
    if (!cih.isEmpty() && ReadCameraInfoHeaderFile(cih, record, true))
        return {CompanionSource::CameraHeader, cih};

    const QString kvs = locate(joinPath(folder, QStringLiteral("_config.kvs")));
    if (!kvs.isEmpty() && ReadAcquisitionIniFile(kvs, record))
        return {CompanionSource::AcquisitionSettings, kvs};

    return {};
}
