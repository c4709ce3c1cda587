/*
 * Keeps the rules of the image-settings model. It clamps edited values to their ranges and maps
 * record fields to slide pointer values, with gamma in tenths. It decides which channels a pointer
 * move or typed edit reaches, from the links and the channel selection. It also writes and reads
 * the fixed-size .lut layout. Every quantity other than Gamma goes through intField, so each
 * method tests for Gamma before it calls intField.
 */
#include "video/ImageSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Edit limits: the dialog's slides use the same -128..127 and, for gamma, 10..50 in tenths.
constexpr int kMinValue = -128, kMaxValue = 127;
constexpr double kMinGamma = 1.0, kMaxGamma = 5.0;

// Writes little-endian whatever the host's byte order, so files match across machines.
void putLe32(uint8_t* p, int32_t v)
{
    const auto u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}
// Returns a reference, so one switch serves both reads and writes. Everything that is not
// Brightness or Contrast falls to expLog, Gamma included.
template <class Record>
auto& intField(Record& r, ImageSettingsModel::Quantity q, int channel)
{
    switch (q) {
    case ImageSettingsModel::Brightness:
        return r.brightness[channel];
    case ImageSettingsModel::Contrast:
        return r.contrast[channel];
    default:
        return r.expLog[channel];
    }
}
} // namespace

// Ten characters plus the terminator; all 11 bytes are written and compared.
const char ImageSettingsModel::kSignature[11] = {'L', 'U', 'T', 'F', 'I', 'L', 'E', 'v', '.', '1', '\0'};

int ImageSettingsModel::clampValue(int value) { return std::clamp(value, kMinValue, kMaxValue); }

double ImageSettingsModel::clampGamma(double value)
{
    // A NaN would pass std::clamp unchanged, because every comparison with it is false, so it is
    // sent to the lower bound here.
    if (std::isnan(value))
        return kMinGamma;
    return std::clamp(value, kMinGamma, kMaxGamma);
}

void ImageSettingsModel::normalise()
{
    // Only a grey source is changed: no channel is selected and colour is shown as grey.
    if (options.colorSource)
        return;
    options.channelSelected = {0, 0, 0};
    colour.grayDisplay = 1;
}

void ImageSettingsModel::setChannel(CBasicLutParams& r, Quantity q, int channel, double value)
{
    if (q == Gamma)
        r.gamma[channel] = value;
    else
        intField(r, q, channel) = int(value);
}

int ImageSettingsModel::pointerValue(Quantity q, int channel) const
{
    // Example: gamma 2.37 gives 23.7, shown as 23.
    if (q == Gamma)
        return int(colour.gamma[channel] * 10.0);
    return intField(colour, q, channel);
}

int ImageSettingsModel::bwPointerValue(Quantity q) const
{
    if (q == Gamma)
        return int(bw.gamma[0] * 10.0);
    return intField(bw, q, 0);
}

bool ImageSettingsModel::anyChannelSelected() const
{
    return std::any_of(options.channelSelected.begin(), options.channelSelected.end(),
                       [](int32_t s) { return s != 0; });
}

std::optional<int> ImageSettingsModel::linkedValue(Quantity q) const
{
    int count = 0;
    double gammaSum = 0;
    int sum = 0;
    // Example: red and blue are selected with brightness 10 and -5, so the sum is 5 over 2
    // channels, and integer division gives 2. Gammas 1.0 and 2.5 give 1.75, shown as 17.
    for (int c = 0; c < 3; ++c) {
        if (!options.channelSelected[c])
            continue;
        ++count;
        if (q == Gamma)
            gammaSum += colour.gamma[c];
        else
            sum += pointerValue(q, c);
    }
    if (count == 0)
        return std::nullopt;
    if (q == Gamma)
        return int(gammaSum / count * 10.0);
    return sum / count;
}

bool ImageSettingsModel::pointerVisible(Quantity q, int pointer) const
{
    const bool linked = options.link[q] != 0;
    if (pointer == kLinkedPointer)
        return linked;
    // The range check comes before the selection is indexed.
    return !linked && pointer >= 0 && pointer < 3 && options.channelSelected[pointer] != 0;
}

int ImageSettingsModel::activePointer(Quantity q, int current) const
{
    if (pointerVisible(q, current))
        return current;
    for (int p = 0; p <= kLinkedPointer; ++p)
        if (pointerVisible(q, p))
            return p;
    return -1;
}

bool ImageSettingsModel::movePointer(Quantity q, int pointer, int value)
{
    // Slide values are tenths for gamma: 23 becomes 2.3.
    const double v = q == Gamma ? value * 0.1 : double(value);
    // On a linked quantity, whichever pointer was dragged moves every selected channel.
    if (options.link[q])
        pointer = kLinkedPointer;
    if (pointer == kLinkedPointer && !options.link[q]) {
        // The linked pointer of an unlinked quantity stands for the first selected channel.
        const auto* first = std::find_if(options.channelSelected.begin(), options.channelSelected.end(),
                                         [](int32_t s) { return s != 0; });
        if (first == options.channelSelected.end())
            return false;
        pointer = int(first - options.channelSelected.begin());
    }
    // Reached while linked with nothing selected, the loop sets nothing but the answer is still
    // true.
    if (pointer == kLinkedPointer) {
        for (int c = 0; c < 3; ++c)
            if (options.channelSelected[c])
                setChannel(colour, q, c, v);
    } else if (pointer >= 0 && pointer < 3) {
        setChannel(colour, q, pointer, v);
    } else {
        return false;
    }
    return true;
}

void ImageSettingsModel::moveBwPointer(Quantity q, int value)
{
    setChannel(bw, q, 0, q == Gamma ? value * 0.1 : double(value));
}

void ImageSettingsModel::editValue(Quantity q, int channel, double value)
{
    // The first clamp keeps the double within int range before conversion. Example: 300.7 becomes
    // 300 and then 127.
    const double v = q == Gamma ? clampGamma(value) : double(clampValue(int(std::clamp(value, -1e6, 1e6))));
    // While linked, `channel` is ignored.
    if (options.link[q]) {
        for (int c = 0; c < 3; ++c)
            if (options.channelSelected[c])
                setChannel(colour, q, c, v);
    } else if (channel >= 0 && channel < 3) {
        setChannel(colour, q, channel, v);
    }
}

void ImageSettingsModel::editBwValue(Quantity q, double value)
{
    setChannel(bw, q, 0, q == Gamma ? clampGamma(value) : double(clampValue(int(std::clamp(value, -1e6, 1e6)))));
}

void ImageSettingsModel::reset()
{
    colour.Reset();
    bw.Reset();
}

QByteArray ImageSettingsModel::fileBytes() const
{
    // Zero-filled, so any byte not written below stays 0.
    QByteArray out(kFileBytes, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(p, kSignature, sizeof kSignature);
    // After the signature come the colour record and the black-and-white record, then the option
    // words: colorSource, three selections and four links.
    colour.WriteRecord(p + 11);
    bw.WriteRecord(p + 11 + CBasicLutParams::kRecordBytes);
    uint8_t* o = p + 11 + 2 * CBasicLutParams::kRecordBytes;
    putLe32(o, options.colorSource);
    for (int c = 0; c < 3; ++c)
        putLe32(o + 4 + 4 * c, options.channelSelected[c]);
    for (int l = 0; l < 4; ++l)
        putLe32(o + 16 + 4 * l, options.link[l]);
    return out;  // words 8 and 9 stay 0
}

// True when all three colour channels hold the same value of q.
static bool channelsAgree(const CBasicLutParams& r, ImageSettingsModel::Quantity q)
{
    if (q == ImageSettingsModel::Gamma)
        return r.gamma[0] == r.gamma[1] && r.gamma[1] == r.gamma[2];
    return intField(r, q, 0) == intField(r, q, 1) && intField(r, q, 1) == intField(r, q, 2);
}

std::optional<QString> ImageSettingsModel::loadFile(const QByteArray& bytes)
{
    // A wrong signature and a short file get different messages; nothing is changed until both
    // checks pass.
    if (bytes.size() < int(sizeof kSignature) || std::memcmp(bytes.constData(), kSignature, sizeof kSignature) != 0)
        return QStringLiteral("File does not contain image settings.  Error loading.");
    if (bytes.size() < kFileBytes)
        return QStringLiteral("Error loading image settings from file.");
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + sizeof kSignature;
    // ReadRecord limits every value to the dialog's ranges.
    colour.ReadRecord(p, CBasicLutParams::kRecordBytes);
    bw.ReadRecord(p + CBasicLutParams::kRecordBytes, CBasicLutParams::kRecordBytes);
    // The selection follows the current colorSource: 1 selects every channel, 0 none.
    options.channelSelected.fill(options.colorSource);
    // Example: brightness 5,5,5 in the file keeps a brightness link, while contrast 0,3,0 clears
    // the contrast link. Links are only cleared here, never set.
    for (int q = 0; q < QuantityCount; ++q)
        if (!channelsAgree(colour, Quantity(q)))
            options.link[q] = 0;
    normalise();
    return std::nullopt;
}
