// The server's logic fed serial bytes on three lines and TCP client requests through its fakes,
// its timers fired in between, every relayed message checked. The input is a list of operations:
//   0, 1, 2  bytes arrive on COM1..COM3: a length byte (mod 64), then that many bytes
//   3        the lines report what arrived (a turn of the event loop)
//   4        TimerWaitAnsewer     5  TimerSendQuerry
//   6        a client request: a length byte (mod 8), then its bytes
//   7        a port changes: a byte picks COM1..COM3 (bits 0-1) and whether it is taken by another
//            program or given back (bit 2 clear), or its device goes away or comes back (bit 2 set)
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fakes.h"
#include "pollserver.h"
#include "provision.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"
#include "relaysink.h"

namespace ps = qv8t::pollsrv;
namespace p = qv8t::protocol;

namespace {

// The configuration's folder. Removed when the fuzzer ends through exit() (the end of a timed
// run), as static objects are.
QTemporaryDir* gDir = nullptr;

// Terminals 1..3 on COM1..COM3; unit addresses reused across lines and within one.
void WriteConfiguration(const QString& file) {
    ps::QuerrySettings c = ps::QuerrySettings::Defaults();
    for (int t = 0; t < 3; ++t) c.terminals[static_cast<std::size_t>(t)].COMName = QStringLiteral("COM%1").arg(t + 1);
    const char* rows[] = {"Терминал1;По запросу;1;0;1", "Терминал1;Активный БО;2;0;2", "Терминал2;По запросу;1;0;1",
                          "Терминал2;Активный БО;1;1;3", "Терминал3;По запросу;3;2;0", "Терминал3;Активный БО;3;2;1",
                          "Не подключен;Активный БО;1;0;1"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QStringList f = QString::fromUtf8(rows[i]).split(QLatin1Char(';'));
        ps::QueryRowSettings& row = c.rows[i];
        row.ChannelName = QStringLiteral("Канал-%1-длинное имя").arg(i + 1);
        row.Terminal = f[0];
        row.Regime = f[1];
        row.AddresBO = f[2];
        row.ChannelBONumber = f[3];
        row.Timeout = f[4];
    }
    QSettings s(file, QSettings::IniFormat);
    for (const ps::StoredValue& v : ps::StoredValues(c)) {
        s.setValue(v.subKey.isEmpty() ? v.name : v.subKey + QLatin1Char('/') + v.name, v.value);
    }
    s.sync();
}

class CheckingSink : public RelaySink {
public:
    void RelayToClients(const std::uint8_t* message, std::size_t length) override {
        if (length != 21 && length != 78) std::abort();
        if (message[0] != p::kRelayAddress || message[1] != p::kCodeMeasurement) std::abort();
        // Rows 1..6 are in use; row 7 is not and must never be relayed.
        if (message[4] > 5) std::abort();
        if ((message[3] == p::kStateValid) != (length == 78)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    static QTemporaryDir dir;
    gDir = &dir;
    WriteConfiguration(gDir->filePath(QStringLiteral("QV8T_QUERRY.ini")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv8t::common::SettingsStore store(QStringLiteral("QV8T_QUERRY"), gDir->path());
    ps::test::FakePorts ports;
    ps::test::FakePrompt prompt;
    ps::test::FakeClock clock;
    CheckingSink sink;
    ps::PollServer server(store, ports, prompt, clock);
    server.SetRelaySink(&sink);
    if (server.Start()) std::abort();
    server.Monitor().SetReciveToMemo(true);

    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t op = next() % 8;
        switch (op) {
        case 0:
        case 1:
        case 2: {
            const std::size_t n = std::min<std::size_t>(next() % 64, size - i);
            ports.Port(QStringLiteral("COM%1").arg(op + 1)).unread.append(reinterpret_cast<const char*>(data + i),
                                                                            static_cast<qsizetype>(n));
            i += n;
            break;
        }
        case 3:
            ports.ReportArrivals();
            break;
        case 4:
            server.TimerWaitAnsewerTimer();
            break;
        case 5:
            server.TimerSendQuerryTimer();
            break;
        case 6: {
            const std::size_t n = std::min<std::size_t>(next() % 8, size - i);
            server.Scheduler().ClientRequest(QByteArray(reinterpret_cast<const char*>(data + i), static_cast<qsizetype>(n)));
            i += n;
            break;
        }
        case 7: {
            const std::uint8_t which = next();
            ps::test::FakePort& port = ports.Port(QStringLiteral("COM%1").arg((which & 3) % 3 + 1));
            bool& flag = (which & 4) ? port.vanished : port.heldElsewhere;
            flag = !flag;
            break;
        }
        }
        // A pending command is one 13-character frame for a row in use.
        if (server.Scheduler().PendingRow() != 0 && server.Scheduler().PendingCommand().size() != 13) std::abort();
    }
    return 0;
}
