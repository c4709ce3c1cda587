#pragma once
// The prompt the programs use: a modal QMessageBox over the active window.
#include "platform/framework/Prompt.h"

namespace fw {

class QMessageBoxPrompt : public Prompt {
public:
    void beep() override;

protected:
    Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                   int defaultButton) override;
};

} // namespace fw
