/*
 * Keeps two clock texts for the date-and-time dialog and talks to the unit through the engine. The
 * PC's text is rebuilt from the injected clock on every timer tick. The unit's text is replaced
 * whenever a clock answer, delivered by the engine to the action registered in the constructor,
 * parses. While the check box is on, each tick also asks the unit for its clock, and the sync
 * button sends a block made from the PC's current time. Every change of shown state emits
 * changed() so the view can redraw.
 */
#include "setdatetime.h"

#include <QLocale>

#include "commandengine.h"
#include "qv8t/common/clock.h"
#include "qv8t/protocol/commands.h"

namespace qv8t::unitcfg {

namespace p = protocol;

SetDateTime::SetDateTime(CommandEngine& engine, const common::Clock& clock, QObject* parent)
    : QObject(parent), engine_(engine), clock_(clock), pcTime_(PCTimeText(clock.Now())) {
    // Clock answers arrive through this action rather than as results of the send calls; the
    // lambda captures this, so the engine must not run it after this object is gone.
    engine_.SetAction(p::kCodeReadClock, [this](p::ByteView m) { ClockRead(m); });
}

QString SetDateTime::PCTimeText(const QDateTime& at) {
    return QLocale().toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm:ss"));
}

p::ClockBlock SetDateTime::SyncBlock(const QDateTime& at) {
    // Taken from the date itself rather than read back from a formatted text, so that any date
    // format of the system gives the same six numbers.
    const QDate day = at.date().addDays(-1);
    const QTime time = at.time();
    p::ClockBlock block;
    block.second = static_cast<std::uint8_t>(time.second());
    block.minute = static_cast<std::uint8_t>(time.minute());
    block.hour = static_cast<std::uint8_t>(time.hour());
    block.day = static_cast<std::uint8_t>(day.day());
    block.month = static_cast<std::uint8_t>(day.month());
    // The year goes as its offset from 2000, so years 2000..2255 map to 0..255 in the byte.
    block.year = static_cast<std::uint8_t>(day.year() - 2000);
    return block;
}

void SetDateTime::Open() { SetCheckTimeBO(true); }

void SetDateTime::Close() { SetCheckTimeBO(false); }

void SetDateTime::SetCheckTimeBO(bool on) {
    // Repeated Open or Close calls change nothing and emit nothing.
    if (checkTimeBO_ == on) return;
    checkTimeBO_ = on;
    emit changed();
}

void SetDateTime::DateTimeTimerTimer() {
    // Asked once a second: a bad unit address must not stack its message up.
    if (checkTimeBO_) engine_.SendRequest([](std::uint8_t a) { return p::BuildReadClockRequest(a); }, true);
    pcTime_ = PCTimeText(clock_.Now());
    emit changed();
}

void SetDateTime::GetTimeBOClick() {
    engine_.SendRequest([](std::uint8_t a) { return p::BuildReadClockRequest(a); });
}

void SetDateTime::SetDateTimeClick() {
    const p::ClockBlock block = SyncBlock(clock_.Now());
    engine_.SendRequest([&block](std::uint8_t a) { return p::BuildSetClockRequest(a, block); });
}

void SetDateTime::ClockRead(p::ByteView message) {
    const auto clock = p::ParseClockAnswer(message);
    // An answer that does not parse leaves the last shown unit time in place.
    if (!clock) return;
    timeBO_ = QString::fromStdString(p::UnitClockText(*clock));
    emit changed();
}

}  // namespace qv8t::unitcfg
