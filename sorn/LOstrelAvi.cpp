// Export of recorded frames to a numbered series of AVI files, on a worker thread.
#include "sorn/CAVIFile.h"
#include "sorn/LOstrel.h"
#include "sorn/VANTThread.h"

#include <cstdio>

int LOstrel::saveAvi(const char* baseName, unsigned int startFrame, unsigned int count)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (!baseName || count == 0)
        return VANT_ERR_BAD_ARGUMENT;
    // A second export while one runs would write its caller's files never; it is refused instead.
    if (m_exporting.exchange(true))
        return VANT_ERR_BUSY;
    VANTSaveParams block{std::int32_t(startFrame), count, nullptr, 0, baseName};
    struct Job {
        LOstrel* camera;
        VANTSaveParams* block;
    } job{this, &block};
    VANTThread thread(&job, [](void* p) {
        auto* j = static_cast<Job*>(p);
        return j->camera->exportAvi(j->block);
    });
    thread.Run();
    const unsigned int result = thread.Wait();
    m_exporting = false;
    switch (result) {
    case 0: return VANT_OK;
    case 1: return VANT_ERR_FRAME_OUT_OF_RANGE;
    case 2: return VANT_ERR_TIMEOUT;
    default: return VANT_ERR_FILE;
    }
}

unsigned int LOstrel::exportAvi(VANTSaveParams* params)
{
    if (!params || !params->baseName)
        return 1;
    const int width = int(windowWidth()), height = int(windowHeight());
    std::vector<unsigned char> buffer(std::size_t(width) * std::size_t(height));
    params->buffer = buffer.data();
    params->frameBytes = std::uint32_t(buffer.size());
    struct Forget {
        VANTSaveParams* p;
        ~Forget() { p->buffer = nullptr; }
    } forget{params};

    std::int64_t n = 0;
    if (getMaxFrameCount(&n) != VANT_OK || n == 0)
        return 1;
    long frame = params->startFrame;
    int errors = 0;
    bool writeFailed = false;
    int fileNumber = 1;
    for (unsigned inThisFile : sorn::aviSeries(params->count, m_sensorMode)) {
        char name[4096];
        std::snprintf(name, sizeof name, "%s%03d.avi", params->baseName, fileNumber++);
        CAVIFile file(name, width, height);
        for (unsigned done = 0; done < inThisFile && errors <= 10;) {
            // A frame that cannot be read is asked for again: skipped, every later frame would
            // stand one place early in the files.
            if (getFrame(frame, buffer.data()) != VANT_OK) {
                ++errors;
                continue;
            }
            frame = frame + 1 > n - 1 ? 0 : frame + 1;
            if (!file.AddFrame(buffer.data(), buffer.size()))
                writeFailed = true;
            ++done;
        }
        file.Release();
        if (!file.IsOK())
            writeFailed = true;
        if (errors > 10)
            return 2;
    }
    return writeFailed ? 3 : 0;
}
