// What the configurator shows of the unit's measurements: the system table "По системе" (one row
// per unit channel) and the per-channel table "По каналу". The code-52 action fills the system
// table; the query mode marks a channel that does not answer.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>

#include "qv8t/common/gridmodel.h"
#include "qv8t/protocol/frame.h"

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

class LiveView : public QObject {
    Q_OBJECT
public:
    explicit LiveView(QObject* parent = nullptr);

    // The code-52 action: `message` is the decoded answer (LRC included), `now` the PC's local
    // time. True when the answer was accepted (a plausible clock block), which moves the query
    // mode on to the next channel.
    bool Measurement(protocol::ByteView message, const QDateTime& now);

    // Query mode: the unit did not answer for this channel (0..7). A row that already says so is
    // left as it is.
    void MarkNoAnswer(int channel);

    common::GridModel* SmallTableInfo() { return &system_; }
    common::GridModel* ChannelFullGrid() { return &channel_; }

private:
    void ShowMeasurement(int row, protocol::ByteView message);
    void ShowState(int row, protocol::ByteView message);

    common::GridModel system_;
    common::GridModel channel_;
};

}  // namespace qv8t::unitcfg
