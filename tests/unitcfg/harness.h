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

class ConfiguratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        store = std::make_unique<common::SettingsStore>(kRootKey, dir_.filePath(QStringLiteral("config")),
                                                        common::SettingsStore::NameCase::Insensitive);
        cfg = std::make_unique<Configurator>(*store, line, prompt, clock, dir_.filePath(QStringLiteral("data")));
    }

    void Put(const QString& name, const QString& value) { ASSERT_TRUE(store->Write(QString(), name, value)); }
    QString Stored(const QString& name) const { return store->Read(QString(), name); }

    // Started with the settings given so far, on COM1 at unit address `address`.
    void StartOnCom1(const QString& address = QStringLiteral("101")) {
        Put(kCurrComm, QStringLiteral("COM1"));
        Put(kAdrBO, address);
        Put(kWaitAnsewer, QStringLiteral("60"));
        Put(kMainTableClearTimeOut, QStringLiteral("60"));
        ASSERT_FALSE(cfg->FormCreate());
        cfg->CheckRSConnectOnStartProgTimer();
        ASSERT_TRUE(line.IsOpen());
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
