// What the configurator shows and keeps of the unit's measurements: the system table "По системе"
// (one row per unit channel), the per-channel table "По каналу" with today's rows of the selected
// channel, and the day files below the data folder (the system table's ten columns). The code-52
// action fills them; the query mode marks a channel that does not answer; a channel silent for
// the channel data time-out is emptied.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <functional>

#include <array>

#include "qv8t/common/dayfile.h"
#include "qv8t/common/daygridmodel.h"
#include "qv8t/common/gridmodel.h"
#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::common {
class Clock;
class Prompt;
}  // namespace qv8t::common

namespace qv8t::unitcfg {

inline constexpr int kUnitChannels = 8;

// SmallTableInfo columns.
enum SystemColumn {
    kColName = 0,
    kColTime = 1,
    kColMoisture = 2,
    kColT1 = 3,
    kColT2 = 4,
    kColPeriod = 5,
    kColCS1 = 6,
    kColCS2 = 7,
    kColAlarm = 8,
    kColSensor = 9,  // also the state column
    kSystemColumns = 10,
};

// The colour values of the tables, given as the system writes them (0x00BBGGRR).
constexpr QColor FromColorValue(unsigned value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}
inline const QColor kRedValue = FromColorValue(0x0600FF);
inline const QColor kGreenValue = FromColorValue(0x008000);
inline const QColor kMaximumValue = FromColorValue(0xC83EAF);

inline const QString kNoAnswer = QStringLiteral("ЖТР не отвечает");
inline const QString kNoData = QStringLiteral("нет данных");

// The font of the system table: fitted from the largest size down, never below the smallest.
inline constexpr int kTableFontLargest = 15;
inline constexpr int kTableFontSmallest = 6;

class LiveView : public QObject {
    Q_OBJECT
public:
    // Day files go below `dataFolder` ("Данные"). The current day starts as the clock's.
    LiveView(const common::Clock& clock, common::Prompt& prompt, QString dataFolder, QObject* parent = nullptr);

    static QStringList Headers();

    // The code-52 action: `message` is the decoded answer (LRC included). True when the answer
    // was accepted (a plausible clock block), which moves the query mode on to the next channel.
    bool Measurement(protocol::ByteView message);

    // Query mode: the unit did not answer for this channel (0..7). A row that already says so is
    // left as it is.
    void MarkNoAnswer(int channel);

    // ---- Per-channel table ----
    // cbChannelSwitch (0..7): the table shows that channel's today.
    void cbChannelSwitchChange(int channel);
    int SelectedChannel() const { return selected_; }
    // Today's day file of the selected channel into the table (start, selector, new day).
    void RefillChannelTable();
    // Every second: a new day of the month starts the per-channel table afresh.
    void TimerNewDayCheck();
    int CurrentDay() const { return currentDay_; }

    // ---- Channel data time-out ----
    // Seconds without an accepted answer after which a channel's row is emptied and says
    // "нет данных"; 0 or less: never.
    void SetClearTimeOut(int seconds) { clearTimeOut_ = seconds; }
    // Every second.
    void TimerTableClear();

    // The largest font size (kTableFontLargest down to kTableFontSmallest) in which every text
    // of each column, header included, fits its column less 5 pixels. `textWidth` measures a
    // text at a size; `columnWidth` gives a column's width.
    int FitFontSize(const std::function<int(const QString&, int)>& textWidth,
                    const std::function<int(int)>& columnWidth) const;

    common::GridModel* SmallTableInfo() { return &system_; }
    common::DayGridModel* ChannelFullGrid() { return &channel_; }

signals:
    // The system table's texts changed: fit its font again.
    void fontFitRequested();

private:
    void ShowMeasurement(int row, protocol::ByteView message);
    void ShowState(int row, protocol::ByteView message);
    void ArchiveRow(int row, const protocol::ClockBlock& stamp);

    const common::Clock& clock_;
    common::Prompt& prompt_;
    // The day files below the data folder, in the system table's columns.
    common::DayFileWriter archive_;
    common::GridModel system_;
    common::DayGridModel channel_;
    int selected_ = 0;
    int currentDay_;
    int clearTimeOut_ = 0;
    // Per channel: seconds since its last accepted answer, and whether it ever had one.
    std::array<int, kUnitChannels> silent_{};
    std::array<bool, kUnitChannels> heard_{};
};

}  // namespace qv8t::unitcfg
