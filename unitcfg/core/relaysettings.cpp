/*
 * Keeps a grid of eight relay rows in step with the relay settings block. BlockFromTable turns
 * each row's two pick-list texts into one byte, and TableFromBlock turns the bytes back into
 * texts. Load and Save move the block between the grid and the unit's settings file at the relay
 * block offset. The command engine carries it to and from the unit: writing sends the table's
 * block, reading comes back through RelaySettingsRead, which the constructor registers as the read
 * answer's action, and the signature check compares a CRC-16 of the table's block. The engine's
 * unit address picks the file for the buttons, while an answer uses the address in its own first
 * byte.
 */
#include "relaysettings.h"

#include "commandengine.h"
#include "qv8t/common/prompt.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "settingsfile.h"

namespace qv8t::unitcfg {

namespace p = protocol;

namespace {

// The size is passed explicitly, so the string_view needs no terminating zero.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

const QStringList& RelaySettings::AssignmentTexts() {
    // Built on the first call and shared afterwards; its order is that of p::RelayAssignments().
    static const QStringList texts = [] {
        QStringList out;
        for (const p::RelayAssignment& a : p::RelayAssignments()) out << Utf8(a.text);
        return out;
    }();
    return texts;
}

const QStringList& RelaySettings::ActiveStateTexts() {
    // Index 0 is the "Лог 0" text and index 1 the "Лог 1" text; BlockFromTable passes true to
    // MakeRelayByte only for the second.
    static const QStringList texts{Utf8(p::kRelayLog0), Utf8(p::kRelayLog1)};
    return texts;
}

RelaySettings::RelaySettings(CommandEngine& engine, SettingsFile& file, QObject* parent)
    : QObject(parent),
      engine_(engine),
      file_(file),
      grid_(std::make_unique<common::GridModel>(
          kRelays,
          QStringList{QStringLiteral("РЕЛЕ"), QStringLiteral("Описание"), QStringLiteral("Назанчение"),
                      QStringLiteral("Активное состояние")},
          2)) {
    // Column 0 only labels the rows "#1" to "#8".
    for (int r = 0; r < kRelays; ++r) grid_->SetText(r, kColRelay, QStringLiteral("#%1").arg(r + 1));
    // Only the assignment and active-state columns can be edited; the relay number and description
    // stay as set.
    grid_->SetEditable([](int, int col) { return col == kColAssignment || col == kColActive; });
    // From here on, every read-relay-settings answer the engine receives is handed to
    // RelaySettingsRead.
    engine_.SetAction(p::kCodeReadRelaySettings, [this](p::ByteView m) { RelaySettingsRead(m); });
}

std::optional<p::RelayBlock> RelaySettings::BlockFromTable() {
    p::RelayBlock block{};
    for (int r = 0; r < kRelays; ++r) {
        const QString assignment = grid_->Text(r, kColAssignment);
        const QString active = grid_->Text(r, kColActive);
        const auto code = p::RelayAssignmentCode(assignment.toStdString());
        // One bad row fails the whole block, so a partly filled table never yields a block. A row
        // emptied by btnCancelClick fails here too.
        if (!code || !ActiveStateTexts().contains(active)) {
            engine_.Prompt().Error(QStringLiteral("Реле #%1: выберите назначение и активное состояние из списков.").arg(r + 1));
            return std::nullopt;
        }
        // Row r becomes byte r of the block.
        block[static_cast<std::size_t>(r)] = p::MakeRelayByte(*code, active == Utf8(p::kRelayLog1));
    }
    return block;
}

void RelaySettings::TableFromBlock(p::ByteView block) {
    // Stops at the shorter of the eight rows and the block, so a short block leaves the later rows
    // unchanged.
    for (int r = 0; r < kRelays && static_cast<std::size_t>(r) < block.size(); ++r) {
        const std::uint8_t byte = block[static_cast<std::size_t>(r)];
        grid_->SetText(r, kColAssignment, QString::fromStdString(p::RelayAssignmentText(byte)));
        grid_->SetText(r, kColActive, Utf8(p::RelayActiveStateText(byte)));
    }
}

bool RelaySettings::Load(int address) {
    p::Bytes block;
    // Reads a whole image block, of which TableFromBlock uses the first eight bytes; on a failed
    // read the table keeps what it showed.
    if (!file_.ReadBlock(address, p::kRelayBlockOffset, p::kImageBlockSize, block)) return false;
    TableFromBlock(block);
    return true;
}

bool RelaySettings::Save(int address, const p::RelayBlock& block) {
    // PadBlock extends the eight bytes to the file's block size before writing.
    return file_.WriteBlock(address, p::kRelayBlockOffset, p::PadBlock(block));
}

void RelaySettings::Open() {
    // Without a unit address nothing is loaded and the table keeps its texts.
    if (const auto address = engine_.UnitAddress()) Load(*address);
}

void RelaySettings::btnCancelClick() {
    // Empties only the two editable columns; the relay numbers stay.
    for (int r = 0; r < kRelays; ++r) {
        grid_->SetText(r, kColAssignment, QString());
        grid_->SetText(r, kColActive, QString());
    }
}

void RelaySettings::btnWriteRelaySettingsClick() {
    common::Prompt& prompt = engine_.Prompt();
    // The user is asked before the table is checked, so an invalid table shows its message only
    // after a yes.
    if (!prompt.Question(QStringLiteral("Записать настройки РЕЛЕ в БО?"))) return;
    const auto block = BlockFromTable();
    if (!block) return;
    const auto address = engine_.UnitAddress();
    if (!address) return;
    Save(*address, *block);  // the unit is written whatever became of the file
    engine_.Write(p::BuildWriteRelaySettingsRequest(*address, *block));
}

void RelaySettings::btnReadRelaySettingsClick() {
    if (!engine_.Prompt().Question(QStringLiteral("Прочитать настройки РЕЛЕ из БО?"))) return;
    // The engine supplies the unit address to the builder when it sends.
    engine_.SendRequest([](std::uint8_t a) { return p::BuildReadRelaySettingsRequest(a); });
}

void RelaySettings::RelaySettingsRead(p::ByteView message) {
    const auto block = p::ParseRelaySettingsAnswer(message);
    // An answer that does not parse is dropped without a message, and the table is unchanged.
    if (!block) return;
    TableFromBlock(*block);
    common::Prompt& prompt = engine_.Prompt();
    prompt.InformationOnce(QStringLiteral("Настройки выходов РЕЛЕ прочитаны из БО"));
    // The file of the unit that answered; the answer comes when the user gives it. Yes saves the
    // table as shown, built again from its texts: bits the table does not show (0x45 shows as
    // "Минимум по любому каналу", 0x40) are not kept.
    const int address = message[0];
    prompt.QuestionOnce(QStringLiteral("Сохранить настройки в файле?"), [this, address](bool yes) {
        if (!yes) {
            // No reloads the file's copy, so the table stops showing the unit's answer.
            Load(address);
        } else if (const auto shown = BlockFromTable()) {
            Save(address, *shown);
        }
    });
}

void RelaySettings::btnReadSignaturesRelaySettingsClick() {
    const auto block = BlockFromTable();
    if (!block) return;
    // The expected CRC is taken from the table as shown, unsaved edits included; an invalid table
    // sends no request.
    engine_.ExpectSignature(p::kCodeRelaySettingsSignature, p::Crc16Arc(*block));
    engine_.SendRequest([](std::uint8_t a) { return p::BuildRelaySettingsSignatureRequest(a); });
}

}  // namespace qv8t::unitcfg
