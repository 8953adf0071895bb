#include "qv8t/common/prompt.h"

namespace qv8t::common {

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
