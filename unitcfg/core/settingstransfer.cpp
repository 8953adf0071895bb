#include "settingstransfer.h"

#include <algorithm>

#include "commandengine.h"
#include "qv8t/common/logging.h"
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
    : QObject(parent), engine_(engine), file_(file), progress_(progress), answerWait_(std::move(answerWait)) {
    engine_.SetAction(p::kCodeReadImageBlock, [this](p::ByteView m) { ImageBlockRead(m); });
    engine_.SetAction(p::kCodeWriteImageBlock, [this](p::ByteView m) { ImageBlockWritten(m); });
    engine_.SetAction(p::kCodeImageSignature, [this](p::ByteView m) { ImageSignature(m); });
}

bool SettingsTransfer::Expected(std::size_t blockNumber) const {
    // Only the answer for the block asked for moves the transfer on: one naming another block
    // (a late answer, another unit's) would end it early with stale bytes taken for the unit's.
    // The answer to the last block may name 98 instead of 97.
    const auto asked = static_cast<std::size_t>(blocksDone_);
    if (blockNumber == asked || (asked == p::kLastImageBlock && blockNumber == p::kImageBlockCount)) return true;
    qCInfo(common::lcSerial) << "settings transfer: answer for block" << blockNumber << "ignored, block" << asked << "was asked for";
    return false;
}

void SettingsTransfer::SetBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

// Set up before the first request goes out: its answer may be handled before the send returns.
void SettingsTransfer::Start(Mode mode, const QString& caption) {
    mode_ = mode;
    blocksDone_ = 0;
    silentSeconds_ = 0;
    progress_.Show(caption, p::kLastImageBlock);
    SetBusy(true);
}

void SettingsTransfer::Stop() {
    mode_ = Mode::None;
    progress_.Close();
    SetBusy(false);
}

// ---- Read all -------------------------------------------------------------------------------

void SettingsTransfer::mmReadAllSettingsClick() {
    if (!engine_.Prompt().Question(QStringLiteral("Прочитать все настройки ЖТР?"))) return;
    Start(Mode::Read, QStringLiteral("Чтение настроек ЖТР"));
    if (!engine_.SendRequest([](std::uint8_t a) { return p::BuildReadImageBlockRequest(a, 0); })) Stop();
}

void SettingsTransfer::ImageBlockRead(p::ByteView message) {
    if (mode_ != Mode::Read) return;  // nobody asked for it
    const auto answer = p::ParseImageBlockAnswer(message);
    if (!answer || !Expected(answer->blockNumber)) return;
    silentSeconds_ = 0;
    // The answer to the last request may name 98: its bytes are the last block's.
    const std::size_t n = static_cast<std::size_t>(blocksDone_);
    std::copy(answer->bytes.begin(), answer->bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(n * p::kImageBlockSize));
    progress_.SetPosition(blocksDone_);
    ++blocksDone_;
    if (n >= p::kLastImageBlock) {
        Stop();
        // The file is named after the unit that answered, whatever panel 4 says.
        if (file_.WriteBlock(message[0], 0, image_)) {
            engine_.Prompt().InformationOnce(QStringLiteral("Настройки считаны и сохранены в файл."));
        }
        return;
    }
    const auto next = static_cast<std::uint8_t>(blocksDone_);
    engine_.SendRequest([next](std::uint8_t a) { return p::BuildReadImageBlockRequest(a, next); });
}

// ---- Write all ------------------------------------------------------------------------------

void SettingsTransfer::mmWriteAllSettingsClick() {
    if (!engine_.Prompt().Question(QStringLiteral("Записать все настройки в ЖТР?"))) return;
    const auto address = engine_.UnitAddress();
    if (!address) return;
    p::Bytes bytes;
    // Without the file there is nothing to write: say so, and show no progress that cannot end.
    if (!file_.ReadBlock(*address, 0, p::kImageSize, bytes, false)) {
        engine_.Prompt().Error(kCannotReadFile);
        return;
    }
    std::copy(bytes.begin(), bytes.end(), image_.begin());
    Start(Mode::Write, QStringLiteral("Запись всех настроек в ЖТР"));
    if (!engine_.Write(p::BuildWriteImageBlockRequest(*address, 0, image_).value_or(p::Bytes{}))) Stop();
}

void SettingsTransfer::ImageBlockWritten(p::ByteView message) {
    if (mode_ != Mode::Write) return;
    const auto n = p::ParseImageBlockWrittenAnswer(message);
    if (!n || !Expected(*n)) return;
    silentSeconds_ = 0;
    progress_.SetPosition(blocksDone_);
    ++blocksDone_;
    if (blocksDone_ > p::kLastImageBlock) {
        Stop();
        engine_.Prompt().InformationOnce(QStringLiteral("Все настройки записаны в ЖТР."));
        return;
    }
    const auto next = static_cast<std::uint8_t>(blocksDone_);
    engine_.SendRequest([this, next](std::uint8_t a) { return p::BuildWriteImageBlockRequest(a, next, image_).value_or(p::Bytes{}); });
}

// ---- Signature of all settings --------------------------------------------------------------

void SettingsTransfer::mmSignaturesAllSettingsClick() {
    mode_ = Mode::Signature;
    silentSeconds_ = 0;
    SetBusy(true);
    if (!engine_.SendRequest([](std::uint8_t a) { return p::BuildImageSignatureRequest(a); })) Stop();
}

void SettingsTransfer::ImageSignature(p::ByteView message) {
    const auto answer = p::ParseSignatureAnswer(message, p::kCodeImageSignature);
    if (!answer) return;
    if (mode_ == Mode::Signature) mode_ = Mode::None;
    SetBusy(false);
    p::Bytes bytes;
    if (!file_.ReadBlock(message[0], 0, p::kImageSize, bytes, false)) {
        engine_.Prompt().ErrorOnce(kCannotReadFile);
        return;
    }
    engine_.ExpectSignature(p::kCodeImageSignature, p::Crc16Arc(bytes));
    engine_.ReportSignature(p::kCodeImageSignature, *answer);
}

// ---- The unit stopped answering -------------------------------------------------------------

void SettingsTransfer::TimerTransferWatchTimer() {
    if (mode_ == Mode::None) return;
    // Whole seconds of silence are counted: the tick after an answer may come at once.
    if (silentSeconds_++ < std::max(1, answerWait_())) return;
    const Mode mode = mode_;
    Stop();  // a partly read image is not saved
    if (mode == Mode::Signature) {
        engine_.Prompt().Error(QStringLiteral("ЖТР не отвечает."));
        return;
    }
    engine_.Prompt().Error(QStringLiteral("ЖТР не отвечает. %1: передано блоков %2 из %3.")
                               .arg(mode == Mode::Read ? QStringLiteral("Чтение настроек прервано") : QStringLiteral("Запись настроек прервана"))
                               .arg(blocksDone_)
                               .arg(p::kImageBlockCount));
}

}  // namespace qv8t::unitcfg
