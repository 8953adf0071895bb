/*
 * Builds the server's first configuration and writes it to the store. RunProvision starts from
 * QuerrySettings::Defaults() and applies, in order, each line of the --from seed file, then
 * --port, then every --row and every --terminal value, so a later source overrides an earlier one
 * field by field. The finished settings are checked once by ValidateConfiguration. Only after that
 * does it look for an existing configuration and write every value in one batch through
 * WriteConfiguration. Any refusal before that write returns without writing.
 */
#include "provision.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "qv8t/common/commandline.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/settingsstore.h"

namespace qv8t::pollsrv {

namespace {

// Field i of `parts` (after the index) replaces `value` when given and not empty.
void Take(const QStringList& parts, int i, QString& value) {
    // A field of only spaces counts as empty, so "3;;Терминал2" keeps row 3's name and sets only
    // its terminal; a line with fewer fields leaves the fields after its last one unchanged.
    if (i < parts.size() && !parts[i].trimmed().isEmpty()) value = parts[i].trimmed();
}

// "N;field;..." of a row= or terminal= line (`kind`) into records[N - 1].
template <class Record, std::size_t Count, std::size_t FieldCount>
std::optional<QString> ApplyFields(const QString& line, const QStringList& parts, QLatin1String kind,
                                   std::array<Record, Count>& records, const std::array<Field<Record>, FieldCount>& fields) {
    // parts always has at least one element, because QString::split never returns an empty list.
    // For rows Count is 30, so "0;…" and "31;…" are refused, and "5;…" fills records[4].
    const auto n = common::TryStrToInt(parts[0]);
    if (!n || *n < 1 || *n > static_cast<int>(Count)) {
        return QStringLiteral("'%1': the %2 number must be 1..%3").arg(line, kind, QString::number(Count));
    }
    // The limit counts the index as well: a row line may have at most 7 parts, so "1;a;b;c;d;e;f;"
    // (a trailing ';' gives an empty eighth part) is refused.
    if (parts.size() > static_cast<qsizetype>(FieldCount + 1)) {
        return QStringLiteral("'%1': a %2 has at most %3 fields").arg(line, kind, QString::number(FieldCount + 1));
    }
    Record& record = records[static_cast<std::size_t>(*n - 1)];
    // Field i + 1 of the line goes to the member that fields[i] points at, so the order of
    // kRowFields or kTerminalFields fixes the order of the fields in a line.
    for (std::size_t i = 0; i < FieldCount; ++i) Take(parts, static_cast<int>(i + 1), record.*fields[i].value);
    return std::nullopt;
}

std::optional<QString> CheckInteger(const QString& what, const QString& text, int low, int high) {
    const auto value = common::TryStrToInt(text);
    // Both limits are inclusive; text that TryStrToInt cannot convert fails here too. Example:
    // "300" for an address in 0..255 gives "row 3 address: '300' is not a whole number in 0..255".
    if (!value || *value < low || *value > high) {
        return QStringLiteral("%1: '%2' is not a whole number in %3..%4").arg(what, text).arg(low).arg(high);
    }
    return std::nullopt;
}

std::optional<QString> CheckChoice(const QString& what, const QString& text, const QStringList& choices) {
    // QStringList::contains compares exactly and case-sensitively, so "com1" or " 9600" does not
    // match an entry of the list.
    if (choices.contains(text)) return std::nullopt;
    return QStringLiteral("%1: '%2' is not one of %3").arg(what, text, choices.join(QStringLiteral(", ")));
}

}  // namespace

// The line is split at its first '=', so "row=1;a=b" keeps "a=b" as the name. Only the text before
// '=' is trimmed; the fields are trimmed one by one in Take.
std::optional<QString> ApplyProvisionLine(QuerrySettings& config, const QString& rawLine) {
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return QStringLiteral("'%1': expected port=, row= or terminal=").arg(line);
    const QString kind = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1);

    if (kind == QLatin1String("port")) {
        // The port text is stored trimmed but not checked here; ValidateConfiguration checks it
        // later.
        config.TCP_IP_Port = value.trimmed();
        return std::nullopt;
    }
    const QStringList parts = value.split(QLatin1Char(';'));
    if (kind == QLatin1String("row")) return ApplyFields(line, parts, QLatin1String("row"), config.rows, kRowFields);
    if (kind == QLatin1String("terminal")) {
        return ApplyFields(line, parts, QLatin1String("terminal"), config.terminals, kTerminalFields);
    }
    // Any other word before '=' is refused, including one that differs only in case, such as
    // "Port".
    return QStringLiteral("'%1': expected port=, row= or terminal=").arg(line);
}

// Stops at the first fault, in this order: the port, then rows 1..30, then terminals 1..10, and
// within each record its fields in the order checked below; only that first fault's text is
// returned.
std::optional<QString> ValidateConfiguration(const QuerrySettings& config) {
    if (auto e = CheckInteger(QStringLiteral("port"), config.TCP_IP_Port, 1, 65535)) return e;
    for (int r = 0; r < kChannelCount; ++r) {
        const QueryRowSettings& row = config.rows[static_cast<std::size_t>(r)];
        const QString what = QStringLiteral("row %1 ").arg(r + 1);
        std::optional<QString> e;
        // A name containing ';' is refused here, because ApplyProvisionLine splits fields at ';'.
        if (row.ChannelName.contains(QLatin1Char(';'))) e = what + QStringLiteral("name: no ';' allowed");
        if (!e) e = CheckChoice(what + QStringLiteral("terminal"), row.Terminal, TerminalChoices());
        if (!e) e = CheckChoice(what + QStringLiteral("regime"), row.Regime, RegimeChoices());
        if (!e) e = CheckInteger(what + QStringLiteral("address"), row.AddresBO, 0, 255);
        if (!e) e = CheckInteger(what + QStringLiteral("channel"), row.ChannelBONumber, 0, 255);
        if (!e) e = CheckInteger(what + QStringLiteral("timeout"), row.Timeout, 0, 86400);
        if (e) return e;
    }
    for (int t = 0; t < kTerminalCount; ++t) {
        const TerminalSettings& term = config.terminals[static_cast<std::size_t>(t)];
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

// Turns the whole key into stored values (port, every row, every terminal) and writes them
// together in one batch.
bool WriteConfiguration(common::SettingsStore& store, const QuerrySettings& config) {
    return WriteValues(store, StoredValues(config));
}

namespace {

// Why a store's file cannot be written: the nearest folder on its path that exists is no folder,
// or may not be written to.
QString WhyNotWritable(const QString& filePath) {
    // Starts at the folder that would hold the file and climbs to its parents until one exists or
    // the root is reached. Example: for ~/.config/qv8t/file when qv8t is missing, ~/.config is the
    // folder that gets checked.
    QFileInfo folder(QFileInfo(filePath).absolutePath());
    while (!folder.exists() && !folder.isRoot()) folder.setFile(folder.absolutePath());
    if (!folder.isDir()) return folder.filePath() + QStringLiteral(" is not a folder");
    if (!folder.isWritable()) return folder.filePath() + QStringLiteral(" is not writable");
    // The nearest existing folder is a writable folder, so there is no more specific reason to
    // give.
    return QStringLiteral("the file system refused it");
}

}  // namespace

// Exit status comes from the first step that stops: a status from common::ParseOptions, 2 for an
// unreadable seed file or a bad line or value, 1 when a configuration exists without --force, 3
// when the write fails, otherwise 0.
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
    if (const auto status = common::ParseOptions(parser, args, help, out, err)) return *status;

    // Starts from the defaults, so every field that no seed line or option sets keeps its default
    // value.
    QuerrySettings config = QuerrySettings::Defaults();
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
            // The first bad line ends the run, reported as file:line (counting from 1) with the
            // error text; lines before it have changed only the in-memory config.
            if (auto e = ApplyProvisionLine(config, line)) {
                err << file.fileName() << ":" << lineNumber << ": " << *e << Qt::endl;
                return 2;
            }
        }
    }
    // --port overrides any port= line of the seed file.
    if (parser.isSet(port)) config.TCP_IP_Port = parser.value(port).trimmed();
    for (const QString& fields : parser.values(row)) {
        // Each value is parsed as a seed line with the "row=" prefix added; two --row values with
        // the same index both apply, so the later one's non-empty fields win.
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
    // Checked only after every source has been applied, so a seed value that a later option
    // replaces is never checked.
    if (auto e = ValidateConfiguration(config)) {
        err << *e << Qt::endl;
        return 2;
    }

    // When --config-dir is not given, parser.value returns an empty string and that is what the
    // store receives.
    common::SettingsStore store(kRootKey, parser.value(configDir));
    // HasConfiguration is true as soon as any single value of the key exists, so even one stray
    // value blocks provisioning without --force.
    if (HasConfiguration(store) && !parser.isSet(force)) {
        err << "a configuration already exists in " << store.FilePath()
            << "; nothing written (use --force to replace it)" << Qt::endl;
        return 1;
    }
    if (!WriteConfiguration(store, config)) {
        err << "cannot write the configuration to " << store.FilePath() << ": " << WhyNotWritable(store.FilePath())
            << Qt::endl;
        return 3;
    }
    out << "configuration written to " << store.FilePath() << Qt::endl;
    return 0;
}

}  // namespace qv8t::pollsrv
