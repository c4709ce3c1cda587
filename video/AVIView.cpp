#include "video/AVIView.h"
#include "video/RecordingResult.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Prompt.h"
#include "core/PathHelpers.h"
#include "platform/text/CNumber.h"
#include "platform/text/Cp1252.h"
#include "video/AVIDoc.h"
#include "video/CameraMemoryStream.h"
#include "video/ColorConvertStream.h"
#include "video/CompanionFiles.h"
#include "video/FramePositions.h"
#include "video/FrameCallbackStream.h"
#include "video/ImageSequenceStream.h"
#include "video/PaddedImageSequenceStream.h"
#include "video/PlayDialogBar.h"
#include "video/RawVideoStream.h"
#include "video/SequenceNames.h"
#include "video/SequenceStreamBase.h"
#include "video/ZoomView.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

using namespace avi;

CAVIView::CAVIView(FrameLink* frame, QWidget* parent) : CPanZoomView(parent), m_data(frame), m_frameLink(frame)
{
    // The parts of the view register their commands here, in this order, once every member is
    // built. The notes section goes into the binary data before the time section.
    initMouse();
    initMenuCommands();
    initViewState();
    m_data.addSection(&m_timeSection);
    initPlayback();
}

CAVIView::~CAVIView()
{
    releaseSource();
    // The window's size is kept and its notes window and magnifiers close while every member is
    // still there.
    OnDestroy();
}

void CAVIView::adoptDataSection(std::unique_ptr<BinaryDataSection> section)
{
    m_data.addSection(section.get());
    m_adoptedSections.push_back(std::move(section));
}

CAVIDoc* CAVIView::GetDocument() const { return qobject_cast<CAVIDoc*>(document()); }

QString CAVIView::videoFilePath() const { return document() ? document()->pathName() : QString(); }

void CAVIView::releaseSource()
{
    m_paddedSequence = nullptr;
    m_groupedSequence = nullptr;
    m_colorStream = nullptr;
    m_cameraStream = nullptr;
    m_decode = {};
    if (m_getFrame) {
        AVIStreamGetFrameClose(m_getFrame);
        m_getFrame = nullptr;
    }
    m_read.reset();
    m_file.reset();
}

CloseGuard::Refusal CAVIView::closeRefusal() const
{
    const CAVIDoc* doc = GetDocument();
    if (doc && doc->isSaving())
        return Refusal::Saving;
    return m_tracking && (m_tracking->isAutoTracking() || m_tracking->spreadsheetTracking()) ? Refusal::Tracking
                                                                                             : Refusal::None;
}

bool CAVIView::openSource(const QString& path)
{
    const VideoOpenOptions options = m_frameLink ? m_frameLink->takeVideoOpenOptions() : VideoOpenOptions{};
    m_autoLoadData = options.autoLoadData;
    if (m_cameraRequest.cameraType != 0)
        return openCameraMemory(std::exchange(m_cameraRequest, CameraPlaybackRequest{}));
    // A long sequence or a network file takes a while: the status line says why nothing moves,
    // and is cleared however the open ends.
    FrameLink* const statusFrame = m_frameLink;
    if (statusFrame)
        statusFrame->showStatusNow(QStringLiteral("Loading Video"));
    const auto clearStatus = qScopeGuard([statusFrame] {
        if (statusFrame)
            statusFrame->setStatusText(QString());
    });
    const QString ext = QFileInfo(path).suffix().toLower();
    m_openFailReason = QStringLiteral("The file cannot be read as a video.");  // unless told better
    StreamRef source;
    if (ext == "avi") {
        AVIFileInit();
        if (AVIFileOpen(m_file.put(), path, OF_READ | OF_SHARE_DENY_WRITE, nullptr, &m_openFailReason) != AVIERR_OK)
            return false;
        if (AVIFileGetStream(m_file.get(), source.put(), streamtypeVIDEO, 0) != AVIERR_OK) {
            m_openFailReason = QStringLiteral("The file holds no video stream.");
            return false;
        }
        readPixelScaleFile(path);
    } else if (ext == "raw") {
        source.reset(OpenRawVideoStream(path));
        if (source) {
            m_state.zeroFrame = GetRawVideoZeroFrame(source.get());
            m_state.frameRate = GetRawVideoFrameRate(source.get());
            // Its data file may come from a version that left the last frame out.
            m_data.setEarlierFrameCount(GetRawVideoEarlierLength(source.get()));
        }
    } else if (options.loadSimilarSequences) {
        source.reset(CreateImageSequenceStream(path, !options.missingAsRepeat, options.labelImageSequences));
        m_groupedSequence = source.get();
    } else {
        source.reset(CreatePaddedImageSequenceStream(path, !options.missingAsRepeat, options.labelImageSequences));
        if (auto* padded = dynamic_cast<PaddedImageSequenceStream*>(source.get())) {
            m_paddedSequence = source.get();
            // The file numbered 0 is the zero frame.
            m_state.zeroFrame = -padded->firstFrameNumber();
        }
    }
    if (source && ext != "avi" && ext != "raw")
        setSequenceTitle(path);
    if (!source) {
        m_openFailReason = ext == "raw" ? QStringLiteral("The raw video file cannot be read.")
                                        : QStringLiteral("No image of the sequence can be read.");
        return false;
    }
    // A sequence whose images cannot be shown opens no window that would stay black: the open
    // says why, once.
    if (ext != "avi" && ext != "raw") {
        if (const QString problem = SequenceFirstFrameProblem(source.get()); !problem.isEmpty()) {
            m_openFailReason = problem;
            return false;
        }
    }
    if (ext != "raw")
        source = convertColour(std::move(source), path);
    // "Show Color File As Bayer": the file opens on its mosaic; Display as Bayer turns colour on.
    if (m_colorStream && options.showColorFileAsBayer)
        m_colorStream->setEnabled(false);
    return openReadStream(std::move(source));
}

bool CAVIView::openCameraMemory(const CameraPlaybackRequest& request)
{
    const std::shared_ptr<CameraMemoryLink>& camera = request.camera;
    // A recording plays at its result's rate, which the chain may have corrected; a buffer opened
    // on its own at the rate its camera gives.
    auto rateOf = [&request](int cameraRate) { return request.recording ? request.recording->rate : cameraRate; };
    StreamRef source;
    if (request.cameraType == 1 && request.bufferIndex == -1) {
        if (!camera || !camera->hasCamera())
            return false;
        const QSize size = camera->imageSize();
        m_state.frameRate = rateOf(camera->recordRate());
        source.reset(CreateLiveCameraMemoryStream(camera, camera->recordedFrameCount(), m_state.frameRate,
                                                  size.width(), size.height(), camera->decodesColor()));
    } else if (request.cameraType == 2) {
        const std::optional<CameraRecording> rec =
            camera && camera->hasCamera() ? camera->recordingSettings(request.bufferIndex) : std::nullopt;
        if (!rec)
            return false;
        int width = rec->width, height = rec->height;
        // A quarter turn either way stands the picture on its side.
        if (rec->rotation == 1 || rec->rotation == 3)
            std::swap(width, height);
        const bool colour = camera->isColor();
        const ColorRows rows = colour ? camera->colorCoefficients(false) : ColorRows{};
        m_state.frameRate = rateOf(rec->rate);
        source.reset(CreateVeloxaMemoryStream(camera, request.bufferIndex, rec->frameCount, m_state.frameRate, width,
                                              height, colour, rec->depthMode, colour ? &rows : nullptr,
                                              rec->flipHorizontal, rec->flipVertical, rec->rotation));
        m_state.exposureNs = rec->shutterNs;
        m_state.triggerPosition = rec->triggerPosition;
        m_state.zeroFrame = rec->zeroFrame;
        m_state.burstFrames = rec->burstLength;
        m_state.levelRecording = rec->triggerMode == 4 || rec->triggerMode == 5 ? 1 : 0;
    } else {
        m_openFailText = kNoStreamText;
        return false;
    }
    if (!source)
        return false;
    m_camera = camera;
    m_cameraLabel = request.cameraLabel;
    m_recordingResult = request.recording;
    m_recordedTimes = request.times;
    m_cameraType = request.cameraType;
    m_cameraStream = source.get();
    // Types 2, 7 and 9 decode a colour camera's mosaic with the view's settings.
    const bool colourCamera = (m_cameraType == 2 || m_cameraType == 7 || m_cameraType == 9) && camera->isColor();
    m_decode = {};
    m_decode.decodeEnabled = colourCamera;
    if (colourCamera) {
        m_decode.coefficients = cameraRows(camera->colorCoefficients(false));
        // A Veloxa recording shows as its camera showed it: decoded, or its mosaic.
        if (m_cameraType == 2)
            m_decode.colorDisplay = VeloxaStreamIsColorOutput(m_cameraStream);
    }
    if (CAVIDoc* doc = GetDocument())
        doc->setPlaysCameraMemory(true);
    return openReadStream(std::move(source));
}

namespace {

// A compression code as its four characters, unprintable ones as '?'.
QString fourccText(uint32_t code)
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xFF);
        text += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QLatin1Char('?');
    }
    return text;
}

} // namespace

bool CAVIView::openReadStream(StreamRef source)
{
    // Every frame read goes through the proxy that applies the view's cipher settings; the proxy
    // takes the source's reference over.
    m_read.reset(CreateFrameCallbackStream(source.get(), 0, &m_cipher, nullptr, m_decipher.callback()));
    if (!m_read)
        return false;
    (void)source.release();
    BitmapInfoHeader header;
    int32_t size = 0;
    AVIStreamReadFormat(m_read.get(), 0, nullptr, &size);
    std::vector<uint8_t> format(size_t(std::max(size, 40)));
    if (AVIStreamReadFormat(m_read.get(), 0, format.data(), &size) != AVIERR_OK || size < 40)
        return false;
    header = BitmapInfoHeader::load(format.data());
    m_width = header.biWidth;
    m_height = std::abs(header.biHeight);
    // A save measures the disk by the frames' size whether or not a frame was painted yet.
    m_formatImageBytes = dibformat::strideBytes(header.biWidth, header.biBitCount) * int64_t(m_height);
    m_formatTableEntries =
        header.biBitCount == 8 && header.biClrUsed == 0 ? 256 : int(std::min<uint32_t>(header.biClrUsed, 256));
    m_frameCount = AVIStreamLength(m_read.get());
    m_getFrame = AVIStreamGetFrameOpen(m_read.get(), nullptr);
    const bool file = !m_openFailReason.isEmpty();  // a camera's memory has no file to name
    if (file && m_frameCount <= 0)
        m_openFailReason = QStringLiteral("The video holds no frames.");
    else if (file && !m_getFrame)
        m_openFailReason = QStringLiteral("The video's frames cannot be decoded (compression \"%1\").")
                               .arg(fourccText(header.biCompression));
    return m_width > 0 && m_height > 0 && m_frameCount > 0 && m_getFrame;
}

void CAVIView::failOpen()
{
    releaseSource();
    if (fw::Document* doc = document())
        doc->setOpenFailed();
    // A file's name and the reader's reason follow the text, so that the user knows what to mend.
    QString text = QString::fromLatin1(m_openFailText);
    const CAVIDoc* doc = GetDocument();
    if (!m_openFailReason.isEmpty() && doc)
        text += QStringLiteral("\n\n%1\n%2").arg(QFileInfo(doc->pathName()).fileName(), m_openFailReason);
    fw::prompt().warn(text);
    // Close the window once this call has returned to the loop.
    if (fw::ChildFrame* frame = parentFrame())
        frame->postClose();
}

void CAVIView::onInitialUpdate()
{
    CPanZoomView::onInitialUpdate();
    CAVIDoc* doc = GetDocument();
    if (!doc || !openSource(doc->pathName())) {
        failOpen();
        return;
    }
    detectSourceColour();
    // The rate and zero frame the source gave stand unless a companion says otherwise.
    m_record.FrameRate = m_state.frameRate;
    m_record.ZeroFrame = m_state.zeroFrame;
    // A camera's memory has no files beside it: the camera described the recording. A raw file
    // and a numbered sequence carry their zero frame themselves.
    m_zeroFrameKnown = m_camera || m_paddedSequence || QFileInfo(doc->pathName()).suffix().toLower() == "raw";
    if (!m_camera && doc->LoadCompanionFiles(m_record, m_state).source != CompanionSource::None)
        m_zeroFrameKnown = true;
    m_shutter = m_state.exposureNs;
    if (!m_camera)
        setDefaultFrameTimes(doc->pathName());
    // Frame notes belong to this video from the start; data notes wait for data to note.
    m_notes.ResetFrameNotes(m_frameCount);
    if (!m_camera && m_autoLoadData && m_channelData) {
        // Data that was read comes up in a graph of its own.
        if (doc->LoadTextDataFile([this](const QString& path, bool append) { return m_channelData->readText(path, append); }))
            m_channelData->openGraphWindow(*this, doc->GetBaseTitle());
        sizeDataNotes();
    }
    m_data.setVideoCounts(m_frameCount, m_channelData ? m_channelData->totalScans() : 0);
    if (!m_camera)
        doc->LoadBinaryDataFile(m_data);
    // Data notes taken on other data keep what their scans still hold; without data they wait.
    if (m_channelData && m_channelData->totalScans() > 0)
        fitDataNotes();
    if (m_paddedSequence) {
        uint8_t header[kCameraHeaderBytes];
        if (PaddedSequenceGetCameraHeader(m_paddedSequence, header))
            ApplyTiffCameraHeader(header, m_state.frameRate, m_state.zeroFrame, m_shutter, m_frameTimes);
    }
    SetImageSize(m_width, m_height);
    m_currentFrame = 0;
    emit currentFrameChanged(0);
    fitWindowToImage();
    // The frame's bars and borders are only laid out once the window is shown: fit again then.
    QTimer::singleShot(0, this, [this] { fitWindowToImage(); });
    applyOpenDisplaySettings(doc->pathName());
    if (const std::shared_ptr<RecordingResult> recording = std::exchange(m_recordingResult, nullptr))
        adoptRecording(*recording);
    else if (const std::shared_ptr<const RecordedTimes> times = std::exchange(m_recordedTimes, nullptr))
        adoptTimes(*times);
    // The bar and the Play page show the first frame's number, time and scale from the start.
    ShowCurrentFrame(false);
    UpdatePlayControls();
}

void CAVIView::adoptRecording(RecordingResult& result)
{
    setTriggerPercent(result.triggerPercent);
    // The data's zero scan belongs to the zero frame they were placed at; the zero frame they move
    // to carries it along.
    SetZeroFrame(result.dataZeroFrame);
    if (result.data)
        adoptChannelData(std::move(result.data));
    SetZeroFrame(result.zeroFrame);
    // The rate came with the memory; the frame times count at the rate they were taken at.
    setShutterNs(result.shutterNs);
    adoptTimes(result.times);
    if (m_positions && result.locationSet) {
        m_positions->initLocation();
        if (result.location)
            m_positions->recordLocation(result.location->latitude, result.location->longitude,
                                        result.location->altitude);
    }
    if (m_positions && !result.pointing.empty())
        m_positions->recordPointing(result.pointing);
    AdoptImageSettings(result.colourLut, result.monoLut);
}

void CAVIView::adoptTimes(const RecordedTimes& times)
{
    m_frameTimes.SetFrameRate(times.frameRate);
    m_frameTimes.SetTimeSource(times.timeSource);
    m_frameTimes.SetFirstFrameTime(times.firstFrame);
    m_frameTimes.SetTriggerTime(times.trigger);
}

void CAVIView::fitWindowToImage()
{
    if (!subWindow())
        return;
    MeasureFrameOverhead();
    // One image pixel to one screen pixel where the main window has room for it, from the place
    // the window opened at.
    SizeFrameToClient(QSize(m_width, m_height), true);
}

void CAVIView::SetCurrentFrame(int frame)
{
    if (m_frameCount <= 0)
        return;
    frame = std::clamp(frame, 0, m_frameCount - 1);
    if (frame != m_currentFrame) {
        m_currentFrame = frame;
        viewport()->update();
        // The bar's frame and time follow every move, also those that show no frame info.
        showBarFrame();
        emit currentFrameChanged(frame);
    }
}

// The moment a started program first shows a video's picture, for whoever measures the start.
Q_LOGGING_CATEGORY(lcPaint, "tavro.paint", QtWarningMsg)

void CAVIView::OnDrawn()
{
    if (m_framePainted && !m_firstPaintTold) {
        m_firstPaintTold = true;
        qCInfo(lcPaint) << "first frame painted";
    }
}

void CAVIView::OnDraw(QPainter& painter)
{
    notePaint();
    const QImage* picture = m_getFrame ? PaintFrame(painter, m_currentFrame) : nullptr;
    paintOverlays(painter, picture);
    // The magnifiers follow the picture, drawing the frame this paint read.
    for (CZoomView* zoom : magnifiers())
        zoom->update();
}

const QImage* CAVIView::PaintFrame(QPainter& painter, int frame)
{
    if (m_playbackError)
        return nullptr;
    const void* packed = fetchFrame(frame);
    if (!packed) {
        // Painting must not throw or open a modal loop: latch the error and report once, later.
        m_playbackError = true;
        reportPlaybackError();
        return nullptr;
    }
    const BitmapInfoHeader header = BitmapInfoHeader::load(static_cast<const uint8_t*>(packed));
    const QRect client = clientRect();
    const QRect dest = GetDrawRects(header, client);
    // The bar shows the scale this paint draws at, wherever the fit or the zoom came from.
    if (CPlayDialogBar* bar = playBar())
        bar->showZoom(Geometry().Scale());
    const DisplaySettings settings = displaySettings();
    const size_t bytes = FramePipeline::PackedBytes(packed);
    if (m_pipeline.Render(packed, bytes, settings, client.size(), dest)) {
        notePaintedFrame(packed, bytes);
        painter.drawImage(0, 0, m_pipeline.Image());
        m_framePainted = true;
        return &m_pipeline.Image();
    }
    return nullptr;
}

void CAVIView::setSequenceTitle(const QString& path)
{
    // "a_0001.tif" plays as "a_*.tif", "a0001.tif" as "a*.tif".
    const QString fileName = QFileInfo(path).fileName();
    seqnames::NumberedName parts;
    QString base, extension;
    if (seqnames::splitNumberedName(fileName, parts)) {
        base = parts.prefix;
        extension = parts.extension;
    } else {
        seqnames::splitExtension(fileName, base, extension);
    }
    const bool underscore = fileName.contains(QLatin1Char('_'));
    if (underscore && base.endsWith(QLatin1Char('_')))
        base.chop(1);
    if (CAVIDoc* doc = GetDocument())
        doc->setTitle(base + (underscore ? QStringLiteral("_*") : QStringLiteral("*")) + extension);
}

void CAVIView::ParsePixelScaleText(QByteArrayView text, PixelScale& out)
{
    const QStringList lines = cp1252::toUnicode(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype colon = line.indexOf(QLatin1Char(':'), 1);
        if (colon < 1)
            continue;
        const QString value = line.mid(colon + 1).trimmed();
        const QChar key = line.at(0);
        if (key == QLatin1Char('L')) {
            out.label = value;
        } else if (key == QLatin1Char('S') || key == QLatin1Char('B')) {
            // The leading number, with a '.' point in every locale; a value without one changes nothing.
            const QByteArray bytes = value.toLatin1();
            const std::optional<double> number =
                cnumber::leadingDouble(std::string_view(bytes.constData(), size_t(bytes.size())));
            if (!number || !std::isfinite(*number))
                continue;
            (key == QLatin1Char('S') ? out.scale : out.offset) = *number;
        }
    }
}

void CAVIView::readPixelScaleFile(const QString& videoPath)
{
    // Recordings come from a file system that ignored case: CLIP.AVI goes with clip.trbs.
    const QString path = FindCompanionFile(CompanionFilePath(videoPath, QStringLiteral("trbs")));
    if (path.isEmpty())
        return;
    QFile file(path);
    constexpr qint64 kMaxBytes = 1 << 20;  // a few lines of text; anything bigger is not ours
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return;
    ParsePixelScaleText(file.readAll(), m_pixelScale);
}

void CAVIView::setDefaultFrameTimes(const QString& path)
{
    const QFileInfo info(path);
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.lastModified();  // file systems without a birth time
    FileTime first = 0;
    if (created.isValid()) {
        const qint64 ms = created.toMSecsSinceEpoch();
        const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        UnixTimeToFileTime(seconds, (ms - seconds * 1000) * 1000, first);
    }
    m_frameTimes.SetTimeSource(1);
    m_frameTimes.SetPerFrameTimes(false, 0);
    m_frameTimes.SetFirstFrameTime(first);
    m_frameTimes.SetFrameRate(float(m_state.frameRate));
}

namespace {

int rateOfCode(int code)
{
    static constexpr int kRates[] = {30, 60, 125, 250, 500, 1000, 2000};
    return code >= 1 && code <= 7 ? kRates[code - 1] : -1;
}

int twoDigits(const uint8_t* p) { return p[0] <= 9 && p[1] <= 9 ? p[0] * 10 + p[1] : -1; }

} // namespace

void CAVIView::ApplyTiffCameraHeader(const uint8_t* h, int& frameRate, int& zeroFrame, int& shutter,
                                     CFrameTimeInfo& times)
{
    if (const int rate = rateOfCode(h[13]); rate > 0)
        frameRate = rate;
    shutter = int(dibformat::getLe16(h + 126)) * 1000;
    // The offset is written from the sequence's first number, which may be negative.
    zeroFrame = -int(int16_t(dibformat::getLe16(h + 32)));

    const bool external = h[19] != 0;
    int hour, minute, second;
    int64_t milliseconds = 0;
    if (external) {
        hour = twoDigits(h + 44);
        minute = twoDigits(h + 46);
        second = twoDigits(h + 48);
        milliseconds = int64_t(dibformat::getLe32(h + 52)) * 1000;
    } else {
        second = h[35];
        minute = h[36];
        hour = h[37];
    }
    const int day = h[38], month = h[39], year = h[40] + 1900;
    // Bytes that are no date or time would make a time of nothing; the file's own time stays.
    const bool valid = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60
                       && day >= 1 && day <= 31 && month >= 1 && month <= 12;
    if (valid) {
        FileTime first = 0;
        AddTicksToFileTime(FileTimeFromCalendar(year, month, day, hour, minute, second), milliseconds * 10'000, first);
        times.SetTimeSource(external ? 4 : 2);
        times.SetFirstFrameTime(first);
        if (frameRate > 0) {
            FileTime trigger = 0;
            AddTicksToFileTime(first, int64_t(zeroFrame) * kTicksPerSecond / frameRate, trigger);
            times.SetTriggerTime(trigger);
        }
    } else {
        times.SetTimeSource(1);
    }
    times.SetFrameRate(float(frameRate));
}

void CAVIView::saveBinaryDataFile()
{
    const CAVIDoc* doc = GetDocument();
    if (doc && hasSource() && doc->pathName().isEmpty()) {
        // A recording still in camera memory: there is no video yet for the file to lie beside.
        fw::prompt().show(QStringLiteral("%1 is held in camera memory and has no file yet: its notes and data are "
                                         "written when it is saved (File > Save As).")
                              .arg(doc->title()),
                          QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Information);
        return;
    }
    writeBinaryDataFile();
}

bool CAVIView::writeBinaryDataFile()
{
    CAVIDoc* doc = GetDocument();
    if (!doc || !hasSource() || m_frameCount < 1)
        return false;
    StoreNotesEdits();
    const cp1252::LossRecorder lost;
    if (!doc->WriteBinaryDataFile(m_data, FrameRange::whole(m_frameCount)))
        return false;
    m_notes.MarkWritten();
    fw::sayTextLoss(lost, ChangeFileExtension(doc->pathName(), QStringLiteral("au3")));
    return true;
}

CCfgFileInfo CAVIView::recordForSave() const
{
    // What the view holds now; Decimation stays as loaded, the exposure is the shutter shown.
    CCfgFileInfo view = m_record;
    for (const auto& [field, value] : kRecordStateFields)
        view.*field = m_state.*value;
    view.ExposureNs = m_shutter;
    return view;
}

void CAVIView::saveConfigFile()
{
    CAVIDoc* doc = GetDocument();
    if (!doc || !hasSource())
        return;
    doc->WriteConfigFile(recordForSave(), QString(), 0, 0, saveBurstOffset(0));
}

bool CAVIView::isSavingVideo() const
{
    const CAVIDoc* doc = GetDocument();
    return doc && doc->isSaving();
}

bool CAVIView::videoWasSaved() const
{
    const CAVIDoc* doc = GetDocument();
    return doc && doc->wasSaved();
}

int CAVIView::AutoSaveRecording(const QString& base, bool range, int from, int to, bool asSequence)
{
    CAVIDoc* doc = GetDocument();
    // A recording's sequence is numbered as the camera numbers its frames.
    return doc ? doc->AutoSaveVideoAndData(base, range, from, to, asSequence, asSequence) : 3;
}
