/*
 * Disk-backed VideoFileWriter: each call goes straight to AVISave or to ExportImageSequence with a
 * DiskFrameWriter. DiskVideoWriter hands out one function-local static, created on first use.
 */
#include "video/VideoFileWriter.h"

namespace {

class DiskWriter final : public VideoFileWriter {
public:
    avi::HRESULT saveAvi(const QString& path, const avi::AVISAVECALLBACK& progress, avi::PAVISTREAM stream,
                         const avi::AVICOMPRESSOPTIONS* options) override
    {
        return avi::AVISave(path, nullptr, progress, 1, stream, options);
    }
    avi::HRESULT saveSequence(const SequenceExportJob& job, QString* firstName) override
    {
        return ExportImageSequence(job, DiskFrameWriter(), firstName);
    }
};

} // namespace

VideoFileWriter& DiskVideoWriter()
{
    static DiskWriter writer;
    return writer;
}
