#include "qv8t/common/prompt.h"

namespace qv8t::common {

// For prompts that know only the boxes that wait (test fakes that answer at once).
void Prompt::InformationOnce(const QString& text) { Information(text); }

void Prompt::QuestionOnce(const QString& text, std::function<void(bool)> answered) {
    const bool yes = Question(text);
    if (answered) answered(yes);
}

bool Prompt::Show(const PromptBox& box) {
    if (box.yesNo) return Question(box.text);
    if (box.icon == PromptBox::Icon::Critical) {
        Error(box.text);
    } else {
        Information(box.text);
    }
    return false;
}

}  // namespace qv8t::common
