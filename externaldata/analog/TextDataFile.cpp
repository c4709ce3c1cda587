#include "externaldata/analog/TextDataFile.h"

#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/NumberText.h"
#include "platform/framework/Prompt.h"
#include "platform/text/CNumber.h"
#include "platform/text/Cp1252.h"
#include "core/FrameLink.h"
#include "platform/io/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <cmath>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>

namespace {

// The CPUs this process may run on (its affinity, as a pinned or confined process has), not the
// machine's: more formatting workers than those only take turns.
int usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// ---------------------------------------------------------------- writing

class LineBuffer {
public:
    explicit LineBuffer(QIODevice& out) : m_out(&out), m_data(new char[kCapacity]), m_capacity(kCapacity) {}
    // Held in memory, growing as needed: one worker's rows, written out later in order.
    explicit LineBuffer(size_t expected) : m_out(nullptr), m_data(new char[expected]), m_capacity(expected) {}
    std::string_view text() const { return {m_data.get(), m_size}; }
    void clear() { m_size = 0; }
    void put(std::string_view s)
    {
        char* p = room(s.size());
        std::memcpy(p, s.data(), s.size());
        m_size += s.size();
    }
    void put(char c) { *room(1) = c, ++m_size; }
    void putInt(long long v)
    {
        char* p = room(24);
        m_size += size_t(std::to_chars(p, p + 24, v).ptr - p);
    }
    // printf's "%-e": d.dddddde+xx.
    void putExp(double v)
    {
        char* p = room(32);
        m_size += size_t(numbertext::exp6(p, v) - p);
    }
    // printf's "%9.7f".
    void putTime(double v)
    {
        char* p = room(410);
        size_t n = size_t(numbertext::fixed7(p, v) - p);
        if (n < 9) {
            std::memmove(p + (9 - n), p, n);
            std::memset(p, ' ', 9 - n);
            n = 9;
        }
        m_size += n;
    }
    // printf's "%-<w>.<w>s" over the 8-bit text; tabs and line breaks would split the columns.
    void putPadded(const QString& text, int width)
    {
        QByteArray bytes = cp1252::fromUnicode(text).left(width);
        for (char& c : bytes)
            if (c == '\t' || c == '\r' || c == '\n')
                c = ' ';
        put(std::string_view(bytes.constData(), size_t(bytes.size())));
        std::memset(room(size_t(width)), ' ', size_t(width - bytes.size()));
        m_size += size_t(width - bytes.size());
    }
    void endLine()
    {
        put(std::string_view("\r\n", 2));
        if (m_out && m_size >= kFlushAt)
            flush();
    }
    bool flush()
    {
        if (m_size && m_out->write(m_data.get(), qint64(m_size)) != qint64(m_size))
            m_failed = true;
        m_size = 0;
        return !m_failed;
    }
    // Writes text straight through, after what is held.
    bool write(std::string_view text)
    {
        if (!flush())
            return false;
        if (!text.empty() && m_out->write(text.data(), qint64(text.size())) != qint64(text.size()))
            m_failed = true;
        return !m_failed;
    }

private:
    static constexpr size_t kFlushAt = size_t(1) << 20;
    static constexpr size_t kCapacity = kFlushAt + (size_t(1) << 16);
    // Where n more characters go; the numbers are written in place, not copied in.
    char* room(size_t n)
    {
        if (m_size + n > m_capacity) {
            if (m_out) {
                flush();
            } else {
                const size_t capacity = std::max(m_capacity * 2, m_size + n);
                std::unique_ptr<char[]> grown(new char[capacity]);
                std::memcpy(grown.get(), m_data.get(), m_size);
                m_data = std::move(grown);
                m_capacity = capacity;
            }
        }
        return m_data.get() + m_size;
    }

    QIODevice* m_out;
    std::unique_ptr<char[]> m_data;
    size_t m_capacity;
    size_t m_size = 0;
    bool m_failed = false;
};

// ---------------------------------------------------------------- reading

class Lines {
public:
    explicit Lines(std::string_view text) : m_rest(text) {}
    std::optional<std::string_view> next()
    {
        if (m_rest.empty())
            return std::nullopt;
        const size_t nl = m_rest.find('\n');
        std::string_view line = m_rest.substr(0, nl);
        m_rest = nl == std::string_view::npos ? std::string_view() : m_rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }
    size_t remaining() const { return m_rest.size(); }

private:
    std::string_view m_rest;
};

// Numbers as atoi and strtod read them in the C locale (blanks skipped); none when there is none.
// A scan's fields, scales and offsets hold their number alone: one with more after it (a decimal
// comma) is refused.
using cnumber::leadingInt;
using cnumber::wholeDouble;
using cnumber::wholeInt;

std::optional<int> intAfterColon(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    return leadingInt(line.substr(colon + 1));
}

// The TAB-separated fields after the first TAB; a trailing TAB ends the last field.
std::vector<std::string_view> fieldsAfterFirstTab(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t tab = line.find('\t');
    while (tab != std::string_view::npos) {
        const size_t next = line.find('\t', tab + 1);
        std::string_view f = line.substr(tab + 1, next == std::string_view::npos ? std::string_view::npos : next - tab - 1);
        if (next == std::string_view::npos && f.empty())
            break;
        fields.push_back(f);
        tab = next;
    }
    return fields;
}

QString trimmedField(std::string_view f)
{
    return cp1252::toUnicode(QByteArrayView(f.data(), qsizetype(f.size()))).trimmed();
}

struct Header {
    int scanRate = 0;
    int scansPerFrame = 0;
    int totalScans = 0;
    std::optional<int> zeroScan;
    std::optional<int> triggerScan;
    int channels = 0;
    bool scaled = false;
    std::array<int, CChannelData::kSlots> present{};
    std::array<float, CChannelData::kSlots> scale{};
    std::array<float, CChannelData::kSlots> offset{};
    std::array<QString, CChannelData::kSlots> labels;
    std::array<QString, CChannelData::kSlots> units;
};

// A scale or offset field: its number, or the slot's default for an empty field. None for a field
// that holds more than a number (a decimal comma: "5,000000e-02" is not 5) or no number.
std::optional<double> headerNumber(const std::vector<std::string_view>& fields, size_t k, double empty)
{
    if (k >= fields.size() || fields[k].find_first_not_of(" \t") == std::string_view::npos)
        return empty;
    return wholeDouble(fields[k]);
}

// The eleven header lines (ten without the ZP line). None when the header cannot be used: a
// missing number, a rate or scans per frame below 1, scans without channels, a channel head outside
// the 64 slotList or named twice, or heads that disagree with the channel count. A scale or offset
// that is no number is refused with the reason in fault, which the reader says.
std::optional<Header> readHeader(Lines& lines, QString* fault = nullptr)
{
    Header h;
    auto line = lines.next();
    if (!line || !line->starts_with("Scan"))
        return std::nullopt;
    // A missing number reads as one below its least value.
    const int rate = intAfterColon(*line).value_or(0);
    const auto l2 = lines.next();
    const int spf = l2 ? intAfterColon(*l2).value_or(0) : 0;
    const auto l3 = lines.next();
    const int total = l3 ? intAfterColon(*l3).value_or(-1) : -1;
    if (rate < 1 || spf < 1 || total < 0)
        return std::nullopt;
    h.scanRate = rate;
    h.scansPerFrame = spf;
    h.totalScans = total;

    line = lines.next();
    if (!line)
        return std::nullopt;
    if (line->find("ZP") != std::string_view::npos) {
        h.zeroScan = intAfterColon(*line);
        const size_t tp = line->find("TP");
        if (tp != std::string_view::npos)
            h.triggerScan = intAfterColon(line->substr(tp));
        line = lines.next();
        if (!line)
            return std::nullopt;
    }
    const auto n = intAfterColon(*line);
    if (!n || *n < 0 || *n > CChannelData::kSlots)
        return std::nullopt;
    // Scans without a channel have nowhere to live: the data could not write them back.
    if (*n == 0 && h.totalScans > 0)
        return std::nullopt;
    h.channels = *n;

    const auto scaledLine = lines.next();
    const auto scaleLine = lines.next();
    const auto offsetLine = lines.next();
    const auto labelLine = lines.next();
    const auto unitsLine = lines.next();
    const auto headLine = lines.next();
    if (!headLine)
        return std::nullopt;
    h.scaled = scaledLine->ends_with("Yes");

    const auto scales = fieldsAfterFirstTab(*scaleLine);
    const auto offsets = fieldsAfterFirstTab(*offsetLine);
    const auto labels = fieldsAfterFirstTab(*labelLine);
    const auto units = fieldsAfterFirstTab(*unitsLine);
    const auto heads = fieldsAfterFirstTab(*headLine);
    int named = 0;
    for (int k = 0; k < h.channels && size_t(k) < heads.size(); ++k) {
        const size_t dot = heads[size_t(k)].find('.');
        const auto slot = dot == std::string_view::npos ? std::nullopt : leadingInt(heads[size_t(k)].substr(dot + 1));
        if (!slot)
            continue;  // a head without a number names no slot
        if (*slot < 0 || *slot >= CChannelData::kSlots || h.present[size_t(*slot)])
            return std::nullopt;
        const size_t s = size_t(*slot);
        h.present[s] = 1;
        ++named;
        // An empty field keeps the slot's default.
        const std::optional<double> scale = headerNumber(scales, size_t(k), 1.0);
        const std::optional<double> offset = headerNumber(offsets, size_t(k), 0.0);
        if (!scale || !offset) {
            if (fault)
                *fault = QString::fromLatin1(kReadHeaderErrorText)
                             .arg(QLatin1String(scale ? "Offset" : "Scale Factor"))
                             .arg(s, 2, 10, QLatin1Char('0'))
                             .arg(trimmedField((scale ? offsets : scales)[size_t(k)]));
            return std::nullopt;
        }
        h.scale[s] = float(*scale);
        h.offset[s] = float(*offset);
        // The whole field, trimmed: a label of two words comes back whole.
        h.labels[s] = size_t(k) < labels.size() ? trimmedField(labels[size_t(k)]) : QString();
        h.units[s] = size_t(k) < units.size() ? trimmedField(units[size_t(k)]) : QString();
    }
    if (named != h.channels)
        return std::nullopt;
    for (int s = 0; s < CChannelData::kSlots; ++s)
        if (!h.present[size_t(s)]) {
            h.scale[size_t(s)] = 1.0f;
            h.offset[size_t(s)] = 0.0f;
        }
    return h;
}

// The rows of a header's scan count that the rest of the file can hold. A readable row is at least
// "0\t0" and "\t0" per channel, and all but the last end in a line break; so a header that
// announces more scans than that sets aside room only for these, and the first missing row is
// the one reported.
int rowsHeld(const Header& h, const Lines& lines)
{
    const size_t minRow = 4 + 2 * size_t(h.channels);
    return int(std::min(size_t(h.totalScans), lines.remaining() / minRow + 1));
}

// readRows' answer when the step cancelled.
constexpr int kCancelledRow = -1;
// Rows between two progress steps.
constexpr int kStepRows = 4096;

// Rows into arrays[j][first + r]; the slotList give each array's scale and offset for a scaled file.
// On a row that cannot be read: its 0-based number (kCancelledRow when step cancelled).
std::optional<int> readRows(Lines& lines, int rows, bool scaled, const std::array<float, 64>& scale,
                            const std::array<float, 64>& offset, const std::vector<int>& slotList,
                            std::vector<std::vector<float>>& arrays, size_t first, int* firstIndex,
                            const WorkStep& step = {})
{
    for (int r = 0; r < rows; ++r) {
        if (step && r % kStepRows == 0 && !step(int(static_cast<long long>(r) * 100 / rows)))
            return kCancelledRow;
        const auto line = lines.next();
        if (!line)
            return r;
        const size_t tab = line->find('\t');
        const auto index = wholeInt(line->substr(0, tab));
        if (tab == std::string_view::npos || !index)
            return r;
        std::string_view rest = line->substr(tab + 1);
        size_t next = rest.find('\t');
        if (!wholeDouble(rest.substr(0, next)))
            return r;
        if (r == 0 && firstIndex)
            *firstIndex = *index;
        for (size_t j = 0; j < slotList.size(); ++j) {
            if (next == std::string_view::npos)
                return r;
            rest = rest.substr(next + 1);
            next = rest.find('\t');
            const auto v = wholeDouble(rest.substr(0, next));
            if (!v)
                return r;
            double raw = *v;
            if (scaled) {
                const double sc = scale[size_t(slotList[j])];
                raw = std::fabs(sc) > 1e-10 ? (raw - offset[size_t(slotList[j])]) / sc : 0.0;
            }
            arrays[j][first + size_t(r)] = float(raw);
        }
    }
    return std::nullopt;
}

std::vector<int> presentSlots(const std::array<int, 64>& present)
{
    std::vector<int> slotList;
    for (int s = 0; s < 64; ++s)
        if (present[size_t(s)])
            slotList.push_back(s);
    return slotList;
}

// A text is shown with the busy notice; the empty status that ends the work hides it.
void status(const CChannelData& data, const QString& text)
{
    if (FrameLink* frame = data.frameLink())
        frame->setStatusText(text, !text.isEmpty());
}

void readError(const CChannelData& data, const QString& text)
{
    status(data, QString());
    fw::prompt().show(text, QString::fromLatin1(kReadErrorCaption), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
}

void rowError(const CChannelData& data, int row) { readError(data, QString::fromLatin1(kReadScanErrorText).arg(row)); }

template <typename F>
bool withFile(const QString& path, F&& f)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() == 0)
        return f(std::string_view());
    const uchar* mapped = file.map(0, file.size());
    if (mapped)
        return f(std::string_view(reinterpret_cast<const char*>(mapped), size_t(file.size())));
    const QByteArray bytes = file.readAll();
    return f(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Rows first..last-1 of the scans, as the file holds them.
void putRows(LineBuffer& b, const CChannelData& data, const std::vector<int>& slotList, size_t channels, bool scaled,
             double period, int first, int last)
{
    for (int i = first; i < last; ++i) {
        const long long index = static_cast<long long>(i) - data.m_zeroScan;
        char idx[24];
        const auto r = std::to_chars(idx, idx + sizeof idx, index);
        const size_t n = size_t(r.ptr - idx);
        b.put(std::string_view(idx, n));
        if (n < 7)
            b.put(std::string_view("       ", 7 - n));
        b.put('\t');
        b.putTime(double(index) * period);
        b.put('\t');
        for (size_t j = 0; j < channels; ++j) {
            const std::vector<float>& a = data.m_channelArrays[j];
            const float raw = size_t(i) < a.size() ? a[size_t(i)] : 0.0f;
            const size_t s = size_t(slotList[j]);
            b.putExp(scaled ? double(raw * data.m_scale[s] + data.m_offset[s]) : double(raw));
            b.put('\t');
        }
        b.endLine();
    }
}

} // namespace

bool WriteChannelDataText(QIODevice& out, const CChannelData& data, bool scaled, const WorkStep& step, int threads)
{
    const int scans = data.m_channelArrays.empty() ? 0 : int(data.m_channelArrays.front().size());
    const std::vector<int> slotList = presentSlots(data.m_channelPresent);
    const size_t channels = std::min(slotList.size(), data.m_channelArrays.size());
    LineBuffer b(out);
    b.put("Scan Rate:  ");
    b.putInt(data.m_scanRate);
    b.endLine();
    b.put("Scans Per Frame:  ");
    b.putInt(data.m_scansPerFrame);
    b.endLine();
    b.put("Total Scans:  ");
    b.putInt(scans);
    b.endLine();
    b.put("ZP: ");
    b.putInt(data.m_zeroScan);
    b.put(" \t TP: ");
    b.putInt(data.m_triggerScan);
    b.put(' ');
    b.endLine();
    b.put("Number of Channels:  ");
    b.putInt(static_cast<long long>(channels));
    b.endLine();
    b.put(scaled ? "Scaled:  Yes" : "Scaled:  No");
    b.endLine();
    b.put("Scale Factor:     \t");
    for (size_t j = 0; j < channels; ++j) {
        b.putExp(data.m_scale[size_t(slotList[j])]);
        b.put('\t');
    }
    b.endLine();
    b.put("Offset:           \t");
    for (size_t j = 0; j < channels; ++j) {
        b.putExp(data.m_offset[size_t(slotList[j])]);
        b.put('\t');
    }
    b.endLine();
    b.put("Label:            \t");
    for (size_t j = 0; j < channels; ++j) {
        b.putPadded(data.m_labels[size_t(slotList[j])], 16);
        b.put('\t');
    }
    b.endLine();
    b.put("Units:            \t");
    for (size_t j = 0; j < channels; ++j) {
        b.putPadded(data.m_units[size_t(slotList[j])], 10);
        b.put('\t');
    }
    b.endLine();
    b.put("Index      Time   \t");
    for (size_t j = 0; j < channels; ++j) {
        const int s = slotList[j];
        const char head[] = {'C', 'h', '.', char('0' + s / 10), char('0' + s % 10), ' ', ' ', '\t'};
        b.put(std::string_view(head, sizeof head));
    }
    b.endLine();

    const double period = data.m_scanRate > 0 ? 1.0 / data.m_scanRate : 0.0;
    // Formatting is nearly all the time: the rows go in chunks of one progress step, several chunks
    // formatted at once on workers, and are written in order from here. (Larger chunks measured
    // slower: the writing waits longer for the first one.)
    constexpr int kChunkRows = kStepRows;
    // The chunks' buffers are used again: fresh ones would cost page faults on every chunk.
    const auto formatChunk = [&, scans](int first, LineBuffer c) {
        c.clear();
        putRows(c, data, slotList, channels, scaled, period, first, std::min(scans, first + kChunkRows));
        return c;
    };
    const auto newBuffer = [channels] { return LineBuffer(size_t(kChunkRows) * (40 + 16 * channels) + 512); };
    if (threads <= 0)
        threads = std::clamp(usableCpus(), 1, 8);
    std::vector<LineBuffer> spare;
    std::deque<std::future<LineBuffer>> pending;
    int next = 0;
    for (int first = 0; first < scans; first += kChunkRows) {
        if (step && !step(int(static_cast<long long>(first) * 100 / scans)))
            return false;
        if (threads == 1) {
            if (spare.empty())
                spare.push_back(newBuffer());
            spare.back() = formatChunk(first, std::move(spare.back()));
            if (!b.write(spare.back().text()))
                return false;
            continue;
        }
        for (; next < scans && pending.size() < size_t(threads); next += kChunkRows) {
            LineBuffer c = spare.empty() ? newBuffer() : std::move(spare.back());
            if (!spare.empty())
                spare.pop_back();
            pending.push_back(std::async(std::launch::async, formatChunk, next, std::move(c)));
        }
        spare.push_back(pending.front().get());
        pending.pop_front();
        if (!b.write(spare.back().text()))
            return false;
    }
    return b.flush();
}

DataFileWrite WriteChannelDataTextFile(const QString& path, const CChannelData& data, const WorkStep& step)
{
    FrameLink* frame = data.frameLink();
    const long long scans = data.m_channelArrays.empty() ? 0 : (long long)data.m_channelArrays.front().size();
    const long long channels = (long long)data.m_channelArrays.size();
    const qint64 neededKB = (10 * channels + 18) * scans / 1012;
    if (frame && !frame->checkDiskSpace(neededKB, QFileInfo(path).absolutePath(), true))
        return DataFileWrite::NoRoom;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return DataFileWrite::Failed;
    if (!WriteChannelDataText(file, data, frame && frame->scaleDataUsingUnits(), step)) {
        file.cancelWriting();
        return DataFileWrite::Failed;
    }
    return filesync::commitWhole(file) ? DataFileWrite::Written : DataFileWrite::Failed;
}

bool ReadChannelDataText(std::string_view text, CChannelData& data, const WorkStep& step, bool* unsaid)
{
    if (unsaid)
        *unsaid = false;
    status(data, QStringLiteral("Importing Data."));
    Lines lines(text);
    QString fault;
    const std::optional<Header> h = readHeader(lines, &fault);
    if (!h) {
        if (!fault.isEmpty()) {
            readError(data, fault);
            return false;
        }
        status(data, QString());
        if (unsaid)
            *unsaid = true;
        return false;
    }
    const int held = rowsHeld(*h, lines);
    std::vector<std::vector<float>> arrays(size_t(h->channels), std::vector<float>(size_t(held), 0.0f));
    int firstIndex = 0;
    const std::vector<int> slotList = presentSlots(h->present);
    std::optional<int> bad = readRows(lines, held, h->scaled, h->scale, h->offset, slotList, arrays, 0, &firstIndex, step);
    if (!bad && held < h->totalScans)
        bad = held;
    if (bad) {
        if (*bad == kCancelledRow)
            status(data, QString());
        else
            rowError(data, *bad);
        return false;
    }
    data.m_channelArrays = std::move(arrays);
    data.m_channelPresent = h->present;
    data.m_scanRate = h->scanRate;
    data.m_scansPerFrame = h->scansPerFrame;
    data.m_totalScans = h->totalScans;
    data.m_frameCount = h->totalScans / h->scansPerFrame;
    // An old file without the ZP line: time zero is where the first row's index says.
    data.m_zeroScan = h->zeroScan ? *h->zeroScan : (firstIndex == INT_MIN ? INT_MAX : std::abs(firstIndex));
    if (h->triggerScan)
        data.m_triggerScan = *h->triggerScan;
    data.m_scale = h->scale;
    data.m_offset = h->offset;
    data.m_labels = h->labels;
    data.m_units = h->units;
    status(data, QString());
    return true;
}

bool AppendChannelDataText(std::string_view text, CChannelData& data)
{
    status(data, QStringLiteral("Appending Data."));
    Lines lines(text);
    if (!text.starts_with("Scan")) {
        status(data, QString());
        return false;
    }
    QString fault;
    const std::optional<Header> h = readHeader(lines, &fault);
    if (!fault.isEmpty()) {
        readError(data, fault);
        return false;
    }
    const bool matches = h && h->scanRate == data.m_scanRate && h->scansPerFrame == data.m_scansPerFrame &&
                         h->channels > 0 && size_t(h->channels) == data.m_channelArrays.size() &&
                         static_cast<long long>(data.m_totalScans) + h->totalScans <= INT_MAX;
    if (!matches) {
        fw::prompt().message(QString::fromLatin1(kAppendMismatchText));
        status(data, QString());
        return false;
    }
    // The rows go into arrays of their own first, so a bad row leaves the data as it was.
    const std::vector<int> slotList = presentSlots(data.m_channelPresent);
    if (slotList.size() != data.m_channelArrays.size()) {
        status(data, QString());
        return false;
    }
    const int held = rowsHeld(*h, lines);
    std::vector<std::vector<float>> added(slotList.size(), std::vector<float>(size_t(held), 0.0f));
    std::optional<int> bad = readRows(lines, held, h->scaled, data.m_scale, data.m_offset, slotList, added, 0, nullptr);
    if (!bad && held < h->totalScans)
        bad = held;
    if (bad) {
        rowError(data, *bad);
        return false;
    }
    for (size_t j = 0; j < slotList.size(); ++j) {
        std::vector<float>& a = data.m_channelArrays[j];
        a.resize(size_t(data.m_totalScans), 0.0f);
        a.insert(a.end(), added[j].begin(), added[j].end());
    }
    data.m_totalScans += h->totalScans;
    data.m_frameCount += h->totalScans / data.m_scansPerFrame;
    status(data, QString());
    return true;
}

bool ReadChannelDataTextFile(const QString& path, CChannelData& data, const WorkStep& step, bool* unsaid)
{
    if (unsaid)
        *unsaid = true;  // until the file is open
    return withFile(path, [&](std::string_view text) { return ReadChannelDataText(text, data, step, unsaid); });
}

bool AppendChannelDataTextFile(const QString& path, CChannelData& data)
{
    return withFile(path, [&](std::string_view text) { return AppendChannelDataText(text, data); });
}
