/*
 * Keeps the unit's common settings as shown in the dialog (boxes_) and moves them between the
 * unit's settings file and the unit through the engine. The constructor registers the handler for
 * the read answer. Open fills the boxes from the file of the current address. A write saves them
 * to the file before sending. After a read, the boxes take the unit's values and the user chooses
 * whether the file keeps them or the boxes go back to the file's values.
 */
#include "constbo.h"

#include "commandengine.h"
#include "qv8t/common/prompt.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "settingsfile.h"

namespace qv8t::unitcfg {

namespace p = protocol;

ConstBO::ConstBO(CommandEngine& engine, SettingsFile& file, QObject* parent)
    : QObject(parent), engine_(engine), file_(file) {
    // The handler captures this, so every common-settings answer updates this object's boxes.
    engine_.SetAction(p::kCodeReadCommonSettings, [this](p::ByteView m) { CommonSettingsRead(m); });
}

bool ConstBO::Load(int address) {
    p::Bytes block;
    // A block that cannot be read leaves the boxes as they were and emits nothing.
    if (!file_.ReadBlock(address, p::kCommonBlockOffset, p::kImageBlockSize, block)) return false;
    boxes_ = p::DecodeCommonSettings(block);
    emit boxesChanged();
    return true;
}

bool ConstBO::Save(int address) {
    return file_.WriteBlock(address, p::kCommonBlockOffset, p::PadBlock(p::EncodeCommonSettings(boxes_)));
}

void ConstBO::Open() {
    if (const auto address = engine_.UnitAddress()) Load(*address);
}

void ConstBO::btnWriteCommonSettingsClick() {
    common::Prompt& prompt = engine_.Prompt();
    if (!prompt.Question(QStringLiteral("Записать настройки в БО?"))) return;
    const auto address = engine_.UnitAddress();
    if (!address) return;
    // The file is saved first; if that fails, nothing is sent, so the unit never gets values the
    // file does not hold.
    if (!Save(*address)) {
        prompt.Error(QStringLiteral("Неудается сохранить общие настройки ЖТР (%1) в файл").arg(*address));
        return;
    }
    engine_.Write(p::BuildWriteCommonSettingsRequest(*address, boxes_));
}

void ConstBO::btnReadCommonSettingsClick() {
    if (!engine_.Prompt().Question(QStringLiteral("Прочитать основные константы из БО?"))) return;
    engine_.SendRequest([](std::uint8_t a) { return p::BuildReadCommonSettingsRequest(a); });
}

void ConstBO::CommonSettingsRead(p::ByteView message) {
    const auto settings = p::ParseCommonSettingsAnswer(message);
    if (!settings) return;
    boxes_ = *settings;
    emit boxesChanged();
    common::Prompt& prompt = engine_.Prompt();
    prompt.InformationOnce(QStringLiteral("Общие настройки прочитаны из БО"));
    // The file of the unit that answered; the answer comes when the user gives it.
    const int address = message[0];
    // The address is captured now because the configured unit address may change before the user
    // answers.
    prompt.QuestionOnce(QStringLiteral("Сохранить настройки в файле?"), [this, address](bool yes) {
        if (yes) {
            Save(address);
        } else {
            // "No" puts the file's values back into the boxes, dropping the ones just read.
            Load(address);
        }
    });
}

void ConstBO::btnCheckSignaturesCommonSettingsClick() {
    // The boxes as they are on screen, not the file.
    const p::CommonBlock block = p::EncodeCommonSettings(boxes_);
    // The expected CRC is stored before the request goes out, so the answer handler has something
    // to compare it with.
    engine_.ExpectSignature(p::kCodeCommonSettingsSignature, p::Crc16Arc(block));
    engine_.SendRequest([](std::uint8_t a) { return p::BuildCommonSettingsSignatureRequest(a); });
}

}  // namespace qv8t::unitcfg
