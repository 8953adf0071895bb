/*
 * Builds, checks and writes the display client's first configuration. RunProvision lays the
 * command-line options over Defaults() and reads the administrator's password as one line from
 * `in`. It then checks the result with ValidateConfiguration. Next, HasConfiguration looks for an
 * earlier configuration, which stops the run unless --force is given. Only after both checks pass
 * does WriteConfiguration write the settings values and then account 0, so a refused run writes
 * nothing.
 */
#include "provision.h"

#include <QCommandLineParser>
#include <QDir>
#include <QHostAddress>
#include <QTextStream>

#include "qv8t/common/commandline.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/settingsstore.h"
#include "schema.h"
#include "users.h"

namespace qv8t::meterview {

// An unset or empty XDG_DATA_HOME falls back to the home folder: with XDG_DATA_HOME=/data the
// result is /data/qv8t/meterview, and with it unset and home /home/u it is
// /home/u/.local/share/qv8t/meterview.
QString DefaultArchivePath() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : xdg;
    return base + QStringLiteral("/qv8t/meterview");
}

// The login and password stay empty, so a configuration built from these defaults alone fails
// validation at the admin check.
FirstConfiguration FirstConfiguration::Defaults() {
    FirstConfiguration config;
    config.serverAddress = schema::kDefaultServer;
    config.port = schema::kDefaultPort;
    config.archivePath = DefaultArchivePath();
    return config;
}

// The checks run in a fixed order (server, port, archive, login, password) and only the first
// failure is returned.
std::optional<QString> ValidateConfiguration(const FirstConfiguration& config) {
    // setAddress refuses host names such as "localhost", and the protocol test refuses IPv6. The
    // dot count refuses any text without exactly three dots, even when setAddress took it.
    QHostAddress address;
    // Dotted IPv4, as the client's address field takes it.
    if (!address.setAddress(config.serverAddress) || address.protocol() != QAbstractSocket::IPv4Protocol ||
        config.serverAddress.count(QLatin1Char('.')) != 3) {
        return QStringLiteral("server: '%1' is not a dotted IPv4 address").arg(config.serverAddress);
    }
    // Both ends are inclusive: 0 and 65536 fail. This range also keeps the later quint16 cast in
    // ServerLink::SetTarget from wrapping.
    if (config.port < 1 || config.port > 65535) return QStringLiteral("port: %1 is not in 1..65535").arg(config.port);
    // A path of spaces only is refused, but the stored value itself is not trimmed here.
    if (config.archivePath.trimmed().isEmpty()) return QStringLiteral("archive: the folder must not be empty");
    // Only emptiness is checked, so a login of spaces passes.
    if (config.adminLogin.isEmpty()) return QStringLiteral("admin: a login is needed");
    if (config.adminPassword.size() < kPasswordMin || config.adminPassword.size() > kPasswordMax) {
        // The password itself is never repeated.
        return QStringLiteral("password: %1 to %2 characters are needed, %3 given")
            .arg(kPasswordMin)
            .arg(kPasswordMax)
            .arg(config.adminPassword.size());
    }
    return std::nullopt;
}

namespace {

// Every value of the client's own key, as provisioning writes it.
common::SettingsBatch SettingsValues(const FirstConfiguration& config) {
    using namespace schema;
    common::SettingsBatch batch;
    // Report refresh, table view, clear time-out and the chart values come from schema defaults;
    // only the port, server and archive come from `config`.
    batch.Set(kRoot, kReportRefresh, QString::number(kDefaultReportRefresh));
    batch.Set(kRoot, kTcpIpPort, QString::number(config.port));
    batch.Set(kRoot, kTcpServerIp, config.serverAddress);
    batch.Set(kRoot, kTablesView, kTablesFull);
    batch.Set(kRoot, kArchivePath, config.archivePath);
    batch.Set(kRoot, kMainTableClearTimeOut, QString::number(kDefaultClearTimeOut));
    // One value per axis: k = 1 writes MaxYControlValue2 from kDefaultAxisMax[1], which is 2000.
    for (int k = 0; k < kAxisCount; ++k) {
        batch.Set(kChart, MaxYControlValue(k), common::FormatGeneral(kDefaultAxisMax[static_cast<std::size_t>(k)], 15));
    }
    batch.Set(kChart, kControlValue, QStringLiteral("0"));
    // Channels run 1..30 inclusive; n = 7 writes Visible under MEASURING_CHANNELS\CHANNEL07.
    for (int n = 1; n <= kChannelCount; ++n) batch.Set(ChannelKey(n), kVisible, QStringLiteral("true"));
    return batch;
}

}  // namespace

// Either store alone counts as an existing configuration. Settings written without account 0
// therefore still need --force to be replaced.
bool HasConfiguration(const common::SettingsStore& settings, const common::SettingsStore& users) {
    return settings.HasKey(schema::kRoot) || users.HasKey(schema::UserKey(kAdministratorId));
}

// The settings go first. If they fail, the user store is not touched; if the user write fails, the
// settings stay written and false is returned. The owner-only flag is set on the user store before
// its write.
bool WriteConfiguration(common::SettingsStore& settings, common::SettingsStore& users, const FirstConfiguration& config) {
    if (!settings.Write(SettingsValues(config))) return false;
    UserRecord admin;
    admin.LogIn = config.adminLogin;
    admin.Password = config.adminPassword;
    admin.SurName = QStringLiteral("Администратор");
    users.SetOwnerOnly(true);
    return users.Write(UserValues(kAdministratorId, admin));
}

int RunProvision(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the display client's first configuration and its administrator (account 0).\n"
                       "The administrator's password is read as one line from standard input."));
    const QCommandLineOption provision(QStringLiteral("provision"), QStringLiteral("Write a first configuration."));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Overwrite an existing configuration."));
    const QCommandLineOption configDir(QStringLiteral("config-dir"),
                                       QStringLiteral("Configuration folder (default: $QV8T_CONFIG_DIR, "
                                                      "$XDG_CONFIG_HOME/qv8t, ~/.config/qv8t)."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption archive(QStringLiteral("archive"),
                                     QStringLiteral("Archive and event log folder (default: %1).").arg(DefaultArchivePath()),
                                     QStringLiteral("DIR"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("pollsrv's IPv4 address (default 127.0.0.1)."),
                                    QStringLiteral("ADDRESS"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("pollsrv's TCP port (default 5000)."),
                                  QStringLiteral("N"));
    const QCommandLineOption admin(QStringLiteral("admin"), QStringLiteral("The administrator's login."),
                                   QStringLiteral("LOGIN"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOptions({provision, force, configDir, archive, server, port, admin, help});
    // A status from ParseOptions ends the run before anything is read from `in` or written.
    if (const auto status = common::ParseOptions(parser, args, help, out, err)) return *status;

    FirstConfiguration config = FirstConfiguration::Defaults();
    if (parser.isSet(server)) config.serverAddress = parser.value(server).trimmed();
    if (parser.isSet(port)) {
        // A non-number ends the run with status 2. A number out of range, such as "70000", parses
        // here and fails validation later, also with status 2.
        const auto n = common::TryStrToInt(parser.value(port).trimmed());
        if (!n) {
            err << "port: '" << parser.value(port) << "' is not a whole number" << Qt::endl;
            return 2;
        }
        config.port = *n;
    }
    if (parser.isSet(archive)) {
        const QString folder = parser.value(archive).trimmed();
        // A folder that is empty after trimming stays empty, so validation reports it. Any other
        // folder is made absolute and cleaned: "a/../b" run from /home/u becomes /home/u/b.
        config.archivePath = folder.isEmpty() ? folder : QDir::cleanPath(QDir(folder).absolutePath());
    }
    // Without --admin the login is empty and validation refuses it.
    config.adminLogin = parser.value(admin);
    // The password is read only after the options parsed. Empty input gives an empty password,
    // which fails the length check.
    config.adminPassword = in.readLine();
    if (auto e = ValidateConfiguration(config)) {
        err << *e << Qt::endl;
        return 2;
    }

    // Both stores get the same --config-dir value, an empty string when the option is absent.
    common::SettingsStore settings(schema::kRootKey, parser.value(configDir));
    common::SettingsStore users(schema::kUsersRootKey, parser.value(configDir));
    // Exit 1 leaves both stores as they were.
    if (HasConfiguration(settings, users) && !parser.isSet(force)) {
        err << "a configuration already exists in " << settings.FilePath() << " or " << users.FilePath()
            << "; nothing written (use --force to replace it)" << Qt::endl;
        return 1;
    }
    if (!WriteConfiguration(settings, users, config)) {
        err << "cannot write the configuration to " << settings.FilePath() << " and " << users.FilePath() << Qt::endl;
        return 3;
    }
    out << "configuration written to " << settings.FilePath() << "; administrator '" << config.adminLogin << "' in "
        << users.FilePath() << Qt::endl;
    return 0;
}

}  // namespace qv8t::meterview
