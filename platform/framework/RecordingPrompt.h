#pragma once
// A prompt for tests: records every box and answers from a script instead of asking anyone.
// Boxes with only OK never consume scripted answers, so a script lists the questions alone.
#include "platform/framework/Prompt.h"

#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace fw {

class RecordingPrompt : public Prompt {
public:
    struct Call {
        QString text;
        QString caption;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        int defaultButton = 0;
        Answer answer = Answer::Ok;
    };

    void beep() override { ++m_beeps; }

    // Queues answers for the next questions, first in first out. An answer the box does not offer
    // throws std::logic_error when its question comes: the script and the code disagree.
    void script(std::initializer_list<Answer> answers);
    void script(Answer answer) { m_script.push_back(answer); }
    // Answer for questions once the script is used up; unset (or not offered) = the default button.
    void setDefaultAnswer(std::optional<Answer> answer) { m_default = answer; }
    int scriptedLeft() const { return int(m_script.size()); }

    const std::vector<Call>& calls() const { return m_calls; }
    QStringList texts() const;
    QString lastText() const { return m_calls.empty() ? QString() : m_calls.back().text; }
    int beeps() const { return m_beeps; }
    void clear();

protected:
    Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                   int defaultButton) override;

private:
    std::vector<Call> m_calls;
    std::deque<Answer> m_script;
    std::optional<Answer> m_default;
    int m_beeps = 0;
};

} // namespace fw
