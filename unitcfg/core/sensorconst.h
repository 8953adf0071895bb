// "Константы датчиков" (TSensorConstForm) as logic: the sensor constants block of one unit
// channel (codes 53, 54, 55) in four two-column tables, with the unit's settings file as the
// master copy.
#pragma once

#include <QObject>
#include <array>
#include <optional>

#include "qv8t/common/gridmodel.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::unitcfg {

class CommandEngine;
class SettingsFile;

class SensorConst : public QObject {
    Q_OBJECT
public:
    // tblNetSettings, tblElectricSettings, tblExtendedConstTable, tblSignalisationConst.
    static constexpr int kTableCount = 4;

    SensorConst(CommandEngine& engine, SettingsFile& file, QObject* parent = nullptr);

    // Menu "Константы датчиков": the selected channel from the file of the unit address.
    void Open();
    // cbChannelSelector: channel index 0..7; loads that channel from the file.
    void SetChannel(int index);
    int Channel() const { return channel_; }

    void btnWriteConstClick();
    void btnReadConstClick();
    void btnCheckSignaturesClick();

    common::GridModel* Table(int t) { return tables_[static_cast<std::size_t>(t)].get(); }
    static QString TableHeading(int t);

    // The 25-byte block from the tables; a cell that is not a number or does not fit its field
    // shows a message naming the row and gives nothing.
    std::optional<protocol::SensorConstantsBlock> BlockFromTables();
    void TablesFromBlock(protocol::ByteView block);

private:
    struct Cell {
        int table, row;
    };
    static Cell CellOf(std::size_t field);
    bool Load(int address, int channelNumber);
    bool Save(int address, int channelNumber, const protocol::SensorConstantsBlock& block);
    void ConstantsRead(protocol::ByteView message);

    CommandEngine& engine_;
    SettingsFile& file_;
    int channel_ = 0;
    std::array<std::unique_ptr<common::GridModel>, kTableCount> tables_;
};

}  // namespace qv8t::unitcfg
