// Fakes for the archive and trends logic: clock, message boxes, the main window's channel records.
#pragma once

#include <QDateTime>
#include <QStringList>

#include <array>

#include "archivehost.h"
#include "qv8t/common/clock.h"
#include "support/fakeprompt.h"

namespace qv8t::meterview::test {

// Now() returns the public `now`, so a test moves time by assigning it. It starts at 10:20:30 on 9
// June 2012.
class FakeClock : public common::Clock {
public:
    QDateTime Now() const override { return now; }
    QDateTime now{QDate(2012, 6, 9), QTime(10, 20, 30)};
};

using FakePrompt = qv8t::test::FakePrompt;

// Channel index i must lie in 0–29. std::array's operator[] is not range-checked.
class FakeHost : public ArchiveHost {
public:
    FakeHost() {
        for (int i = 0; i < 30; ++i) {
            // The names are left-justified to 10 characters, so channel 3 is "Канал3" followed by
            // four spaces, as the tests expect.
            names[static_cast<std::size_t>(i)] = QStringLiteral("Канал%1").arg(i + 1).leftJustified(10);
            visible[static_cast<std::size_t>(i)] = QStringLiteral("true");
        }
    }
    QString ChannelName(int i) const override { return names[static_cast<std::size_t>(i)]; }
    int SelectedChannel() const override { return selected; }
    QString ChannelVisible(int i) const override { return visible[static_cast<std::size_t>(i)]; }
    void SetChannelVisible(int i, const QString& v) override { visible[static_cast<std::size_t>(i)] = v; }
    // Snapshots all 30 visibility strings into `stored` and counts the calls. Tests can then check
    // both what was stored and how often.
    void StoreChannelVisibility() override {
        stored = QStringList(visible.begin(), visible.end());
        ++stores;
    }

    std::array<QString, 30> names;
    std::array<QString, 30> visible;
    int selected = 0;
    QStringList stored;
    int stores = 0;
};

}  // namespace qv8t::meterview::test
