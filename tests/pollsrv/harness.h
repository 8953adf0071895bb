// A server on fake ports, its configuration written through the provisioning code, and a clock
// of 100-ms steps: step k lets the lines report what arrived and runs TimerWaitAnsewer, every
// tenth step TimerSendQuerry.
#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "fakes.h"
#include "pollserver.h"
#include "provision.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/protocol/frame.h"
#include "relaysink.h"

namespace qv8t::pollsrv::test {

inline QByteArray Frame(const protocol::Bytes& message) {
    const std::string text = protocol::EncodeFrame(message);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A direct answer of n decoded bytes (LRC included): address, 52, sensor address, state, unit
// channel, then `rest` from byte 5 on, zero-filled.
inline protocol::Bytes Direct(std::uint8_t address, std::uint8_t unitChannel, std::uint8_t state, std::size_t n = 12,
                              std::uint8_t sensorAddress = 7, const protocol::Bytes& rest = {}) {
    protocol::Bytes m(n - 1, 0);
    m[0] = address;
    m[1] = 52;
    m[2] = sensorAddress;
    m[3] = state;
    m[4] = unitChannel;
    for (std::size_t i = 0; i < rest.size() && 5 + i < m.size(); ++i) m[5 + i] = rest[i];
    return m;
}

// A packed answer of n decoded bytes: address, 52, unit channel, state, then zeros.
inline protocol::Bytes Packed(std::uint8_t address, std::uint8_t unitChannel, std::uint8_t state, std::size_t n = 58) {
    protocol::Bytes m(n - 1, 0);
    m[0] = address;
    m[1] = 52;
    m[2] = unitChannel;
    m[3] = state;
    return m;
}

// The frames a port received, decoded.
inline std::vector<protocol::Bytes> WrittenMessages(const QByteArray& written) {
    std::vector<protocol::Bytes> out;
    for (const QByteArray& part : written.split('\n')) {
        const qsizetype colon = part.indexOf(':');
        if (colon < 0 || !part.endsWith('\r')) continue;
        const QByteArray text = part.mid(colon + 1, part.size() - colon - 2);
        protocol::DecodedFrame frame = protocol::DecodeFrame(std::string_view(text.data(), static_cast<std::size_t>(text.size())));
        frame.bytes.resize(frame.n);
        out.push_back(frame.bytes);
    }
    return out;
}

// Units that answer every poll at once with a direct state-0 answer of 12 bytes.
inline std::function<QByteArray(const QByteArray&)> PromptUnits() {
    return [](const QByteArray& written) {
        QByteArray answers;
        for (const protocol::Bytes& m : WrittenMessages(written)) {
            if (m.size() >= 3 && m[1] == 52) answers += Frame(Direct(m[0], m[2], 0));
        }
        return answers;
    };
}

class RecordingSink : public RelaySink {
public:
    void RelayToClients(const std::uint8_t* message, std::size_t length) override {
        messages.emplace_back(message, message + length);
    }
    std::vector<protocol::Bytes> messages;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        store = std::make_unique<common::SettingsStore>(QStringLiteral("QV8T_QUERRY"), dir_.path());
    }

    // Row n (1..30) of the configuration to be written.
    void SetRow(int n, const QString& terminal, const QString& regime, int address, int channel, int timeout,
                const QString& name = {}) {
        QueryRowSettings& row = config.rows[static_cast<std::size_t>(n - 1)];
        if (!name.isEmpty()) row.ChannelName = name;
        row.Terminal = terminal;
        row.Regime = regime;
        row.AddresBO = QString::number(address);
        row.ChannelBONumber = QString::number(channel);
        row.Timeout = QString::number(timeout);
    }
    void SetTerminal(int t, const QString& comName) { config.terminals[static_cast<std::size_t>(t - 1)].COMName = comName; }

    void StartServer() {
        WriteQuickly(config);
        core = std::make_unique<PollServer>(*store, ports, prompt, clock);
        core->SetRelaySink(&sink);
        const auto failure = core->Start();
        ASSERT_FALSE(failure) << failure->message.toStdString();
    }

    void Step() {
        ++step;
        ports.ReportArrivals();
        core->TimerWaitAnsewerTimer();
        if (step % 10 == 0) core->TimerSendQuerryTimer();
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) Step();
    }

    // Row n (1..30), grid column col.
    QString Cell(int n, int col) const { return core->QueryList()->Text(n - 1, col); }
    QColor CellColor(int n, int col) const { return core->QueryList()->Color(n - 1, col); }
    void Edit(int n, int col, const QString& text) { core->QueryList()->SetText(n - 1, col, text); }

    // Makes the units on `comName` send `bytes` now.
    void Send(const QString& comName, const QByteArray& bytes) { ports.Port(comName).unread += bytes; }
    // The lines report what has arrived; the server reads it all at once.
    void Drain() { ports.ReportArrivals(); }

    // The same values as WriteConfiguration, put on disk at once rather than value by value:
    // most tests only need some configuration, and a store write per value costs a file sync.
    void WriteQuickly(const QuerrySettings& c) {
        QSettings s(store->FilePath(), QSettings::IniFormat);
        for (const StoredValue& v : StoredValues(c)) {
            s.setValue(v.subKey.isEmpty() ? v.name : v.subKey + QLatin1Char('/') + v.name, v.value);
        }
        s.sync();
    }

    QTemporaryDir dir_;
    std::unique_ptr<common::SettingsStore> store;
    FakePorts ports;
    FakePrompt prompt;
    FakeClock clock;
    RecordingSink sink;
    QuerrySettings config = QuerrySettings::Defaults();
    std::unique_ptr<PollServer> core;
    int step = 0;
};

}  // namespace qv8t::pollsrv::test
