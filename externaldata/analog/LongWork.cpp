/*
 * Runs a caller's work under the frame's progress window, giving it a step that reports only new
 * percentages and records a cancel, then closes the window and reports the cancel.
 */
#include "externaldata/analog/LongWork.h"

#include "core/FrameLink.h"

bool RunWithProgress(FrameLink* frame, const QString& caption, const QString& text,
                     const std::function<bool(const WorkStep& step)>& work, bool* cancelled)
{
    const bool shown = frame && frame->beginProcessing(caption, text);
    bool stopped = false;
    int shownPercent = -1;
    const WorkStep step = [&](int percent) {
        // The window handles events on each step: only a new percentage is worth one.
        if (!shown || stopped || percent == shownPercent)
            return !stopped;
        shownPercent = percent;
        // Once stopped, every later step answers false without asking the window again.
        stopped = !frame->stepProcessing(percent);
        return !stopped;
    };
    const bool done = work(step);
    if (shown)
        frame->endProcessing();
    if (cancelled)
        *cancelled = stopped;
    return done;
}
