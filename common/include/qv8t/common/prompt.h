// Message boxes, behind an interface so logic can be tested headless.
#pragma once

#include <QString>
#include <functional>

namespace qv8t::common {

// A box with its own caption and icon, for the dialogs whose messages are not the program's usual
// ones ("ОШИБКА" without an icon, "Сообщение" with a warning, a Yes/No question with "?").
struct PromptBox {
    enum class Icon { None, Information, Warning, Critical, Question };
    QString caption;  // empty: the prompt's own caption
    QString text;
    Icon icon = Icon::None;
    bool yesNo = false;  // Yes and No instead of OK
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual void Information(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    virtual bool Question(const QString& text) = 0;  // Yes -> true
    // Boxes caused by outside input (a network request, a unit's answer, a failed archive
    // write): at most one such box is open at a time, nothing waits for it and the event loop
    // keeps running while it is. A message that comes while one is open is dropped.
    virtual void ErrorOnce(const QString& text) = 0;
    virtual void InformationOnce(const QString& text);
    // A Yes/No question caused by outside input: `answered` runs later, with true for Yes (No and
    // closing the box give false). It waits while another such box is open; a newer question
    // takes the place of one still waiting, which is then answered No. The default asks at once.
    virtual void QuestionOnce(const QString& text, std::function<void(bool yes)> answered);
    // Modal; true when the answer is Yes (an OK box gives false). The default shows the text
    // through the three boxes above, for prompts that know no other captions.
    virtual bool Show(const PromptBox& box);
};

}  // namespace qv8t::common
