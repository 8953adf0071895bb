#include "provision.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include "qv8t/common/numbers.h"
#include "qv8t/common/settingsstore.h"

namespace qv8t::pollsrv {

namespace {

const QStringList kRowFields{QStringLiteral("ChannelName"),     QStringLiteral("Terminal"),
                             QStringLiteral("Regime"),          QStringLiteral("AddresBO"),
                             QStringLiteral("ChannelBONumber"), QStringLiteral("Timeout")};
const QStringList kTerminalFields{QStringLiteral("COMName"), QStringLiteral("BaudRate"), QStringLiteral("DataBits"),
                                  QStringLiteral("StopBits"), QStringLiteral("Parity")};

// Field i of `parts` (after the index) replaces `value` when given and not empty.
void Take(const QStringList& parts, int i, QString& value) {
    if (i < parts.size() && !parts[i].trimmed().isEmpty()) value = parts[i].trimmed();
}

std::optional<QString> CheckInteger(const QString& what, const QString& text, int low, int high) {
    const auto value = common::TryStrToInt(text);
    if (!value || *value < low || *value > high) {
        return QStringLiteral("%1: '%2' is not a whole number in %3..%4").arg(what, text).arg(low).arg(high);
    }
    return std::nullopt;
}

std::optional<QString> CheckChoice(const QString& what, const QString& text, const QStringList& choices) {
    if (choices.contains(text)) return std::nullopt;
    return QStringLiteral("%1: '%2' is not one of %3").arg(what, text, choices.join(QStringLiteral(", ")));
}

}  // namespace

FirstConfiguration FirstConfiguration::Defaults() {
    FirstConfiguration config;
    config.TCP_IP_Port = QStringLiteral("5000");
    for (int r = 0; r < kChannelCount; ++r) {
        config.rows[static_cast<std::size_t>(r)] = {QStringLiteral("Канал %1").arg(r + 1), kNotConnected, kPolledRegime,
                                                    QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5")};
    }
    for (auto& terminal : config.terminals) {
        terminal = {kNoPort, QStringLiteral("9600"), QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("Нет")};
    }
    return config;
}

std::optional<QString> ApplyProvisionLine(FirstConfiguration& config, const QString& rawLine) {
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return QStringLiteral("'%1': expected port=, row= or terminal=").arg(line);
    const QString kind = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1);

    if (kind == QLatin1String("port")) {
        config.TCP_IP_Port = value.trimmed();
        return std::nullopt;
    }
    const QStringList parts = value.split(QLatin1Char(';'));
    if (kind == QLatin1String("row")) {
        const auto n = common::TryStrToInt(parts[0]);
        if (!n || *n < 1 || *n > kChannelCount) return QStringLiteral("'%1': the row number must be 1..30").arg(line);
        if (parts.size() > 7) return QStringLiteral("'%1': a row has at most 7 fields").arg(line);
        ProvisionRow& row = config.rows[static_cast<std::size_t>(*n - 1)];
        Take(parts, 1, row.ChannelName);
        Take(parts, 2, row.Terminal);
        Take(parts, 3, row.Regime);
        Take(parts, 4, row.AddresBO);
        Take(parts, 5, row.ChannelBONumber);
        Take(parts, 6, row.Timeout);
        return std::nullopt;
    }
    if (kind == QLatin1String("terminal")) {
        const auto t = common::TryStrToInt(parts[0]);
        if (!t || *t < 1 || *t > kTerminalCount) {
            return QStringLiteral("'%1': the terminal number must be 1..10").arg(line);
        }
        if (parts.size() > 6) return QStringLiteral("'%1': a terminal has at most 6 fields").arg(line);
        ProvisionTerminal& terminal = config.terminals[static_cast<std::size_t>(*t - 1)];
        Take(parts, 1, terminal.COMName);
        Take(parts, 2, terminal.BaudRate);
        Take(parts, 3, terminal.DataBits);
        Take(parts, 4, terminal.StopBits);
        Take(parts, 5, terminal.Parity);
        return std::nullopt;
    }
    return QStringLiteral("'%1': expected port=, row= or terminal=").arg(line);
}

std::optional<QString> ValidateConfiguration(const FirstConfiguration& config) {
    if (auto e = CheckInteger(QStringLiteral("port"), config.TCP_IP_Port, 1, 65535)) return e;
    for (int r = 0; r < kChannelCount; ++r) {
        const ProvisionRow& row = config.rows[static_cast<std::size_t>(r)];
        const QString what = QStringLiteral("row %1 ").arg(r + 1);
        std::optional<QString> e;
        if (row.ChannelName.contains(QLatin1Char(';'))) e = what + QStringLiteral("name: no ';' allowed");
        if (!e) e = CheckChoice(what + QStringLiteral("terminal"), row.Terminal, TerminalChoices());
        if (!e) e = CheckChoice(what + QStringLiteral("regime"), row.Regime, RegimeChoices());
        if (!e) e = CheckInteger(what + QStringLiteral("address"), row.AddresBO, 0, 255);
        if (!e) e = CheckInteger(what + QStringLiteral("channel"), row.ChannelBONumber, 0, 255);
        if (!e) e = CheckInteger(what + QStringLiteral("timeout"), row.Timeout, 0, 86400);
        if (e) return e;
    }
    for (int t = 0; t < kTerminalCount; ++t) {
        const ProvisionTerminal& term = config.terminals[static_cast<std::size_t>(t)];
        const QString what = QStringLiteral("terminal %1 ").arg(t + 1);
        std::optional<QString> e;
        // A device path is accepted as well, for lines that have no COM name.
        if (!term.COMName.startsWith(QLatin1Char('/'))) e = CheckChoice(what + QStringLiteral("port"), term.COMName, ComNameChoices());
        if (!e) e = CheckChoice(what + QStringLiteral("speed"), term.BaudRate, BaudRateChoices());
        if (!e) e = CheckChoice(what + QStringLiteral("data bits"), term.DataBits, DataBitsChoices());
        if (!e) e = CheckChoice(what + QStringLiteral("stop bits"), term.StopBits, StopBitsChoices());
        if (!e) e = CheckChoice(what + QStringLiteral("parity"), term.Parity, ParityChoices());
        if (e) return e;
    }
    return std::nullopt;
}

bool HasConfiguration(const common::SettingsStore& store) {
    if (store.Contains(QString(), QStringLiteral("TCP_IP_Port"))) return true;
    for (int r = 1; r <= kChannelCount; ++r) {
        for (const QString& field : kRowFields) {
            if (store.Contains(ChannelKey(r), field)) return true;
        }
    }
    for (int t = 1; t <= kTerminalCount; ++t) {
        for (const QString& field : kTerminalFields) {
            if (store.Contains(TerminalKey(t), field)) return true;
        }
    }
    return false;
}

void WriteConfiguration(common::SettingsStore& store, const FirstConfiguration& config) {
    store.Write(QString(), QStringLiteral("TCP_IP_Port"), config.TCP_IP_Port);
    for (int r = 0; r < kChannelCount; ++r) {
        const ProvisionRow& row = config.rows[static_cast<std::size_t>(r)];
        const QString key = ChannelKey(r + 1);
        const QStringList values{row.ChannelName, row.Terminal, row.Regime, row.AddresBO, row.ChannelBONumber, row.Timeout};
        for (int i = 0; i < kRowFields.size(); ++i) store.Write(key, kRowFields[i], values[i]);
    }
    for (int t = 0; t < kTerminalCount; ++t) {
        const ProvisionTerminal& term = config.terminals[static_cast<std::size_t>(t)];
        const QString key = TerminalKey(t + 1);
        const QStringList values{term.COMName, term.BaudRate, term.DataBits, term.StopBits, term.Parity};
        for (int i = 0; i < kTerminalFields.size(); ++i) store.Write(key, kTerminalFields[i], values[i]);
    }
}

int RunProvision(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the polling server's first configuration."));
    const QCommandLineOption provision(QStringLiteral("provision"), QStringLiteral("Write a first configuration."));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Overwrite an existing configuration."));
    const QCommandLineOption configDir(QStringLiteral("config-dir"),
                                       QStringLiteral("Configuration folder (default: $QV8T_CONFIG_DIR, "
                                                      "$XDG_CONFIG_HOME/qv8t, ~/.config/qv8t)."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP_IP_Port (default 5000)."),
                                  QStringLiteral("N"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("Seed file: lines port=N, row=N;name;terminal;regime;address;"
                                                 "channel;timeout, terminal=T;COMName;speed;data;stop;parity."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption row(QStringLiteral("row"), QStringLiteral("One row, as in the seed file (repeatable)."),
                                 QStringLiteral("FIELDS"));
    const QCommandLineOption terminal(QStringLiteral("terminal"),
                                      QStringLiteral("One terminal, as in the seed file (repeatable)."),
                                      QStringLiteral("FIELDS"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOptions({provision, force, configDir, port, from, row, terminal, help});
    if (!parser.parse(args)) {
        err << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(help)) {
        out << parser.helpText() << Qt::endl;
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "unexpected argument: " << parser.positionalArguments().first() << Qt::endl;
        return 2;
    }

    FirstConfiguration config = FirstConfiguration::Defaults();
    if (parser.isSet(from)) {
        QFile file(parser.value(from));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 2;
        }
        QTextStream in(&file);
        int lineNumber = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNumber;
            if (auto e = ApplyProvisionLine(config, line)) {
                err << file.fileName() << ":" << lineNumber << ": " << *e << Qt::endl;
                return 2;
            }
        }
    }
    if (parser.isSet(port)) config.TCP_IP_Port = parser.value(port).trimmed();
    for (const QString& fields : parser.values(row)) {
        if (auto e = ApplyProvisionLine(config, QStringLiteral("row=") + fields)) {
            err << *e << Qt::endl;
            return 2;
        }
    }
    for (const QString& fields : parser.values(terminal)) {
        if (auto e = ApplyProvisionLine(config, QStringLiteral("terminal=") + fields)) {
            err << *e << Qt::endl;
            return 2;
        }
    }
    if (auto e = ValidateConfiguration(config)) {
        err << *e << Qt::endl;
        return 2;
    }

    common::SettingsStore store(QStringLiteral("QV8T_QUERRY"), parser.value(configDir));
    if (HasConfiguration(store) && !parser.isSet(force)) {
        err << "a configuration already exists in " << store.FilePath()
            << "; nothing written (use --force to replace it)" << Qt::endl;
        return 1;
    }
    WriteConfiguration(store, config);
    out << "configuration written to " << store.FilePath() << Qt::endl;
    return 0;
}

}  // namespace qv8t::pollsrv
