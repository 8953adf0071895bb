// "Настройка даты и времени" (TSetDateTimeForm) as logic: the PC's clock and the unit's clock side
// by side, both refreshed once a second, and the unit's clock set from the PC (codes 77, 78).
#pragma once

#include <QObject>
#include <QString>

#include "qv8t/protocol/measurement.h"

namespace qv8t::common {
class Clock;
}

namespace qv8t::unitcfg {

class CommandEngine;

inline constexpr int kDateTimeTimerMs = 1000;
// The unit's clock field before the first answer.
inline const QString kNoUnitTime = QStringLiteral("________        __:__:__");

class SetDateTime : public QObject {
    Q_OBJECT
public:
    SetDateTime(CommandEngine& engine, const common::Clock& clock, QObject* parent = nullptr);

    // Menu "Дата и время": the unit is asked from now on.
    void Open();
    // The dialog was closed (button or title bar): the unit is no longer asked.
    void Close();
    // CheckTimeBO "Текущие дата и время в БО".
    void SetCheckTimeBO(bool on);
    bool CheckTimeBO() const { return checkTimeBO_; }

    // Once a second while the dialog exists.
    void DateTimeTimerTimer();
    // "Прочитать настройки".
    void GetTimeBOClick();
    // "Синхронизировать": the PC's time of day with the day before the PC's date (the units
    // expect it so).
    void SetDateTimeClick();

    QString PCTime() const { return pcTime_; }  // lblPCTime
    QString TimeBO() const { return timeBO_; }  // TimeBO

    // The date and time the PC shows, in the system's short date format.
    static QString PCTimeText(const QDateTime& at);
    // The clock block sent by "Синхронизировать" at the PC time `at`.
    static protocol::ClockBlock SyncBlock(const QDateTime& at);

signals:
    void changed();

private:
    void ClockRead(protocol::ByteView message);

    CommandEngine& engine_;
    const common::Clock& clock_;
    bool checkTimeBO_ = false;
    QString pcTime_;
    QString timeBO_ = kNoUnitTime;
};

}  // namespace qv8t::unitcfg
