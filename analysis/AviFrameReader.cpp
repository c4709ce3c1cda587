/*
 * Gives the tracker a reader of video frames by index. AviFrameReader opens its own AVI stream and
 * frame getter over the file, and OpenTrackFrameReader chooses between that reader and one over
 * the view's stream.
 */
#include "analysis/AviFrameReader.h"

#include "analysis/ViewStreamFrameReader.h"

#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/Dib.h"

using namespace avi;

std::unique_ptr<AviFrameReader> AviFrameReader::open(const QString& path)
{
    AVIFileInit();
    std::unique_ptr<AviFrameReader> reader(new AviFrameReader);
    // Each early return deletes the reader, whose destructor closes a getter only when one was
    // opened.
    if (AVIStreamOpenFromFile(reader->m_stream.put(), path, streamtypeVIDEO, 0, OF_READ | OF_SHARE_DENY_WRITE, nullptr)
        != AVIERR_OK)
        return nullptr;
    reader->m_frames = AVIStreamLength(reader->m_stream.get());
    reader->m_getter = AVIStreamGetFrameOpen(reader->m_stream.get(), nullptr);
    // A stream without frames counts as unreadable.
    if (!reader->m_getter || reader->m_frames <= 0)
        return nullptr;
    return reader;
}

AviFrameReader::~AviFrameReader()
{
    if (m_getter)
        AVIStreamGetFrameClose(m_getter);
}

bool AviFrameReader::read(int frame, CDib& out)
{
    // A frame out of range fails without touching out.
    if (frame < 0 || frame >= m_frames)
        return false;
    const void* packed = AVIStreamGetFrame(m_getter, frame);
    return packed && out.AttachPackedFrame(packed);
}

std::unique_ptr<TrackFrameReader> OpenTrackFrameReader(CAVIView& view)
{
    // A plain AVI file is read on the worker by a reader of its own; every other video, and an AVI
    // whose frames the view deciphers or colours, through the view's own stream.
    const CAVIDoc* doc = view.GetDocument();
    if (!view.hasSource())
        return nullptr;
    // The file gets its own reader only when the view reads it plainly: no camera memory, no
    // colour stream, no deciphering on read, and a name ending in .avi in any case. When the open
    // fails, the view's stream is used instead.
    if (doc && !view.cameraMemory() && !view.colorStream() && !(view.cipherSettings().flags & FrameCipherSettings::kDecipherRead)
        && doc->pathName().endsWith(QLatin1String(".avi"), Qt::CaseInsensitive)) {
        if (std::unique_ptr<AviFrameReader> own = AviFrameReader::open(doc->pathName()))
            return own;
    }
    return std::make_unique<ViewStreamFrameReader>(view);
}
