// Message boxes that only record what they were asked to show (Yes to every question).
#pragma once

#include <QStringList>

#include "qv8t/common/prompt.h"

namespace qv8t::test {

class FakePrompt : public common::Prompt {
public:
    void Information(const QString& text) override { information << text; }
    void Error(const QString& text) override { errors << text; }
    bool Question(const QString& text) override {
        questions << text;
        return true;
    }
    void ErrorOnce(const QString& text) override { errorsOnce << text; }

    QStringList information, errors, questions, errorsOnce;
};

}  // namespace qv8t::test
