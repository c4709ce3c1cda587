#pragma once
// A recording prompt that, while a box is up, does what the test says: a real box runs the event
// loop, and whatever is queued (a window's close a turn later, a timer) happens before the box
// returns.
#include "platform/framework/RecordingPrompt.h"

#include <functional>
#include <utility>

class ActingPrompt : public fw::RecordingPrompt {
public:
    // Runs for every box, given its text, after the box is recorded.
    std::function<void(const QString& text)> whileShown;

protected:
    fw::Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                       int defaultButton) override
    {
        const fw::Answer answer = fw::RecordingPrompt::present(text, caption, buttons, icon, defaultButton);
        if (whileShown)
            whileShown(text);
        return answer;
    }
};
