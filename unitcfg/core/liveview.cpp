/*
 * Turns measurement answers into three things: the system table with one row per channel, the day
 * table of the selected channel, and day files in the archive. Measurement filters answers, gives
 * short forms the PC's clock, and then fills either the measurement cells or the state cells.
 * Valid rows are appended to the channel table for today and written to the archive. Timer methods
 * refill the channel table on a new day and clear channels silent too long, sharing heard_ and
 * silent_ with Measurement. FitFontSize picks the table font from widths the window supplies.
 */
#include "liveview.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "qv8t/common/clock.h"
#include "qv8t/common/dayfile.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::unitcfg {

namespace p = protocol;
using common::FormatGeneral;
using common::GridModel;

namespace {

QStringList SystemHeaders() {
    return {QStringLiteral("Имя канала"), QStringLiteral("Время"),   QStringLiteral("Влажность, %"),
            QStringLiteral("Т1, град С"), QStringLiteral("Т2, град С"), QStringLiteral("Период"),
            QStringLiteral("CS1"),        QStringLiteral("CS2"),     QStringLiteral("Сигнализация"),
            QStringLiteral("Адрес датчика")};
}

QString ChannelName(int channel) { return QStringLiteral("Канал %1").arg(channel + 1); }

// 7 becomes "07".
QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// State 1: the unit is waiting for its sensor.
QImage Hourglass() {
    QImage image(14, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawLine(2, 1, 12, 1);
    painter.drawLine(2, 15, 12, 15);
    painter.setBrush(QColor(230, 190, 90));
    painter.drawPolygon(QPolygon({QPoint(3, 2), QPoint(11, 2), QPoint(7, 8)}));
    painter.drawPolygon(QPolygon({QPoint(7, 8), QPoint(11, 14), QPoint(3, 14)}));
    return image;
}

const QImage& HourglassPicture() {
    // Drawn once, on first use, and shared by every row.
    static const QImage picture = Hourglass();
    return picture;
}

constexpr std::size_t kLongClock = 62;   // clock block of a 69-byte answer
constexpr std::size_t kShortClock = 5;   // clock block of a 12-byte answer

// The answer with the PC's clock block in place of the LRC when the form carries none (63 and
// 6 bytes), so that every accepted answer has a time stamp.
p::Bytes WithClock(p::ByteView message, const QDateTime& now) {
    p::Bytes bytes(message.begin(), message.end());
    // Other sizes come back unchanged. The LRC byte is replaced by seconds, minutes, hours, day,
    // month and year-2000, then a zero, so 63 bytes become 69 and 6 become 12.
    if (bytes.size() != p::kDirectLength && bytes.size() != 6) return bytes;
    bytes.pop_back();
    const QDate d = now.date();
    const QTime t = now.time();
    for (int v : {t.second(), t.minute(), t.hour(), d.day(), d.month(), d.year() - 2000}) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    bytes.push_back(0);  // where the LRC would be
    return bytes;
}

// The clock block the answer is judged by: bytes 62..67 of a long answer, 5..10 of a short one.
std::optional<p::ClockBlock> StampOf(const p::Bytes& bytes) {
    // Any other size gives no stamp, and the answer is refused.
    if (bytes.size() == p::kDirectClockLength) return p::ClockBlock::FromBytes(bytes.data() + kLongClock);
    if (bytes.size() == p::kDirectStateMaxLength) return p::ClockBlock::FromBytes(bytes.data() + kShortClock);
    return std::nullopt;
}

bool Plausible(const p::ClockBlock& c) {
    // Only upper bounds are checked, so a day or month byte of 0 passes.
    return c.second < 60 && c.minute < 60 && c.hour <= 23 && c.day < 32 && c.month <= 12 && c.year <= 100;
}

}  // namespace

QStringList LiveView::Headers() { return SystemHeaders(); }

LiveView::LiveView(const common::Clock& clock, common::Prompt& prompt, QString dataFolder, QObject* parent)
    : QObject(parent),
      clock_(clock),
      prompt_(prompt),
      archive_(SystemHeaders(), prompt),
      system_(kUnitChannels, SystemHeaders(), 1),
      channel_(SystemHeaders(), 2),
      currentDay_(clock.Now().date().day()) {
    archive_.SetRoot(dataFolder);
    for (int r = 0; r < kUnitChannels; ++r) system_.SetText(r, kColName, ChannelName(r));
}

bool LiveView::Measurement(p::ByteView message) {
    // The configurator reads the direct forms only.
    if (p::ClassifyAnswer(message.size()) != p::AnswerForm::Direct) return false;
    const p::Bytes bytes = WithClock(message, clock_.Now());
    // A short answer is judged by its own clock block, never by what an earlier message left.
    const auto stamp = StampOf(bytes);
    if (!stamp || !Plausible(*stamp)) return false;
    const p::MeasurementView answer(bytes, p::AnswerForm::Direct);
    const int channel = answer.Channel();
    // Checked after the stamp, so a refused answer never resets the silence count of any row.
    if (channel >= kUnitChannels) return false;
    // Resetting the count restarts the clear countdown; heard_ marks the row as one
    // TimerTableClear may clear.
    silent_[static_cast<std::size_t>(channel)] = 0;
    heard_[static_cast<std::size_t>(channel)] = true;
    system_.SetText(channel, kColName, ChannelName(channel));
    if (answer.State() == p::kStateValid) {
        ShowMeasurement(channel, bytes);
        // Only answers stamped with today's day number and for the selected channel go to the
        // channel table, as a copy of the row just filled.
        if (stamp->day == currentDay_ && channel == selected_) {
            QStringList cells;
            for (int c = 0; c < kSystemColumns; ++c) cells << system_.Text(channel, c);
            channel_.AppendRow(cells);
        }
        // The archive date comes from the answer's stamp, not from the PC clock.
        ArchiveRow(channel, *stamp);
    } else {
        ShowState(channel, bytes);
    }
    emit fontFitRequested();
    return true;
}

void LiveView::ArchiveRow(int row, const p::ClockBlock& stamp) {
    QStringList cells;
    for (int c = 0; c < kSystemColumns; ++c) cells << system_.Text(row, c);
    // A month byte outside 1..12 names no folder: the tables show the answer, the archive has no
    // place for it. Failures repeat with every answer: the writer shows one box at a time.
    if (archive_.Append(2000 + stamp.year, stamp.month, stamp.day, row + 1, cells) != common::DayAppend::Written) return;
    for (int c = 0; c < kSystemColumns; ++c) {
        if (cells[c].isEmpty()) system_.SetText(row, c, QStringLiteral("-"));
    }
}

void LiveView::cbChannelSwitchChange(int channel) {
    if (channel < 0 || channel >= kUnitChannels) return;
    selected_ = channel;
    RefillChannelTable();
}

void LiveView::RefillChannelTable() {
    channel_.Clear();
    const QDate today = clock_.Now().date();
    // A missing file leaves the one empty row.
    channel_.LoadDayFile(common::DayFilePath(archive_.Root(), today.year(), today.month(), today.day(), selected_ + 1));
}

void LiveView::TimerNewDayCheck() {
    const int day = clock_.Now().date().day();
    if (day == currentDay_) return;
    currentDay_ = day;
    RefillChannelTable();
}

void LiveView::TimerTableClear() {
    // A time-out of 0 or less turns clearing off.
    if (clearTimeOut_ <= 0) return;
    for (int r = 0; r < kUnitChannels; ++r) {
        const auto i = static_cast<std::size_t>(r);
        // A row counts up once per tick until it reaches the time-out and is cleared; there the
        // count stops, so the row is cleared once until its next answer. With 60, the 60th silent
        // tick clears it.
        if (!heard_[i] || silent_[i] >= clearTimeOut_) continue;
        if (++silent_[i] < clearTimeOut_) continue;
        system_.ClearRow(r);
        system_.SetText(r, kColName, ChannelName(r));
        system_.SetCell(r, kColSensor, kNoData, Qt::black);
        system_.SetStyle(r, kColSensor, GridModel::kItalic);
        emit fontFitRequested();
    }
}

int LiveView::FitFontSize(const std::function<int(const QString&, int)>& textWidth,
                          const std::function<int(int)>& columnWidth) const {
    int size = kTableFontLargest;
    for (int c = 0; c < kSystemColumns; ++c) {
        // Leaves 5 pixels of margin in each column.
        const int room = columnWidth(c) - 5;
        const auto fits = [&] {
            if (textWidth(system_.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), size) > room) return false;
            for (int r = 0; r < kUnitChannels; ++r) {
                if (textWidth(system_.Text(r, c), size) > room) return false;
            }
            return true;
        };
        while (size > kTableFontSmallest && !fits()) --size;
    }
    return size;
}

void LiveView::ShowMeasurement(int row, p::ByteView message) {
    const p::MeasurementView m(message, p::AnswerForm::Direct);
    // The clock is read at the long form's position.
    const auto clock = p::ClockBlock::FromBytes(message.data() + kLongClock);
    auto put = [&](int col, const QString& text) { system_.SetCell(row, col, text, Qt::black); };
    put(kColTime, TwoDigits(clock.hour) + QLatin1Char(':') + TwoDigits(clock.minute) + QLatin1Char(':') + TwoDigits(clock.second));
    // Raw values are scaled: moisture 4512 shows as 45.12, temperature 215 as 21.5.
    put(kColMoisture, FormatGeneral(m.MainValue() * 0.01, 6));
    put(kColT1, FormatGeneral(m.T1() * 0.1, 5));
    put(kColT2, FormatGeneral(m.T2() * 0.1, 5));
    put(kColPeriod, QString::number(m.Period1()));
    put(kColCS1, FormatGeneral(m.CS1() * 0.1, 5));
    put(kColCS2, FormatGeneral(m.CS2() * 0.1, 5));
    put(kColAlarm, QStringLiteral("-"));
    // Applied in this order: the last set flag wins.
    const std::uint8_t flags = m.LimitFlags();
    // With both the minimum and alarm-maximum flags set, the cell ends as "Авар. максимум" in red.
    if (flags & p::kLimitMin) system_.SetCell(row, kColAlarm, QStringLiteral("Минимум"), kGreenValue);
    if (flags & p::kLimitMax) system_.SetCell(row, kColAlarm, QStringLiteral("Максимум"), kMaximumValue);
    if (flags & p::kLimitAlarmMax) system_.SetCell(row, kColAlarm, QStringLiteral("Авар. максимум"), kRedValue);
    // Undoes the italic style and the hourglass a previous state left.
    system_.SetStyle(row, kColSensor, GridModel::kRegular);
    system_.SetPicture(row, kColSensor, {});
    put(kColSensor, QString::number(m.SensorAddress()));
}

void LiveView::ShowState(int row, p::ByteView message) {
    system_.SetStyle(row, kColSensor, GridModel::kRegular);
    const p::MeasurementView answer(message, p::AnswerForm::Direct);
    // States not listed only get the regular style; the rest of the row stays as it was.
    switch (answer.State()) {
    case p::kStateWaitingSensor:
        system_.SetPicture(row, kColSensor, HourglassPicture());
        break;
    case p::kStateNoSignal:
        system_.SetCell(row, kColSensor, QStringLiteral("Нет сигнала (%1)").arg(answer.SensorAddress()), kRedValue);
        for (int c = kColTime; c <= kColAlarm; ++c) system_.SetCell(row, c, QStringLiteral("-"), Qt::black);
        break;
    case p::kStateNotPolled:
        // Colour value 0x80000000 is the system's window-text colour.
        system_.SetCell(row, kColSensor, QStringLiteral("не подключен"), Qt::black);
        system_.SetStyle(row, kColSensor, GridModel::kItalic);
        break;
    default:
        break;
    }
}

void LiveView::MarkNoAnswer(int channel) {
    if (channel < 0 || channel >= kUnitChannels) return;
    // A row already showing no answer is left alone, so repeated misses do not rewrite it.
    if (system_.Text(channel, kColSensor) == kNoAnswer) return;
    system_.SetPicture(channel, kColSensor, {});
    system_.SetStyle(channel, kColSensor, GridModel::kRegular);
    system_.SetCell(channel, kColSensor, kNoAnswer, kRedValue);
    for (int c = kColTime; c <= kColAlarm; ++c) system_.SetCell(channel, c, QStringLiteral("-"), Qt::black);
}

}  // namespace qv8t::unitcfg
