// "Градуировочные таблицы" (TTarTabForm) as logic: the 352-point calibration table of one unit
// channel, edited as text in a grid, written to the unit in eleven blocks (code 59), read back
// (code 60), compared by signature (code 61) and exchanged with a plain text file. The unit's
// settings file holds the master copy: the dialog opens with it, a write to the unit stores it
// first, and after a read the user decides whether the file takes the unit's table.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "blocktransfer.h"
#include "progress.h"
#include "qv8t/common/gridmodel.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::unitcfg {

class CommandEngine;
class SettingsFile;

class TarTab : public QObject {
    Q_OBJECT
public:
    // TarTable's columns: the point number (fixed), the level, the volume.
    static constexpr int kColPoint = 0;
    static constexpr int kColLevel = 1;
    static constexpr int kColVolume = 2;
    static constexpr int kRows = static_cast<int>(protocol::kCalibrationPointCount);

    enum class Mode { None, Write, Read };

    // `answerWait` gives the seconds without an answer after which a transfer is given up.
    TarTab(CommandEngine& engine, SettingsFile& file, std::function<int()> answerWait, QObject* parent = nullptr);

    // Menu "Градуировочные таблицы": the selected channel from the file of the unit address.
    void Open();
    // cbTarTabChannelSelector: index 0..7 (channel number index + 1); loads that channel's table.
    void SetChannel(int index);
    int Channel() const { return channel_; }

    // VolMore65535 "Объем резервуара превышает 50 000 литров": only the volume heading follows.
    void SetVolMore65535(bool tensOfLitres);
    bool VolMore65535() const { return tensOfLitres_; }
    static QString VolumeHeading(bool tensOfLitres);

    void btnWriteTarTabClick();
    void btnReadTarTabClick();
    void btnSignTarTabClick();
    // "Сохранить в ТХТ файл" with the chosen file name.
    void bntSaveTarTabToTXTClick(const QString& fileName);
    // "Прочитать из ТХТ файла" with the chosen file name.
    void btnReatTarTabFromTXTClick(const QString& fileName);

    // One-shot (TimerSendNextCMD59), a short pause after an acknowledged block: the next block.
    void TimerSendNextCMD59Timer();
    // Once a second: a transfer whose unit has been silent for the answer wait is given up.
    void TimerTarTabWatchTimer();

    common::GridModel* Table() { return table_.get(); }

    // The transfer display (TarTabProgress 0..11 and ActionName) and the "Закрыть" button.
    Mode Running() const { return transfer_.Running() ? mode_ : Mode::None; }
    bool TransferVisible() const { return progress_.Visible(); }
    int TransferPosition() const { return progress_.Visible() ? progress_.Position() : 0; }
    QString ActionName() const { return progress_.Visible() ? progress_.Caption() : QString(); }
    bool CloseVisible() const { return !transfer_.Running(); }

    // The table from the cells; a cell that is not a whole number 0..65535 shows a message naming
    // its row and column and gives nothing.
    std::optional<protocol::CalibrationTable> TableFromCells();
    void CellsFromTable(const protocol::CalibrationTable& table);

    // The text file's lines (without line ends) for a table; `tensOfLitres` picks the divisor.
    static QStringList TextLines(const protocol::CalibrationTable& table);

signals:
    // The transfer display, the close button or the check box changed.
    void changed();
    // Start TimerSendNextCMD59.
    void sendNextRequested();

private:
    bool Load(int address, int channelNumber);
    bool Save(int address, int channelNumber, const protocol::CalibrationTable& table);
    void SendBlock(int block);
    void BlockWritten(protocol::ByteView message);
    void BlockRead(protocol::ByteView message);
    void Start(Mode mode);
    void SetCell(int row, int col, int value);

    CommandEngine& engine_;
    SettingsFile& file_;
    std::unique_ptr<common::GridModel> table_;
    int channel_ = 0;
    bool tensOfLitres_ = false;

    // The transfer display (TarTabProgress and ActionName) as the transfer drives it.
    Progress progress_;
    BlockTransfer transfer_;
    Mode mode_ = Mode::None;
    int nextRow_ = 0;      // read: the row the next point fills (0 = point 1)
    std::uint8_t writeAddress_ = 0;
    protocol::CalibrationTable writing_;
};

}  // namespace qv8t::unitcfg
