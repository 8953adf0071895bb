/*
 * Logs changes to the status cells of the poll server's query list and terminal-settings grid. It
 * listens to dataChanged on both models and narrows each range to the status column or row. A
 * cell's text is logged only when it differs from the last text kept for that cell. A "-" (not in
 * use) is logged only when it follows a real state.
 */
#include "statuslog.h"

#include "pollserver.h"
#include "qv8t/common/logging.h"

namespace qv8t::pollsrv {

using common::lcSerial;

namespace {
const QString kNotInUse = QStringLiteral("-");
}  // namespace

StatusLog::StatusLog(PollServer& core, QObject* parent) : QObject(parent), core_(core) {
    connect(core.QueryList(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // A range that does not touch the status column changes nothing worth logging.
                if (from.column() > kColStatus || to.column() < kColStatus) return;
                for (int r = from.row(); r <= to.row(); ++r) QueryRowChanged(r);
            });
    connect(core.RSSettings(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                if (from.row() > kRowStatus || to.row() < kRowStatus) return;
                // Column 0 holds no terminal, and terminal t sits in column t+1. So if columns
                // 0..2 change, terminals 0 and 1 are checked.
                for (int c = std::max(from.column(), 1); c <= to.column(); ++c) TerminalChanged(c - 1);
            });
}

void StatusLog::QueryRowChanged(int row) {
    if (row < 0 || row >= kChannelCount) return;
    const QString text = core_.QueryList()->Text(row, kColStatus);
    QString& logged = channelStatus_[static_cast<std::size_t>(row)];
    if (text == logged) return;
    // "-": a row not in use; said only when it was in use before.
    const bool wasInUse = !logged.isEmpty() && logged != kNotInUse;
    logged = text;
    // For example, a row first written "-" stores that text but logs nothing, while a row that
    // showed a state and then goes to "-" logs the "-". An empty text is stored but never logged.
    if (text.isEmpty() || (text == kNotInUse && !wasInUse)) return;
    const QueryChannel& channel = core_.Channel(row);
    qCInfo(lcSerial).noquote() << "channel" << row + 1 << "(" + channel.ChannelName + "," << channel.Terminal + ","
                               << "unit" << channel.AddresBO << "channel" << QString::number(channel.ChannelBONumber) + "):"
                               << text;
}

void StatusLog::TerminalChanged(int terminal) {
    if (terminal < 0 || terminal >= kTerminalCount) return;
    const QString text = core_.RSSettings()->Text(kRowStatus, terminal + 1);
    QString& logged = terminalStatus_[static_cast<std::size_t>(terminal)];
    if (text == logged) return;
    const bool wasInUse = !logged.isEmpty() && logged != kNotInUse;
    logged = text;
    if (text == kNotInUse && !wasInUse) return;
    const QString port = core_.SerialTerminals().Terminal(terminal).settings.COMName;
    qCInfo(lcSerial).noquote() << "terminal" << terminal + 1 << "(" + port + "):" << text;
}

}  // namespace qv8t::pollsrv
