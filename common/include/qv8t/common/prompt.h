// Message boxes, behind an interface so logic can be tested headless.
#pragma once

#include <QString>

namespace qv8t::common {

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual void Information(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    virtual bool Question(const QString& text) = 0;  // Yes -> true
    // A message caused by outside input (a network request, a unit's answer): at most one such
    // box is open at a time and the event loop keeps running while it is.
    virtual void ErrorOnce(const QString& text) = 0;
};

}  // namespace qv8t::common
