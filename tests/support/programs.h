// The real programs as child processes of a test: unitsim playing the units on the
// pseudo-terminals of a port folder, and pollsrv. Each is stopped when its object goes.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qv8t::test {

class UnitsimProcess {
public:
    UnitsimProcess() = default;
    ~UnitsimProcess();
    UnitsimProcess(const UnitsimProcess&) = delete;
    UnitsimProcess& operator=(const UnitsimProcess&) = delete;

    // unitsim --port-dir `portDir` `args`; true once it has printed its ready line (every COM
    // link exists then), false when it does not start, ends first, or is not ready in 10 s.
    bool Start(const QString& portDir, const QStringList& args);

    // All it has written to standard error so far (with --verbose, its frame log).
    const QByteArray& Log();
    // One command on its standard input ("fault COM1/101 silence").
    void Command(const QByteArray& line);

private:
    QProcess process_;
    QByteArray out_;
    QByteArray log_;
};

class PollsrvProcess {
public:
    // Window: headless (offscreen), and errors go to standard error instead of modal message
    // boxes. Service: `pollsrv --service` with no display of any kind in its environment.
    enum class Mode { Window, Service };
    explicit PollsrvProcess(Mode mode = Mode::Window);
    ~PollsrvProcess();
    PollsrvProcess(const PollsrvProcess&) = delete;
    PollsrvProcess& operator=(const PollsrvProcess&) = delete;

    // pollsrv --provision with rows "N;name;terminal;regime;address;channel;timeout" and
    // terminals "T;COMn"; empty on success, else what it said.
    static QString Provision(const QString& configDir, quint16 port, const QStringList& rows,
                             const QStringList& terminals);

    // Starts it on the configuration in `configDir`, with its COM links in `portDir` when given.
    void Start(const QString& configDir, const QString& portDir = {});
    // Provisions it in `configDir` and starts it on a TCP port nobody holds. A port found free can
    // be taken by someone else before pollsrv binds it; pollsrv then ends at start-up, and it is
    // provisioned and started again on another port. Returns the port it listens on; 0 when it
    // never got one (its standard error says why).
    quint16 ProvisionAndStart(const QString& configDir, const QString& portDir, const QStringList& rows,
                              const QStringList& terminals);
    // Starts it able to hold no more than `limit` descriptors (soft and hard limit; Unix).
    void SetDescriptorLimit(int limit) { descriptorLimit_ = limit; }
    QProcess& Process() { return process_; }
    // All it has written to standard error so far.
    const QByteArray& Log();

private:
    QProcessEnvironment env_;
    QStringList args_;
    QProcess process_;
    QByteArray log_;
    int descriptorLimit_ = 0;
};

}  // namespace qv8t::test
