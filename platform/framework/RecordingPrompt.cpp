/*
 * Records each box as a Call and answers it from the script first, then from the default answer,
 * then with the box's default button.
 */
#include "platform/framework/RecordingPrompt.h"

#include <stdexcept>

namespace fw {

Answer RecordingPrompt::present(const QString& text, const QString& caption, Buttons buttons,
                             Icon icon, int defaultButton)
{
    Answer answer = buttonAnswer(buttons, defaultButton);
    // A box with a single button is answered with its default button and touches neither the
    // script nor the default answer.
    if (buttonCount(buttons) > 1) {
        if (!m_script.empty()) {
            const Answer scripted = m_script.front();
            m_script.pop_front();
            if (!offers(buttons, scripted))
                throw std::logic_error("scripted answer not offered by the box: " +
                                       text.toStdString());
            answer = scripted;
        } else if (m_default && offers(buttons, *m_default)) {
            answer = *m_default;
        }
    }
    m_calls.push_back({text, caption, buttons, icon, defaultButton, answer});
    return answer;
}

void RecordingPrompt::script(std::initializer_list<Answer> answers)
{
    m_script.insert(m_script.end(), answers.begin(), answers.end());
}

QStringList RecordingPrompt::texts() const
{
    QStringList list;
    for (const Call& c : m_calls)
        list << c.text;
    return list;
}

void RecordingPrompt::clear()
{
    m_calls.clear();
    m_script.clear();
    m_beeps = 0;
}

} // namespace fw
