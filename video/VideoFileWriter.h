#pragma once
// How a saved video reaches the disk: one AVI file, or numbered image files. The document is given
// one when it is made, so a test can make the disk fail at a chosen frame.
#include "platform/avi/AviFile.h"
#include "video/SequenceExport.h"

class VideoFileWriter {
public:
    virtual ~VideoFileWriter() = default;
    // The AVI file of stream at path; AVIERR_OK or an AVI error code.
    virtual avi::HRESULT saveAvi(const QString& path, const avi::AVISAVECALLBACK& progress, avi::PAVISTREAM stream,
                                 const avi::AVICOMPRESSOPTIONS* options) = 0;
    // The image files of job; as ExportImageSequence.
    virtual avi::HRESULT saveSequence(const SequenceExportJob& job, QString* firstName) = 0;
};

// The writer of real files (shared, it keeps no state).
VideoFileWriter& DiskVideoWriter();
