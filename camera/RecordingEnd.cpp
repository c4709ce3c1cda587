/*
 * Counts the ends reported by the chain's cameras, the stand-alone acquisition and the time-sync
 * card after begin() resets the count. Every report calls PostRecordCorrection and
 * AutoSaveRecording, and both do nothing until RecordingCounts::agree holds, so the report that
 * completes the set runs the link's corrections and opens the playbacks. stopMaster records in
 * m_endKind how the master's recording ended, and the data and frame-time corrections read that
 * value. ChainJoinCheck separately turns the master's state into refusal messages for a camera
 * that asks to join.
 */
#include "camera/RecordingEnd.h"

#include "camera/CameraChain.h"
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"

void CRecordingEnd::begin(int expectedCameras)
{
    m_counts.expected = expectedCameras;
    m_counts.finished = 0;
    m_counts.sensorsFinished = false;
    m_counts.timeSyncFinished = false;
    m_endKind = EndNone;
    m_running = true;
    // Taken once at Record: when data are on and the master clocks them, sensorsExpected turns
    // false, so agree stops waiting for an acquisition report that never comes.
    m_cameraClocked = m_options.useTavro && m_link.cameraClocksData();
}

bool CRecordingEnd::sensorsExpected() const { return m_options.useTavro && !m_cameraClocked; }

void CRecordingEnd::onCameraFinished()
{
    ++m_counts.finished;
    // Example: with two cameras and stand-alone data, the second camera's report still fails agree
    // until onSensorsFinished sets sensorsFinished.
    PostRecordCorrection();
    AutoSaveRecording();
}

void CRecordingEnd::stopMaster()
{
    CameraViewLink* master = m_link.masterCamera();
    if (!master)
        return;
    // A camera type with a start delay ends by itself and is not stopped; a master that is neither
    // delayed nor recording leaves m_endKind unchanged.
    if (CCameraChain::hasStartDelay(master->cameraType())) {
        m_endKind = EndOnItsOwn;
    } else if (m_link.masterCameraRecording()) {
        m_endKind = EndStoppedHere;
        m_link.stopMasterRecording();
    }
}

void CRecordingEnd::onSensorsFinished()
{
    stopMaster();
    m_counts.sensorsFinished = true;
    PostRecordCorrection();
    AutoSaveRecording();
}

bool CRecordingEnd::onTimeSyncFinished()
{
    bool valid = true;
    // Without a master nothing is stopped, but the report still counts.
    if (m_link.masterCamera()) {
        if (sensorsExpected()) {
            if (m_link.acquisitionRunning() && !m_link.stopAcquisition()) {
                // The data are lost, the frames are not: the cameras stop and hand them over
                // (without data or card time) before everything ends.
                stopMaster();
                m_link.endRecordingAll();
                valid = false;
            }
        } else {
            // When no sensor report is counted, the card's end alone stops the master.
            stopMaster();
        }
    }
    m_counts.timeSyncFinished = true;
    PostRecordCorrection();
    AutoSaveRecording();
    return valid;
}

void CRecordingEnd::PostRecordCorrection()
{
    const CRecordOptions& options = m_options;
    // The recording must also be armed; m_running is cleared before openPlaybacks, so a result
    // arriving later goes straight to its window.
    if (!m_counts.agree(sensorsExpected(), options.useGpsIrig != 0) || !m_counts.armed || !m_link.masterCamera())
        return;
    if (options.firstSlave)
        m_link.propagateChainCorrection();
    if (options.useTavro)
        m_link.correctAcquiredData(m_endKind);
    if (options.useGpsIrig)
        m_link.correctFrameTimes(m_endKind);
    m_link.masterPostRecordCorrection();
    m_running = false;
    m_link.openPlaybacks();
}

void CRecordingEnd::AutoSaveRecording()
{
    const CRecordOptions& options = m_options;
    if (!m_counts.agree(sensorsExpected(), options.useGpsIrig != 0) || !m_link.masterCamera() ||
        !m_link.autoDownloadActive())
        return;
    m_link.autoSaveRecordings(m_counts.armed);
}

ChainJoinAnswer ChainJoinCheck(const ChainMasterState& master)
{
    ChainJoinAnswer answer;
    // The first three states refuse at once with a single message; the later modes add up.
    if (master.recording) {
        answer.refusals << QStringLiteral("Additional cameras cannot be opened while current camera(s) are recording.");
        return answer;
    }
    if (master.autoDownload) {
        answer.refusals << QStringLiteral("Additional cameras cannot be opened while auto-download is activated.");
        return answer;
    }
    if (master.playbackOpen) {
        answer.refusals << QStringLiteral("Playback views from a previous recording are still open.\nAll playback views "
                                          "must be closed before opening an additional camera.\n");
        return answer;
    }
    // If none of these modes is set, plainMaster stays false. Otherwise it turns true only if the
    // modes present refused nothing, such as multi-buffer in replace mode.
    if (!master.multiBuffer && !master.burst && !master.levelTrigger)
        return answer;
    if (master.multiBuffer && master.incrementBuffers)
        answer.refusals << QStringLiteral("The first camera is currently in multi-buffer increment mode.\nYou must put "
                                          "the first camera into single-buffer mode for multi-camera recording.");
    if (master.burst)
        answer.refusals << QStringLiteral("The first camera is currently in burst record (BROC) mode.\nYou must put the "
                                          "first camera into record on trigger (ROT) mode for multi-camera recording.");
    if (master.levelTrigger)
        answer.refusals << QStringLiteral("The first camera is currently set to high/low level triggering (ROC).\nYou "
                                          "must put the first camera into record on trigger (ROT) mode for "
                                          "multi-camera recording.");
    answer.plainMaster = answer.refusals.isEmpty();
    return answer;
}
