// One transfer of many blocks with the unit, as one object: the request for a block goes out, the
// answer of the expected code naming that block moves the transfer on, and the owner sends the
// next. It ends when the last block is in, when the unit has been silent for the answer wait, or
// at once when a request cannot be built or written; the last two say so in a message. The
// progress window follows the blocks done. The whole-unit settings and the calibration tables
// both run their transfers through it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "qv8t/protocol/frame.h"

namespace qv8t::unitcfg {

class CommandEngine;
class Progress;

class BlockTransfer : public QObject {
    Q_OBJECT
public:
    enum class End { Done, Silent, NotSent };

    struct Plan {
        QString caption;      // the progress window's caption
        int blocks = 1;       // blocks in the whole transfer
        int progressMaximum;  // the progress runs 0..this as the blocks come in
        // What the messages call the transfer ("Чтение настроек прервано"); empty: the messages
        // name no transfer and count no blocks.
        QString interrupted;
        bool showProgress = true;
    };

    // `answerWait` gives the seconds without an answer after which a transfer is given up.
    BlockTransfer(CommandEngine& engine, Progress& progress, std::function<int()> answerWait, QObject* parent = nullptr);

    // Set up before the first request goes out: its answer may be handled before the send returns.
    void Start(const Plan& plan);
    bool Running() const { return running_; }
    // Blocks answered so far.
    int Done() const { return done_; }

    // Writes `request` for `block`, whose answer has `answerCode`. A request that could not be
    // built (none) or written ends the transfer with a message.
    bool Send(std::uint8_t answerCode, std::size_t block, const std::optional<protocol::Bytes>& request);
    // The same for the address the configurator holds; an address that is no number has already
    // said so, and ends the transfer without another message.
    bool SendToUnit(std::uint8_t answerCode, std::size_t block,
                    const std::function<std::optional<protocol::Bytes>(std::uint8_t address)>& build);

    // An answer of `code` naming `block` (none: an answer that names no block): true when it is
    // the one asked for, and the silence counts from naught again. An answer for another block
    // (a late answer, another unit's) is logged and changes nothing.
    bool Answered(std::uint8_t code, std::optional<std::size_t> block = std::nullopt);
    // The block asked for is in: counted, and the progress moves. True when it was the last: the
    // transfer has ended (Done).
    bool BlockDone();

    // Once a second: a unit silent for the answer wait ends the transfer with a message.
    void WatchTick();

signals:
    void ended(BlockTransfer::End how);

private:
    void Finish(End how, const QString& message = QString());
    QString Interrupted(const QString& opening) const;

    CommandEngine& engine_;
    Progress& progress_;
    std::function<int()> answerWait_;
    Plan plan_{};
    bool running_ = false;
    int done_ = 0;
    int silentSeconds_ = 0;
    std::uint8_t answerCode_ = 0;
    std::size_t asked_ = 0;
};

}  // namespace qv8t::unitcfg
