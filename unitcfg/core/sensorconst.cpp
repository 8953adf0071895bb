/*
 * Shows one channel's sensor constants block as four two-column grids whose rows, taken in order,
 * follow kSensorConstantFields; CellOf maps a field index to its table and row. BlockFromTables
 * parses and range-checks every value before encoding, and TablesFromBlock decodes a block and
 * formats each value. The selected channel picks the file slot (channel + 1) and the requests'
 * channel byte (the 0-based index). Read answers arrive through the action registered in the
 * constructor. The user's reply then decides whether the file takes the unit's block or the tables
 * reload from the file.
 */
#include "sensorconst.h"

#include <cmath>

#include "commandengine.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "settingsfile.h"

namespace qv8t::unitcfg {

namespace p = protocol;
using common::GridModel;

namespace {

// Rows per table, in block order: 2 network, 5 electrical, 3 correction, 3 set points.
constexpr std::array<int, SensorConst::kTableCount> kRows{2, 5, 3, 3};
// Column 0 holds the fixed caption and column 1 the editable value.
constexpr int kCaption = 0;
constexpr int kValue = 1;

// A field of width 1 holds at most 255, and any other width at most 65535.
double StoredMaximum(const p::SensorConstantField& field) { return field.width == 1 ? 255 : 65535; }

}  // namespace

QString SensorConst::TableHeading(int t) {
    static const QString headings[kTableCount] = {QStringLiteral("Параметры сети"), QStringLiteral("Эл. параметры датчиков"),
                                                  QStringLiteral("Допуски/коррекция"), QStringLiteral("Сигнализация")};
    // t runs from 0 to kTableCount - 1, one heading per table.
    return headings[t];
}

SensorConst::Cell SensorConst::CellOf(std::size_t field) {
    int t = 0;
    int row = static_cast<int>(field);
    while (row >= kRows[static_cast<std::size_t>(t)]) row -= kRows[static_cast<std::size_t>(t++)];
    return {t, row};
}

SensorConst::SensorConst(CommandEngine& engine, SettingsFile& file, QObject* parent)
    : QObject(parent), engine_(engine), file_(file) {
    for (int t = 0; t < kTableCount; ++t) {
        auto& table = tables_[static_cast<std::size_t>(t)];
        table = std::make_unique<GridModel>(kRows[static_cast<std::size_t>(t)], QStringList{TableHeading(t), QStringLiteral("Значение")}, 1);
        table->SetEditable([](int, int col) { return col == kValue; });
    }
    for (std::size_t f = 0; f < p::kSensorConstantFields.size(); ++f) {
        const Cell cell = CellOf(f);
        Table(cell.table)->SetText(cell.row, kCaption, QString::fromUtf8(p::kSensorConstantFields[f].caption.data(),
                                                                         static_cast<qsizetype>(p::kSensorConstantFields[f].caption.size())));
    }
    // The tables start with the encoding of default-constructed constants, shown until a file or
    // an answer is read.
    TablesFromBlock(p::EncodeSensorConstants({}));
    // From here on, every read-constants answer the engine receives is handed to ConstantsRead.
    engine_.SetAction(p::kCodeReadSensorConstants, [this](p::ByteView m) { ConstantsRead(m); });
}

std::optional<p::SensorConstantsBlock> SensorConst::BlockFromTables() {
    p::SensorConstants values;
    for (std::size_t f = 0; f < p::kSensorConstantFields.size(); ++f) {
        const p::SensorConstantField& field = p::kSensorConstantFields[f];
        const Cell cell = CellOf(f);
        const QString caption = Table(cell.table)->Text(cell.row, kCaption);
        double value = 0;
        try {
            // The first value that does not parse shows the conversion message and yields no
            // block.
            value = common::StrToFloat(Table(cell.table)->Text(cell.row, kValue));
        } catch (const common::ConversionError& e) {
            engine_.Prompt().Error(e.Message());
            return std::nullopt;
        }
        // The field keeps only its low 8 or 16 bits: a value that does not fit would reach the
        // unit as another one (an address of 300 as 44), so it is refused.
        double stored = value * field.scale;
        // Rounding to 15 significant digits lets trunc see the intended number: 2.55 * 100 is
        // 254.99999999999997 in binary, which would truncate to 254 but rounds to 255 first.
        if (field.roundTo15Digits) stored = QString::number(stored, 'g', 15).toDouble();
        const double maximum = StoredMaximum(field);
        // Only the truncated scaled value is compared. For width 1 and scale 1, 255.9 passes as
        // 255 and 256 fails. Negative, infinite and NaN entries are refused.
        if (!std::isfinite(value) || value < 0 || std::trunc(stored) > maximum) {
            engine_.Prompt().Error(QStringLiteral("Значение «%1» в строке «%2» недопустимо: разрешено от 0 до %3.")
                                       .arg(Table(cell.table)->Text(cell.row, kValue), caption,
                                            common::FormatGeneral(maximum / field.scale, 15)));
            return std::nullopt;
        }
        // The struct keeps the value as entered, not the scaled one.
        values.*field.member = value;
    }
    return p::EncodeSensorConstants(values);
}

void SensorConst::TablesFromBlock(p::ByteView block) {
    const p::SensorConstants values = p::DecodeSensorConstants(block);
    for (std::size_t f = 0; f < p::kSensorConstantFields.size(); ++f) {
        const Cell cell = CellOf(f);
        Table(cell.table)->SetText(cell.row, kValue, common::FormatGeneral(values.*p::kSensorConstantFields[f].member, 15));
    }
}

bool SensorConst::Load(int address, int channelNumber) {
    p::Bytes block;
    // The file's slots are numbered from 1, and a whole image block is read.
    if (!file_.ReadBlock(address, p::SensorConstantsOffset(static_cast<std::size_t>(channelNumber)), p::kImageBlockSize, block)) {
        return false;
    }
    TablesFromBlock(block);
    return true;
}

bool SensorConst::Save(int address, int channelNumber, const p::SensorConstantsBlock& block) {
    return file_.WriteBlock(address, p::SensorConstantsOffset(static_cast<std::size_t>(channelNumber)), p::PadBlock(block));
}

void SensorConst::Open() {
    // channel_ is the 0-based channel index, so channel_ + 1 is the slot number.
    if (const auto address = engine_.UnitAddress()) Load(*address, channel_ + 1);
}

void SensorConst::SetChannel(int index) {
    // A change of channel reloads from the file, so unsaved edits of the previous channel are
    // lost.
    channel_ = index;
    Open();
}

void SensorConst::btnWriteConstClick() {
    // Unlike the relay dialog, the values are checked before the user is asked.
    const auto block = BlockFromTables();
    if (!block) return;
    if (!engine_.Prompt().Question(QStringLiteral("Записать константы канала в БО?"))) return;
    const auto address = engine_.UnitAddress();
    if (!address) return;
    Save(*address, channel_ + 1, *block);  // the unit is written whatever became of the file
    // The request carries the 0-based channel index, while the file uses channel_ + 1.
    engine_.Write(p::BuildWriteSensorConstantsRequest(*address, static_cast<std::uint8_t>(channel_), *block));
}

void SensorConst::btnReadConstClick() {
    // The channel is captured now, so the request goes for this channel even if the selection
    // changes before the engine sends.
    const auto channel = static_cast<std::uint8_t>(channel_);
    engine_.SendRequest([channel](std::uint8_t a) { return p::BuildReadSensorConstantsRequest(a, channel); });
}

void SensorConst::ConstantsRead(p::ByteView message) {
    common::Prompt& prompt = engine_.Prompt();
    const auto answer = p::ParseSensorConstantsAnswer(message);
    // A channel index the unit does not have would name no slot of the file.
    if (!answer || answer->channelIndex >= p::kUnitChannelCount) {
        prompt.ErrorOnce(QStringLiteral("Конфигуратор не поддерживает формат полученного от ЖТР сообщения CMD54. Возможно ЖТР "
                                        "использует прошивку не совместимую с данным конфигуратором."));
        return;
    }
    TablesFromBlock(answer->block);
    prompt.InformationOnce(QStringLiteral("Блок констант канала получен от БО"));
    // The slot of the channel that answered, in the file of the unit that answered; the answer
    // comes when the user gives it.
    const int address = message[0];
    const int channelNumber = answer->channelIndex + 1;
    // The init-capture copies the received block. Yes saves the unit's block as received rather
    // than rebuilding it from the tables, and No reloads that slot from the file.
    prompt.QuestionOnce(QStringLiteral("Сохранить константы в файле?"), [this, address, channelNumber, block = answer->block](bool yes) {
        if (yes) {
            Save(address, channelNumber, block);
        } else {
            Load(address, channelNumber);
        }
    });
}

void SensorConst::btnCheckSignaturesClick() {
    const auto block = BlockFromTables();
    if (!block) return;
    // The expected CRC comes from the tables as shown, so unsaved edits are what is compared;
    // invalid tables send nothing.
    engine_.ExpectSignature(p::kCodeSensorConstantsSignature, p::Crc16Arc(*block));
    const auto channel = static_cast<std::uint8_t>(channel_);
    engine_.SendRequest([channel](std::uint8_t a) { return p::BuildSensorConstantsSignatureRequest(a, channel); });
}

}  // namespace qv8t::unitcfg
