/*
 * Loads and saves the recording options and one camera's defaults through the settings store,
 * driven by tables that pair each key with the member it fills. A key added to a table is
 * therefore both read and written. Each read passes the field's current value as its default, so
 * an absent key leaves the field unchanged; the camera label is the exception and falls back to
 * empty. Saving a camera's values also makes them the loaded camera.
 */
#include "core/RecordOptions.h"

#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <cmath>

namespace k = fw::keys::Recording;

namespace {

// One int option: its key under the Recording group and the member it is read into and written
// from.
struct IntField {
    const char* key;
    int CRecordOptions::*field;
};
// LoadRecordingSettings reads this list and SaveRecordingSettings writes it, so both always cover
// the same keys.
constexpr IntField kOptions[] = {
    {k::UseTavro, &CRecordOptions::useTavro},
    {k::UseGpsIrig, &CRecordOptions::useGpsIrig},
    {k::FirstSlave, &CRecordOptions::firstSlave},
    {k::UseCameraTracker, &CRecordOptions::useCameraTracker},
    {k::LiveDataOption, &CRecordOptions::liveDataOption},
    {k::LiveDataFixedScale, &CRecordOptions::liveDataFixedScale},
    {k::LiveVideoOption, &CRecordOptions::liveVideoOption},
    {k::AdvancedAdlOption, &CRecordOptions::advancedAdl},
    {k::Use1xStyleBox, &CRecordOptions::use1xStyleBox},
    {k::SyncPlayback, &CRecordOptions::syncPlayback},
    {k::SetAllCameras, &CRecordOptions::setAllCameras},
};

struct CameraInt {
    const char* key;
    int CameraDefaults::*field;
};
constexpr CameraInt kCameraInts[] = {
    {k::DefaultRate, &CameraDefaults::rate_fps},
    {k::DefaultWidth, &CameraDefaults::width},
    {k::DefaultHeight, &CameraDefaults::height},
    {k::DefaultShutter, &CameraDefaults::shutter_ns},
    {k::DefaultTrigger, &CameraDefaults::triggerPercent},
    {k::DefaultEdge, &CameraDefaults::edge},
    {k::DefaultSignalSource, &CameraDefaults::signalSource},
    {k::DefaultHardwareConnection, &CameraDefaults::hardwareConnection},
    {k::SamplesPerFrame, &CameraDefaults::samplesPerFrame},
    {k::AdlSaveRangeFrom, &CameraDefaults::rangeFrom},
    {k::AdlSaveRangeTo, &CameraDefaults::rangeTo},
    {k::DefaultDepth, &CameraDefaults::depth},
    {k::DefaultGain, &CameraDefaults::gain},
    {k::DefaultPosnLeft, &CameraDefaults::left},
    {k::DefaultPosnTop, &CameraDefaults::top},
    {k::DefaultPosnRight, &CameraDefaults::right},
    {k::DefaultPosnBottom, &CameraDefaults::bottom},
    {k::DefaultZoomMap, &CameraDefaults::zoomMap},
    {k::DefaultInfoPosn, &CameraDefaults::infoPosition},
    {k::DefaultFlipHorz, &CameraDefaults::flipH},
    {k::DefaultFlipVert, &CameraDefaults::flipV},
    {k::DefaultRotate, &CameraDefaults::rotation},
};
// Flags are stored as ints, 1 for true and 0 for false.
struct CameraFlag {
    const char* key;
    bool CameraDefaults::*field;
};
constexpr CameraFlag kCameraFlags[] = {
    {k::AdlSaveRangeFlag, &CameraDefaults::rangeFlag},
    {k::AdlSaveSingleFrames, &CameraDefaults::singleFramesToFiles},
    {k::DefaultReplaceMode, &CameraDefaults::replaceMode},
    {k::DefaultMultipleBuffers, &CameraDefaults::multipleBuffers},
};

// The row picks the key pattern from k::CoeffRows and arg fills in the column, so row must be 0-2.
QString coeffKey(int row, int column) { return QString::fromLatin1(k::CoeffRows[row]).arg(column); }

} // namespace

QString CRecordOptions::cameraGroup(int type, int number)
{
    // cameraGroup(5, 2) gives the group text, then "\Camera Type 5\2".
    return QStringLiteral("%1\\Camera Type %2\\%3").arg(QLatin1String(k::Group)).arg(type).arg(number);
}

void CRecordOptions::LoadRecordingSettings()
{
    const fw::Settings s = fw::Settings::tavro();
    for (const IntField& f : kOptions)
        this->*f.field = s.readInt(k::Group, f.key, this->*f.field);
    // Forced to 1 after the loop, so whatever value is stored for the advanced option is
    // overridden on load.
    advancedAdl = 1;
}

double CRecordOptions::LoadDefaultViewZoom()
{
    // The zoom is stored as a percentage, so 150 gives 1.5. A missing key reads 0, and 0 or a
    // negative value falls back to 1.0.
    const double zoom = fw::Settings::tavro().readInt(k::Group, k::DefaultViewZoom, 0) * 0.01;
    return zoom > 0 ? zoom : 1.0;
}

void CRecordOptions::SaveRecordingSettings(double viewZoom)
{
    fw::Settings s = fw::Settings::tavro();
    for (const IntField& f : kOptions)
        s.writeInt(k::Group, f.key, this->*f.field);
    // While the automatic download holds the option off, the user's held value overwrites what the
    // loop just wrote for the same key.
    if (liveDataHeld)
        s.writeInt(k::Group, k::LiveDataOption, *liveDataHeld);
    // int() truncates: a zoom of 1.257 is stored as 125, not 126.
    s.writeInt(k::Group, k::DefaultViewZoom, int(viewZoom * 100));
}

void CRecordOptions::LoadCameraTypeSettings(int type, int number)
{
    const fw::Settings s = fw::Settings::tavro();
    const QString group = cameraGroup(type, number);
    // Defaults to empty rather than the previous camera's label, so a camera with no stored label
    // never shows another's.
    camera.label = s.readString(group, k::DefaultLabel, QString(), 255);
    camera.model = s.readString(group, k::CameraModel, camera.model, 255);
    for (const CameraInt& f : kCameraInts)
        camera.*f.field = s.readInt(group, f.key, camera.*f.field);
    for (const CameraFlag& f : kCameraFlags)
        camera.*f.field = s.readInt(group, f.key, camera.*f.field ? 1 : 0) != 0;
    int found = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (s.contains(group, coeffKey(r, c))) {
                // Coefficients are stored scaled by 100000, so 50000 reads as 0.5.
                camera.coefficients[r][c] = float(s.readInt(group, coeffKey(r, c), 0) / 100000.0);
                ++found;
            }
    // Each coefficient that is present still overwrites its entry, but the set counts as valid
    // only when all nine keys exist.
    camera.coefficientsValid = found == 9;
}

QString CRecordOptions::StoredCameraLabel(int type, int number)
{
    return fw::Settings::tavro().readString(cameraGroup(type, number), k::DefaultLabel, QString(), 255);
}

void CRecordOptions::SaveCameraTypeSettings(int type, int number, const CameraDefaults& v, bool withCoefficients,
                                            double viewZoom)
{
    fw::Settings s = fw::Settings::tavro();
    const QString group = cameraGroup(type, number);
    s.writeString(group, k::DefaultLabel, v.label.left(255));
    s.writeString(group, k::CameraModel, v.model.left(255));
    for (const CameraInt& f : kCameraInts)
        s.writeInt(group, f.key, v.*f.field);
    for (const CameraFlag& f : kCameraFlags)
        s.writeInt(group, f.key, v.*f.field ? 1 : 0);
    // viewZoom is written here as well, as a percentage under this camera's group.
    s.writeInt(group, k::DefaultViewZoom, int(viewZoom * 100));
    if (withCoefficients)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                s.writeInt(group, coeffKey(r, c), int(std::lround(double(v.coefficients[r][c]) * 100000.0)));
    // The whole struct is copied, including coefficients and coefficientsValid, even when
    // withCoefficients is false and they were not written.
    camera = v;
}

int CRecordOptions::recordMode() const
{
    // Both flags set gives 4. Tavro alone gives 3 and GPS alone gives 2. firstSlave counts only
    // when neither is set.
    if (useTavro && useGpsIrig)
        return 4;
    if (useTavro)
        return 3;
    if (useGpsIrig)
        return 2;
    return firstSlave ? 1 : 0;
}

void CRecordOptions::setRecordMode(int mode)
{
    // Every flag is assigned from mode, so mode 4 sets useTavro and useGpsIrig and clears
    // firstSlave. A mode outside 0-4 clears all three, and recordMode then answers 0.
    firstSlave = mode == 1;
    useGpsIrig = mode == 2 || mode == 4;
    useTavro = mode == 3 || mode == 4;
}
