/*
 * Tracks one exchange of many blocks. Start resets the counters and opens the progress window.
 * Send and SendToUnit record the awaited answer code and block before writing, Answered matches
 * incoming answers against them and resets the silence count, BlockDone counts blocks and moves
 * the progress, and WatchTick gives up after the answer wait. Every end goes through Finish, and
 * each public method does nothing once running_ is cleared.
 */
#include "blocktransfer.h"

#include <algorithm>

#include "commandengine.h"
#include "progress.h"
#include "qv8t/common/logging.h"

namespace qv8t::unitcfg {

namespace p = protocol;

BlockTransfer::BlockTransfer(CommandEngine& engine, Progress& progress, std::function<int()> answerWait, QObject* parent)
    : QObject(parent), engine_(engine), progress_(progress), answerWait_(std::move(answerWait)) {}

void BlockTransfer::Start(const Plan& plan) {
    plan_ = plan;
    running_ = true;
    done_ = 0;
    silentSeconds_ = 0;
    answerCode_ = 0;
    asked_ = 0;
    if (plan_.showProgress) progress_.Show(plan_.caption, plan_.progressMaximum);
}

// The code and block are stored before the write, because the answer may be handled while the
// write is still running. A missing request counts as not sent.
bool BlockTransfer::Send(std::uint8_t answerCode, std::size_t block, const std::optional<p::Bytes>& request) {
    if (!running_) return false;
    answerCode_ = answerCode;
    asked_ = block;
    if (request && engine_.Write(*request)) return true;
    qCWarning(common::lcSerial) << "block transfer: the request for block" << block << "was not sent";
    Finish(End::NotSent, Interrupted(QStringLiteral("Запрос в ЖТР не отправлен.")));
    return false;
}

bool BlockTransfer::SendToUnit(std::uint8_t answerCode, std::size_t block,
                               const std::function<std::optional<p::Bytes>(std::uint8_t)>& build) {
    if (!running_) return false;
    const auto address = engine_.UnitAddress();
    if (!address) {
        Finish(End::NotSent);
        return false;
    }
    return Send(answerCode, block, build(*address));
}

bool BlockTransfer::Answered(std::uint8_t code, std::optional<std::size_t> block) {
    if (!running_ || code != answerCode_) return false;  // nobody asked for it
    if (block && *block != asked_) {
        qCInfo(common::lcSerial) << "block transfer: answer for block" << *block << "ignored, block" << asked_ << "was asked for";
        return false;
    }
    silentSeconds_ = 0;
    return true;
}

bool BlockTransfer::BlockDone() {
    if (!running_) return false;
    ++done_;
    // The bar covers its own range in proportion to the blocks done.
    if (plan_.showProgress) progress_.SetPosition(done_ * plan_.progressMaximum / std::max(1, plan_.blocks));
    if (done_ < plan_.blocks) return false;
    Finish(End::Done);
    return true;
}

void BlockTransfer::WatchTick() {
    if (!running_) return;
    // Whole seconds of silence are counted: the tick after an answer may come at once.
    if (silentSeconds_++ < std::max(1, answerWait_())) return;
    Finish(End::Silent, Interrupted(QStringLiteral("ЖТР не отвечает.")));
}

QString BlockTransfer::Interrupted(const QString& opening) const {
    if (plan_.interrupted.isEmpty()) return opening;
    // For example "ЖТР не отвечает. Чтение настроек прервано: передано блоков 2 из 5."
    return QStringLiteral("%1 %2: передано блоков %3 из %4.").arg(opening, plan_.interrupted).arg(done_).arg(plan_.blocks);
}

// running_ is cleared before ended is emitted, so its handlers see the transfer as over; the
// message box comes last.
void BlockTransfer::Finish(End how, const QString& message) {
    running_ = false;
    if (plan_.showProgress) progress_.Close();
    emit ended(how);
    if (!message.isEmpty()) engine_.Prompt().Error(message);
}

}  // namespace qv8t::unitcfg
