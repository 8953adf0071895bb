/*
 * Runs three whole-image operations through one BlockTransfer and one shared image buffer. Read
 * asks for block 0 and, on each accepted answer, copies its bytes into the buffer and asks for the
 * next; once the last block is done, it saves the buffer to the answering unit's file. Write loads
 * the file into the buffer first and then sends block after block from it. Signature sends a
 * single request and compares the answer with the CRC-16/ARC of the file. Answers reach the
 * handlers registered in the constructor, where Expected drops those that do not match the awaited
 * block.
 */
#include "settingstransfer.h"

#include <algorithm>

#include "commandengine.h"
#include "progress.h"
#include "qv8t/common/prompt.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "settingsfile.h"

namespace qv8t::unitcfg {

namespace p = protocol;

namespace {
const QString kCannotReadFile = QStringLiteral("Не удается прочитать файл с настройками.");
}

SettingsTransfer::SettingsTransfer(CommandEngine& engine, SettingsFile& file, Progress& progress,
                                   std::function<int()> answerWait, QObject* parent)
    : QObject(parent), engine_(engine), file_(file), transfer_(engine, progress, std::move(answerWait)) {
    // The actions are registered once, for the object's whole life; deciding whether an answer
    // belongs to the running operation is left to Expected and Answered.
    engine_.SetAction(p::kCodeReadImageBlock, [this](p::ByteView m) { ImageBlockRead(m); });
    engine_.SetAction(p::kCodeWriteImageBlock, [this](p::ByteView m) { ImageBlockWritten(m); });
    engine_.SetAction(p::kCodeImageSignature, [this](p::ByteView m) { ImageSignature(m); });
    // However the transfer ends (a partly read image is not saved), the busy cursor goes.
    connect(&transfer_, &BlockTransfer::ended, this, [this] { SetBusy(false); });
}

// The substitution applies only while the awaited block is the last one. At any other point, an
// answer naming kImageBlockCount is passed on unchanged.
bool SettingsTransfer::Expected(std::uint8_t code, std::size_t blockNumber) {
    // The answer to the last block may name 98 instead of 97.
    const std::size_t last = static_cast<std::size_t>(transfer_.Done()) == p::kLastImageBlock && blockNumber == p::kImageBlockCount
                                 ? p::kLastImageBlock
                                 : blockNumber;
    return transfer_.Answered(code, last);
}

void SettingsTransfer::SetBusy(bool busy) {
    // The signal goes out only on a real change, so the ended connection and ImageSignature can
    // both switch it off without a second emit.
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

void SettingsTransfer::Start(Mode mode, const QString& caption, const QString& interrupted) {
    mode_ = mode;
    // The last field is on only when there is a caption, so the signature check, started with an
    // empty one, runs without progress.
    transfer_.Start({caption, static_cast<int>(p::kImageBlockCount), static_cast<int>(p::kLastImageBlock), interrupted,
                     !caption.isEmpty()});
    SetBusy(true);
}

// ---- Read all -------------------------------------------------------------------------------

void SettingsTransfer::mmReadAllSettingsClick() {
    if (!engine_.Prompt().Question(QStringLiteral("Прочитать все настройки ЖТР?"))) return;
    Start(Mode::Read, QStringLiteral("Чтение настроек ЖТР"), QStringLiteral("Чтение настроек прервано"));
    transfer_.SendToUnit(p::kCodeReadImageBlock, 0, [](std::uint8_t a) { return p::BuildReadImageBlockRequest(a, 0); });
}

void SettingsTransfer::ImageBlockRead(p::ByteView message) {
    const auto answer = p::ParseImageBlockAnswer(message);
    if (!answer || !Expected(p::kCodeReadImageBlock, answer->blockNumber)) return;
    // The answer to the last request may name 98: its bytes are the last block's.
    const auto n = static_cast<std::size_t>(transfer_.Done());
    // Done() still counts the blocks finished before this one, which gives the offset: the first
    // answer lands at the buffer's start, the fourth at 3 × kImageBlockSize.
    std::copy(answer->bytes.begin(), answer->bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(n * p::kImageBlockSize));
    if (transfer_.BlockDone()) {
        // The file is named after the unit that answered, whatever the unit address is set to.
        if (file_.WriteBlock(message[0], 0, image_)) {
            engine_.Prompt().InformationOnce(QStringLiteral("Настройки считаны и сохранены в файл."));
        }
        return;
    }
    // BlockDone has just raised Done() by one, so it now equals the number of the block to ask for
    // next.
    const auto next = static_cast<std::uint8_t>(transfer_.Done());
    transfer_.SendToUnit(p::kCodeReadImageBlock, next, [next](std::uint8_t a) { return p::BuildReadImageBlockRequest(a, next); });
}

// ---- Write all ------------------------------------------------------------------------------

void SettingsTransfer::mmWriteAllSettingsClick() {
    if (!engine_.Prompt().Question(QStringLiteral("Записать все настройки в ЖТР?"))) return;
    const auto address = engine_.UnitAddress();
    // Without a unit address nothing is started.
    if (!address) return;
    p::Bytes bytes;
    // Without the file there is nothing to write: say so, and show no progress that cannot end.
    if (!file_.ReadBlock(*address, 0, p::kImageSize, bytes, false)) {
        engine_.Prompt().Error(kCannotReadFile);
        return;
    }
    // A successful ReadBlock returned exactly kImageSize bytes.
    std::copy(bytes.begin(), bytes.end(), image_.begin());
    Start(Mode::Write, QStringLiteral("Запись всех настроек в ЖТР"), QStringLiteral("Запись настроек прервана"));
    // The first block is built with the address the file was read for; later blocks go through
    // SendToUnit's builder.
    transfer_.Send(p::kCodeWriteImageBlock, 0, p::BuildWriteImageBlockRequest(*address, 0, image_));
}

void SettingsTransfer::ImageBlockWritten(p::ByteView message) {
    const auto n = p::ParseImageBlockWrittenAnswer(message);
    if (!n || !Expected(p::kCodeWriteImageBlock, *n)) return;
    if (transfer_.BlockDone()) {
        engine_.Prompt().InformationOnce(QStringLiteral("Все настройки записаны в ЖТР."));
        return;
    }
    const auto next = static_cast<std::uint8_t>(transfer_.Done());
    transfer_.SendToUnit(p::kCodeWriteImageBlock, next,
                         [this, next](std::uint8_t a) { return p::BuildWriteImageBlockRequest(a, next, image_); });
}

// ---- Signature of all settings --------------------------------------------------------------

void SettingsTransfer::mmSignaturesAllSettingsClick() {
    // One request, watched like a transfer of one block that names none; no progress is shown.
    Start(Mode::Signature, QString(), QString());
    transfer_.SendToUnit(p::kCodeImageSignature, 0, [](std::uint8_t a) { return p::BuildImageSignatureRequest(a); });
}

void SettingsTransfer::ImageSignature(p::ByteView message) {
    const auto answer = p::ParseSignatureAnswer(message, p::kCodeImageSignature);
    if (!answer) return;
    // BlockDone is called only when Answered accepts the answer, but the comparison below runs
    // either way.
    if (transfer_.Answered(p::kCodeImageSignature)) transfer_.BlockDone();
    SetBusy(false);
    p::Bytes bytes;
    // The file of the unit that answered, not of the configured address, is the one compared.
    if (!file_.ReadBlock(message[0], 0, p::kImageSize, bytes, false)) {
        engine_.Prompt().ErrorOnce(kCannotReadFile);
        return;
    }
    // The expected CRC is set before the report, so the unit's answer is checked against the file
    // as it is now.
    engine_.ExpectSignature(p::kCodeImageSignature, p::Crc16Arc(bytes));
    engine_.ReportSignature(p::kCodeImageSignature, *answer);
}

// ---- The unit stopped answering -------------------------------------------------------------

void SettingsTransfer::TimerTransferWatchTimer() { transfer_.WatchTick(); }

}  // namespace qv8t::unitcfg
