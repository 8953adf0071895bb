// What the server's window shows of its lines and channels, told to the log instead: every change
// of a terminal's "Статус" (opened, port busy) and of a channel's "Статус" (a unit silent, back,
// in another state). Used where no one looks at the window: the service.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "querryschema.h"

namespace qv8t::pollsrv {

class PollServer;

class StatusLog : public QObject {
    Q_OBJECT
public:
    explicit StatusLog(PollServer& core, QObject* parent = nullptr);

private:
    void QueryRowChanged(int row);
    void TerminalChanged(int terminal);

    PollServer& core_;
    // The last text logged per cell: a cell written again with the same text logs nothing.
    std::array<QString, kChannelCount> channelStatus_;
    std::array<QString, kTerminalCount> terminalStatus_;
};

}  // namespace qv8t::pollsrv
