// Local date-time source, faked in tests.
#pragma once

#include <QDateTime>

namespace qv8t::common {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

}  // namespace qv8t::common
