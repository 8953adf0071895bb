// The signals a service is driven by, turned into Qt signals on the event loop: the handler only
// writes the signal's number into a socket pair, and a QSocketNotifier reads it on the GUI
// thread, where anything may be done.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace qv8t::pollsrv {

class ServiceSignals : public QObject {
    Q_OBJECT
public:
    // Takes over SIGTERM, SIGINT and SIGHUP for this process (one instance at a time).
    explicit ServiceSignals(QObject* parent = nullptr);
    ~ServiceSignals() override;

signals:
    void stopRequested(int signalNumber);  // SIGTERM, SIGINT
    void reloadRequested();                // SIGHUP

private:
    void Deliver();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qv8t::pollsrv
