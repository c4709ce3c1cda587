/*
 * Keeps the cameras of a chain, reached by position through m_link with position 0 as the master,
 * in step: a common record rate, matching trigger edges and modes, and trigger positions that let
 * each camera start where the one before it ends. Rate changes go to every open camera and fall
 * back to 60 fps on all of them when any camera answers a different rate. Trigger delays come from
 * the previous camera's record duration, less kStartDelay_s worth of frames when only the later
 * camera's type has a start delay. CheckChainTiming then checks that each recording covers the
 * next one's.
 */
#include "camera/CameraChain.h"

#include "core/PlaybackLinks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The trigger mode a camera of this type needs for edge; nothing when the type keeps its own.
std::optional<int> modeForEdge(const CameraViewLink& cam, int edge, int sourceOneMode)
{
    // Types 3, 4 and 8, and type 5 on source 0, take mode 2 for edge 1 and mode 1 for any other
    // edge; type 5 on source 1 takes the mode it is given.
    const int type = cam.cameraType();
    const int source = cam.signalSourceWord();
    if (type == 3 || type == 4 || type == 8 || (type == 5 && source == 0))
        return edge == 1 ? 2 : 1;
    if (type == 5 && source == 1)
        return sourceOneMode;
    return std::nullopt;
}

void applyEdge(CameraViewLink& cam, int edge, int sourceOneMode)
{
    // The edge is stored on every camera; the mode word changes only for the types modeForEdge
    // names.
    cam.setTriggerEdge(edge);
    if (const auto mode = modeForEdge(cam, edge, sourceOneMode))
        cam.setTriggerModeWord(*mode);
}

void storeAndSend(CameraViewLink& cam, int position)
{
    cam.setTriggerPosition(position);
    cam.sendTriggerPosition(cam.triggerEdge(), position, -1);
}

} // namespace

bool CCameraChain::hasStartDelay(int cameraType)
{
    return cameraType == 3 || cameraType == 4 || cameraType == 5 || cameraType == 8;
}

// Answers 1 when every open camera records at the master's rate, 0 when they differ, and -1 (rate
// set to 60) when there is no master; the master is also visited by the loop.
int CCameraChain::GetLowestCameraRate(int& rate)
{
    const CameraViewLink* master = m_link.cameraAt(0);
    if (!master) {
        rate = 60;
        return -1;
    }
    const int masterRate = master->recordRate();
    int lowest = masterRate;
    bool allEqual = true;
    const int n = m_link.cameraCount();
    for (int pos = 0; pos < n; ++pos) {
        const CameraViewLink* cam = m_link.cameraAt(pos);
        if (!cam)
            continue;
        const int r = cam->recordRate();
        allEqual = allEqual && r == masterRate;
        lowest = std::min(lowest, r);
    }
    rate = lowest;
    return allEqual ? 1 : 0;
}

void CCameraChain::SetRateOnAllCameras(int rate)
{
    const int n = m_link.cameraCount();
    bool refused = false;
    // The call comes before `|| refused`, so every camera is still sent the rate after one has
    // refused it.
    for (int pos = 0; pos < n; ++pos)
        if (CameraViewLink* cam = m_link.cameraAt(pos))
            refused = cam->SetRecordRate(rate) != rate || refused;
    if (!refused)
        return;
    for (int pos = 0; pos < n; ++pos)
        if (CameraViewLink* cam = m_link.cameraAt(pos))
            cam->SetRecordRate(60);
}

// Besides every open camera matching, the camera at the last position must exist and match: a
// missing last camera leaves lastMatched false. On a 50 Hz camera a listed 60 counts as 50, so
// rates {60, 120} match a request for 50.
bool CCameraChain::AllCamerasSupportRate(int rate)
{
    const int n = m_link.cameraCount();
    if (n == 0)
        return true;
    bool all = true;
    bool lastMatched = false;
    for (int pos = 0; pos < n; ++pos) {
        const CameraViewLink* cam = m_link.cameraAt(pos);
        if (!cam)
            continue;
        bool match = false;
        if (const auto rates = cam->cameraRates()) {
            const bool hz50 = cam->is50Hz();
            match = std::any_of(rates->begin(), rates->end(),
                                [&](int r) { return (hz50 && r == 60 ? 50 : r) == rate; });
        }
        all = all && match;
        if (pos == n - 1)
            lastMatched = match;
    }
    return all && lastMatched;
}

int CCameraChain::GetMaxCommonRate()
{
    return 1000000;
}

void CCameraChain::CopyTriggerEdgeToAllCameras()
{
    const CameraViewLink* master = m_link.cameraAt(0);
    if (!master)
        return;
    const int edge = master->triggerEdge();
    const int masterMode = master->triggerModeWord();
    const int n = m_link.cameraCount();
    // Starts at 1: the master keeps its own edge and passes its mode word on.
    for (int pos = 1; pos < n; ++pos)
        if (CameraViewLink* cam = m_link.cameraAt(pos))
            applyEdge(*cam, edge, masterMode);
}

void CCameraChain::SetTriggerEdgeOnAllCameras(int edge, int mode)
{
    const int n = m_link.cameraCount();
    for (int pos = 0; pos < n; ++pos)
        if (CameraViewLink* cam = m_link.cameraAt(pos))
            applyEdge(*cam, edge, mode);
}

void CCameraChain::SetTriggerSignalOnAllCameras(int edge, int source)
{
    // Every position, open or not: a chain closing from the middle may leave a gap for a moment.
    for (int pos = 0; pos < kPositions; ++pos)
        if (CameraViewLink* cam = m_link.cameraAt(pos)) {
            cam->setTriggerEdge(edge);
            cam->setTriggerModeWord(source);
        }
}

void CCameraChain::UpdateChainTriggerDelays()
{
    CameraViewLink* master = m_link.cameraAt(0);
    // The master gets a trigger position only in stand-alone acquisition without timing-card sync.
    // Example: 2.5 s at 1000 fps on a type without a start delay gives 2500 frames.
    if (master && m_link.dataAcquisitionOn() && m_link.standAloneAcquisitionSelected() && !m_link.timingCardSync()) {
        if (const auto duration = m_link.standAloneMaxDuration_s()) {
            double seconds = *duration;
            if (hasStartDelay(master->cameraType()))
                seconds -= kStartDelay_s;
            // A typed duration may be no number or too long to count in frames: the master keeps
            // its position rather than taking whatever the conversion would make of it.
            const double frames = std::trunc(seconds * master->recordRate());
            int position = 0;
            if (std::isfinite(frames) && std::abs(frames) <= std::numeric_limits<int>::max() &&
                master->GetTriggerFrames(int(frames), position))
                storeAndSend(*master, position);
        }
    }

    const int n = m_link.cameraCount();
    for (int pos = 1; pos < n; ++pos) {
        CameraViewLink* cam = m_link.cameraAt(pos);
        // Closing cameras and cameras without a chain delay keep their position.
        if (!cam || cam->isClosing() || !cam->chainDelay())
            continue;
        int frames = 0;
        const CameraViewLink* before = m_link.cameraAt(pos - 1);
        // Follows the previous camera's recording; when that camera is missing or closing, this
        // camera's own GetRecordedRate is used as the frame count.
        if (before && !before->isClosing()) {
            frames = before->GetRecordDuration();
            if (!hasStartDelay(before->cameraType()) && hasStartDelay(cam->cameraType()))
                frames -= int(cam->recordRate() * kStartDelay_s);
        } else {
            frames = cam->GetRecordedRate();
        }
        int position = 0;
        if (cam->GetTriggerFrames(frames, position))
            storeAndSend(*cam, std::min(position, 100));
    }
}

bool CCameraChain::CheckChainTiming()
{
    const int n = m_link.cameraCount();
    // Each camera's duration, shortened by the next camera's start delay when only the next has
    // one, must be at least the next camera's duration; trunc rounds the negative correction
    // toward zero.
    for (int pos = 0; pos + 1 < n; ++pos) {
        const CameraViewLink* cam = m_link.cameraAt(pos);
        const CameraViewLink* next = m_link.cameraAt(pos + 1);
        if (!cam || !next)
            continue;
        int64_t length = cam->GetRecordDuration();
        if (!hasStartDelay(cam->cameraType()) && hasStartDelay(next->cameraType()))
            length += int64_t(std::trunc(next->recordRate() * -kStartDelay_s));
        if (length < next->GetRecordDuration())
            return false;
    }
    // Example: 1.0 s of data at 500 fps on a type without a start delay allows 500 frames, so a
    // master recording 501 fails; a maximum duration shorter than the data duration also fails.
    if (!m_link.timingCardSync() && m_link.dataAcquisitionOn() && m_link.standAloneAcquisitionSelected()) {
        const auto data = m_link.standAloneDataDuration_s();
        const auto longest = m_link.standAloneMaxDuration_s();
        if (const CameraViewLink* master = m_link.cameraAt(0); master && data) {
            const double seconds = *data - (hasStartDelay(master->cameraType()) ? kStartDelay_s : 0.0);
            if (std::ceil(master->recordRate() * seconds) < master->GetRecordDuration())
                return false;
        }
        if (data && longest && *longest < *data)
            return false;
    }
    return true;
}
