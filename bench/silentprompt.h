// Message boxes that show nothing and answer Yes, for benchmarks of logic that may ask.
#pragma once

#include "qv8t/common/prompt.h"

namespace qv8t::bench {

class SilentPrompt : public common::Prompt {
public:
    void Information(const QString&) override {}
    void Error(const QString&) override {}
    bool Question(const QString&) override { return true; }
    void ErrorOnce(const QString&) override {}
};

}  // namespace qv8t::bench
