// One line on a pseudo-terminal: the master side carries the units' end, the slave side is
// linked as PORTDIR/COMn for the programs. Writes what the line queues at the line's speed.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "simline.h"

namespace qv8t::unitsim {

class PtyLine : public QObject {
    Q_OBJECT
public:
    PtyLine(SimLine& line, bool paced, std::function<SimTime()> now, QObject* parent = nullptr);
    ~PtyLine() override;

    // Creates the pseudo-terminal and the link (a stale link of the same name is replaced).
    bool Open(const QString& portDir, QString& error);
    // Removes the link if it still points at this line's terminal.
    void RemoveLink();
    QString SlavePath() const { return slavePath_; }
    QString LinkPath() const { return linkPath_; }

    // Writes whatever is due now and schedules the rest.
    void Pump();

    std::function<void(const QString&)> log;

private:
    void OnReadable();
    void OnSlaveClosed();
    bool OthersHoldSlave() const;
    void ScheduleAt(double ms);

    SimLine& line_;
    bool paced_;
    std::function<SimTime()> now_;
    int master_ = -1;
    // Held open so the master side never sees a hang-up while no program has the port open.
    int slave_ = -1;
    QString slavePath_, linkPath_;
    QSocketNotifier* notifier_ = nullptr;
    // Close events on the slave: a program that ended without closing its port leaves the
    // terminal exclusive, and nobody could open it again while we hold it.
    int inotify_ = -1;
    QSocketNotifier* closeNotifier_ = nullptr;
    QTimer writeTimer_;

    std::optional<Transmission> current_;
    std::size_t piece_ = 0, offset_ = 0;
    double nextWriteMs_ = 0;  // the line is busy (or pausing) until then
};

}  // namespace qv8t::unitsim
