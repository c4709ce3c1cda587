/*
 * Reads the recording settings in three kinds of sidecar file into a CCfgFileInfo record. Each
 * path form opens the file read-only and passes the QFile to its device form, which does the
 * parsing. Event information goes to CEvtInfo through a BinaryFile. The header and initialisation
 * texts are first read whole by readSmallText, which refuses oversized input. Header lines collect
 * in HeaderValues and reach the record only when at least one was recognised, while the
 * initialisation reader writes each field as soon as its key is read; SidecarWholeNumber parses
 * the numbers of both text formats.
 */
#include "video/SidecarFiles.h"

#include "platform/framework/Prompt.h"
#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"
#include "video/CfgFile.h"
#include "video/EvtInfo.h"
#include "video/IniProfile.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace {

const QString kAppCaption = QStringLiteral("Tavro");

// Shared by the path forms of the event and header readers; the initialisation reader's path form
// fails without any message.
void reportOpenFailure(bool quiet)
{
    if (!quiet)
        fw::prompt().warn(QStringLiteral("Could not open file for reading."), kAppCaption);
}

// The int32 minimum has no positive counterpart, so it becomes the maximum instead of overflowing.
int32_t negated(int32_t v) { return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v; }

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The whole text of a small sidecar, or false when it is larger than any real one.
bool readSmallText(QIODevice* device, QByteArray& text)
{
    if (!device || !device->isOpen())
        return false;
    // A random-access device can report how much remains after its position before anything is
    // read. A sequential device is read up to one byte past the limit, so a result longer than the
    // limit shows the input was too big.
    if (!device->isSequential()) {
        if (device->size() - device->pos() > kMaxSidecarTextBytes)
            return false;
        text = device->readAll();
        return true;
    }
    text = device->read(kMaxSidecarTextBytes + 1);
    return text.size() <= kMaxSidecarTextBytes;
}

// The values one header file gives, before they go into the record.
struct HeaderValues {
    int32_t frameRate = -1;
    int32_t exposureNs = -1;
    int32_t triggerPosition = 0;
    int32_t burstFrames = -1;
    int32_t firstFrame = 0;
    int recognised = 0;

    void apply(const QString& line);
};

void HeaderValues::apply(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    // The key is the first four characters of the whole line, wherever the colon falls, so "Record
    // Rate : 500" and "Reco:500" both set the rate; the value is everything after the first colon.
    const QStringView key = QStringView(line).left(4);
    const QString value = line.mid(colon + 1);
    if (key == u"Reco") {
        frameRate = SidecarWholeNumber(value);
    } else if (key == u"Shut") {
        // Written as 1/N seconds; a shutter without the fraction gives nothing to take.
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return;
        const int32_t n = SidecarWholeNumber(line.mid(slash + 1));
        // The slash is searched for in the whole line: "Shut : 1/500" gives n = 500 and 1000000000
        // / 500 = 2000000 ns, and n = 0 gives 0 instead of dividing.
        exposureNs = n == 0 ? 0 : int32_t(1000000000 / int64_t(n));
    } else if (key == u"Trig") {
        // The mode is the value with its leading blanks skipped, and the number is what follows
        // the first blank after the mode word. So " Random 100" gives mode "Random 100" and number
        // 100, and a mode word with nothing after it gives 0.
        qsizetype start = 0;
        while (start < value.size() && isBlank(value[start]))
            ++start;
        const QString mode = value.mid(start);
        qsizetype blank = start;
        while (blank < value.size() && !isBlank(value[blank]))
            ++blank;
        const int32_t number = blank < value.size() ? SidecarWholeNumber(value.mid(blank + 1)) : 0;
        if (mode.startsWith(u"Ran")) {
            triggerPosition = -1;
            burstFrames = number;
        } else if (mode.startsWith(u"Sta")) {
            triggerPosition = 0;
        } else if (mode.startsWith(u"Cen")) {
            triggerPosition = 50;
        } else if (mode.startsWith(u"End")) {
            triggerPosition = 100;
        } else if (mode.startsWith(u"Man")) {
            triggerPosition = -1;
            burstFrames = -1;
        } else {
            // An unknown mode returns before the count, so that line does not make the file count
            // as read.
            return;
        }
    } else if (key == u"Star") {
        firstFrame = SidecarWholeNumber(value);
    } else if (key != u"Save") {
        return;
    }
    // Each recognised line counts, repeated ones too; a later line overwrites the earlier value.
    ++recognised;
}

// One value of the acquisition settings: absent, empty (reading stops) or the text, cut to the
// 255 characters the reading buffer held.
enum class IniValue { Absent, Empty, Present };

IniValue acquisitionValue(const IniProfile& ini, const char* key, QString& text)
{
    const std::optional<QString> v = ini.value(QStringLiteral("Acquisition"), QString::fromLatin1(key));
    if (!v)
        return IniValue::Absent;
    text = v->left(255);
    return text.isEmpty() ? IniValue::Empty : IniValue::Present;
}

} // namespace

// Reads in one pass: blanks and line breaks, then one sign, then digits up to the first other
// character. The running value is capped at int32 max + 1 so "-2147483648" still reaches the
// minimum, and the clamp turns "99999999999" into 2147483647; "  -12x" gives -12.
int32_t SidecarWholeNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (isBlank(text[i]) || text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    int64_t v = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            v = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        v = -v;
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int ReadEventInfoFile(QIODevice* device, CCfgFileInfo& record, bool quiet)
{
    if (!device || !device->isOpen())
        return 0;
    BinaryFile file;
    file.attach(device);
    CEvtInfo info;
    CEvtInfo::LoadResult result;
    try {
        result = info.load(file);
    } catch (const FileError&) {
        return 0;
    }
    // A file that ends before its last item is not a record: the next sidecar gets its turn.
    if (result == CEvtInfo::LoadResult::Truncated)
        return 0;
    if (result == CEvtInfo::LoadResult::MarkerMismatch && !quiet)
        fw::prompt().message(QStringLiteral("End of file marker doesn't match"), QStringLiteral("Error"));
    info.CopyToConfig(record);
    return 1;
}

int ReadEventInfoFile(const QString& path, CCfgFileInfo& record, bool quiet)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reportOpenFailure(quiet);
        return 0;
    }
    return ReadEventInfoFile(&f, record, quiet);
}

int ReadCameraInfoHeaderFile(QIODevice* device, CCfgFileInfo& record, bool quiet)
{
    QByteArray text;
    if (!readSmallText(device, text))
        return 0;
    HeaderValues values;
    // Splits on line feeds, drops a trailing carriage return and decodes each line from code page
    // 1252 before matching it.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        values.apply(cp1252::toUnicode(line));
    }
    if (values.recognised == 0) {
        if (!quiet)
            fw::prompt().warn(QStringLiteral("Nothing read from file, possibly badly formatted."), kAppCaption);
        return 0;
    }
    // Once any line was recognised, every field is written: a file with no Reco or no Shut line
    // sets that field to -1, and one with no Star line sets a zero frame of 0.
    record.FrameRate = values.frameRate;
    record.ExposureNs = values.exposureNs;
    record.ZeroFrame = negated(values.firstFrame);
    // A fixed position clears the burst. Random and Manual store position 0 with the burst count,
    // -1 for Manual. A file with no Trig line keeps position 0 and burst -1.
    if (values.triggerPosition >= 0) {
        record.TriggerPosition = values.triggerPosition;
        record.BurstFrames = -1;
    } else {
        record.TriggerPosition = 0;
        record.BurstFrames = values.burstFrames;
    }
    return 1;
}

int ReadCameraInfoHeaderFile(const QString& path, CCfgFileInfo& record, bool quiet)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reportOpenFailure(quiet);
        return 0;
    }
    return ReadCameraInfoHeaderFile(&f, record, quiet);
}

int ReadAcquisitionIniFile(QIODevice* device, CCfgFileInfo& record)
{
    QByteArray text;
    if (!readSmallText(device, text))
        return 0;
    IniProfile ini;
    ini.parse(text);

    // Without a rate the file describes no recording; reading a default "1" for it made a video
    // play at one frame per second and called that a success.
    QString value;
    if (acquisitionValue(ini, "Rate", value) != IniValue::Present)
        return 0;
    record.FrameRate = SidecarWholeNumber(value);

    // An empty value here returns 0 after the rate is already in the record.
    switch (acquisitionValue(ini, "ExposureNs", value)) {
    case IniValue::Empty:
        return 0;
    case IniValue::Present:
        record.ExposureNs = SidecarWholeNumber(value);
        break;
    case IniValue::Absent:
        break;  // unknown stays unknown rather than 1 ns
    }

    switch (acquisitionValue(ini, "StartIdx", value)) {
    case IniValue::Empty:
        return 0;
    case IniValue::Present:
        record.ZeroFrame = negated(SidecarWholeNumber(value));
        break;
    case IniValue::Absent:
        break;
    }
    return 1;
}

int ReadAcquisitionIniFile(const QString& path, CCfgFileInfo& record)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return ReadAcquisitionIniFile(&f, record);
}
