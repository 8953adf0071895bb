// "Настройка РЕЛЕ" (TRelaySettingsForm) as logic: the eight relay outputs of a unit, each with its
// assignment and active level, as the relay settings block (codes 68, 69, 70). The unit's
// settings file holds the master copy, as for the other settings dialogs.
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "qv8t/common/gridmodel.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::unitcfg {

class CommandEngine;
class SettingsFile;

class RelaySettings : public QObject {
    Q_OBJECT
public:
    static constexpr int kRelays = 8;
    // RelaySettingsGrid's columns.
    static constexpr int kColRelay = 0;
    static constexpr int kColDescription = 1;
    static constexpr int kColAssignment = 2;
    static constexpr int kColActive = 3;

    RelaySettings(CommandEngine& engine, SettingsFile& file, QObject* parent = nullptr);

    // The two pick lists: the 29 assignments, "Лог 0" / "Лог 1".
    static const QStringList& AssignmentTexts();
    static const QStringList& ActiveStateTexts();

    // Menu "Натройка выходов РЕЛЕ": the table from the file of the unit address.
    void Open();
    void btnWriteRelaySettingsClick();
    void btnReadRelaySettingsClick();
    void btnReadSignaturesRelaySettingsClick();
    // "Закрыть": the table is emptied; the next opening loads it from the file again.
    void btnCancelClick();

    common::GridModel* Grid() { return grid_.get(); }

    // The 8 relay bytes from the table; a row whose texts are not in the pick lists shows a message
    // naming the relay and gives nothing.
    std::optional<protocol::RelayBlock> BlockFromTable();
    void TableFromBlock(protocol::ByteView block);

private:
    bool Load(int address);
    bool Save(int address, const protocol::RelayBlock& block);
    void RelaySettingsRead(protocol::ByteView message);

    CommandEngine& engine_;
    SettingsFile& file_;
    std::unique_ptr<common::GridModel> grid_;
};

}  // namespace qv8t::unitcfg
