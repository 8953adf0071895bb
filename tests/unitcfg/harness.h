// A configurator on a fake port, with its settings in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "configurator.h"
#include "fakes.h"
#include "qv8t/common/settingsstore.h"
#include "schema.h"

namespace qv8t::unitcfg::test {

// A direct answer with the unit's clock (69 bytes with LRC): moisture 12.34 %, T1 -1.5, T2 21.7.
inline protocol::Bytes Measurement69(std::uint8_t address, std::uint8_t channel, std::uint8_t flags = 0, std::uint8_t second = 7) {
    // The message is built without its LRC, which is why it has 68 bytes while the comment above
    // counts 69. Multi-byte values are big-endian, e.g. 1234 becomes 0x04, 0xD2 and is shown as
    // 12.34.
    protocol::Bytes m(68, 0);
    m[0] = address;
    m[1] = 52;
    m[2] = 9;  // sensor address
    m[3] = 0;
    m[4] = channel;
    m[7] = flags;
    m[24] = 1234 >> 8, m[25] = 1234 & 0xFF;
    // 0xFFF1 read as a signed 16-bit value is -15, which is shown with one decimal as -1.5.
    m[32] = 0xFF, m[33] = 0xF1;  // -15
    m[34] = 0, m[35] = 217;
    m[46] = 0x0D, m[47] = 0xAC;  // 3500
    m[52] = 0, m[53] = 123;
    m[54] = 0x01, m[55] = 0x00;
    // The clock runs second, minute, hour, day, month, year, so the default gives 13:04:07 on day
    // 15, month 3, year 26.
    const std::uint8_t clockBytes[6] = {second, 4, 13, 15, 3, 26};
    for (int i = 0; i < 6; ++i) m[62 + i] = clockBytes[i];
    return m;
}

class ConfiguratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Both the settings and the data folder live inside the temporary folder, so each test
        // starts with no stored settings and leaves nothing behind.
        store = std::make_unique<common::SettingsStore>(kRootKey, dir_.filePath(QStringLiteral("config")),
                                                        common::SettingsStore::NameCase::Insensitive);
        // The configurator holds the fixture's line, prompt and clock. They are declared before
        // `cfg`, so they are destroyed after it.
        cfg = std::make_unique<Configurator>(*store, line, prompt, clock, dir_.filePath(QStringLiteral("data")));
    }

    // ASSERT inside a void helper only leaves the helper, not the test, so callers keep going
    // after a failed write.
    void Put(const QString& name, const QString& value) { ASSERT_TRUE(store->Write(QString(), name, value)); }
    QString Stored(const QString& name) const { return store->Read(QString(), name); }

    // Started with the settings given so far, on COM1 at unit address `address`.
    void StartOnCom1(const QString& address = QStringLiteral("101")) {
        Put(kCurrComm, QStringLiteral("COM1"));
        Put(kAdrBO, address);
        Put(kWaitAnsewer, QStringLiteral("60"));
        Put(kMainTableClearTimeOut, QStringLiteral("60"));
        // With these four settings stored, FormCreate is expected to return false. The port is not
        // open yet; the start timer's action opens it, and COM1 is in FakeLine's `existing` set.
        ASSERT_FALSE(cfg->FormCreate());
        cfg->CheckRSConnectOnStartProgTimer();
        ASSERT_TRUE(line.IsOpen());
        // The boxes raised during start-up are dropped so they do not count in the test's own
        // prompt checks.
        prompt.Clear();
    }

    QString Panel(int panel) const { return cfg->Status().Text(panel); }
    common::GridModel* System() { return cfg->Live().SmallTableInfo(); }

    QTemporaryDir dir_;
    FakeLine line;
    FakePrompt prompt;
    FakeClock clock;
    std::unique_ptr<common::SettingsStore> store;
    std::unique_ptr<Configurator> cfg;
};

}  // namespace qv8t::unitcfg::test
