// Track-file reader under arbitrary bytes: it refuses or gives point and definition sets of equal
// feature counts, which a document over a short video takes over without fault.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/TrackFile.h"
#include "../../tests/analysis/AnalysisTestVideo.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QBuffer in;
    in.setData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    in.open(QIODevice::ReadOnly);
    trackfile::Sets sets;
    if (trackfile::Read(in, sets) != trackfile::ReadResult::Read)
        return 0;
    if (sets.points.GetItemCount() != sets.definitions.GetItemCount())
        std::abort();
    TestVideo video;
    video.frames = 20;
    CAnalysisBasicDoc doc;
    doc.AttachVideo(&video);
    doc.TakeTrackSets(sets.points, sets.definitions);
    if (doc.GetFeatureCount() > CAnalysisBasicDoc::kMaxFeatures || doc.GetFeatureCount() < 0)
        std::abort();
    doc.AttachVideo(nullptr);
    return 0;
}
