// The stream intake, the tables and the indicators: the main window's handling of what the
// server relays (frames, measurement messages, silent channels).
#include <QDate>
#include <QLocale>
#include <QTimer>

#include "measurementrecord.h"
#include "logging.h"
#include "meterclient.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/text1251.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::meterview {

using common::FormatGeneral;
using common::GridModel;
using protocol::ByteView;

namespace {

// NoDataChannelTimerTimer compares the state cell against this text to skip a channel that is
// already marked.
const QString kNoData = QStringLiteral("нет данных");
const QString kDashes = QStringLiteral("---");
const QColor kBlack(0, 0, 0);


}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames

void MeterClient::FeedBytes(const QByteArray& block) {
    // Each block is scanned once; a message is handled completely before the next byte.
    for (const char c : block) {
        // PushChar gives back a frame's text when one completes. EndBlock is called once per
        // block, after all of its bytes.
        if (auto text = assembler_.PushChar(c)) ProcessFrame(*text);
    }
    assembler_.EndBlock();
}

void MeterClient::ProcessFrame(const std::string& text) {
    // Only even runs of 0-9 and A-F decode; anything else is dropped without a sign.
    if (!protocol::IsStrictHexText(text)) return;
    const protocol::DecodedFrame frame = protocol::DecodeFrame(text);
    ByteView message(frame.bytes.data(), frame.n);
    // Listed before the checksum is tested: a corrupted frame shows what arrived.
    monitor_.ListFrame(message);
    if (!frame.intact) {
        // Each bad frame restarts the timer. The indicator stays at 10 until one timer interval
        // passes without another bad frame.
        crcIndicator_ = 10;
        emit crcIndicatorChanged(crcIndicator_);
        CRCFailedTimer_->start();
        return;
    }
    // Frames that are intact but carry any other code are only listed.
    if (protocol::MeasurementView(message).Code() != protocol::kCodeMeasurement) return;
    HandleMeasurement(message);
}

void MeterClient::CRCFailedTimerTimer() {
    CRCFailedTimer_->stop();
    crcIndicator_ = 0;
    emit crcIndicatorChanged(crcIndicator_);
}

void MeterClient::HandleMeasurement(ByteView message) {
    // Nothing of a channel that does not exist, or of a message too short to carry its name.
    const std::optional<MeasurementRecord> record = DecodeMeasurement(message);
    if (!record) return;
    const int i = record->channel;

    // The countdown is reloaded on every decoded message, whatever its state.
    noDataCountdown_[static_cast<std::size_t>(i)] = noDataReload_[static_cast<std::size_t>(i)];
    ChannelRecord& channel = channels_[static_cast<std::size_t>(i)];
    // The selector entry is rewritten only when the name changes. For i = 2 it reads "Канал 3: "
    // followed by the name.
    if (channel.name != record->name) {
        channel.name = record->name;
        channelSwitch_.setData(channelSwitch_.index(i), QStringLiteral("Канал %1: ").arg(i + 1) + record->name);
    }
    if (i == selectedChannel_) SetChannelLabel(i);
    if (sink_) sink_->SetSeriesTitle(i, record->name);

    // Only valid messages fill the tables, the file and the chart. Any other state goes to
    // ShowState.
    if (record->state == protocol::kStateValid) {
        const QStringList cells = DetailedCells(*record);
        WriteDetailedRow(*record, cells);
        WriteShortRow(*record, cells);
    } else {
        ShowState(i, record->state);
    }
    // The debug row is built only when the intake category is enabled.
    if (lcIntake().isDebugEnabled()) {
        QStringList row;
        for (int c = 0; c < kShortColumns; ++c) row << smallTable_.Text(i, c);
        qCDebug(lcIntake).noquote() << QStringLiteral("channel %1:").arg(i + 1) << row.join(QLatin1Char('|'));
    }
}

// ---------------------------------------------------------------------------------------------
// Tables

void MeterClient::WriteDetailedRow(const MeasurementRecord& record, const QStringList& cells) {
    const int i = record.channel;
    GridModel& d = svodGrid_;
    // This relies on cells holding at least kDetailedColumns entries.
    for (int c = 0; c < kDetailedColumns; ++c) d.SetText(i, c, cells[c]);

    if (sink_ && record.archivable) {
        // The channel page gets the cells as decoded, before any empty cell is replaced in the
        // table.
        sink_->AddChannelPageRow(record, cells);
        // An empty cell (a name that starts with a zero byte) is "-" in the file and the table.
        if (sink_->AppendArchiveRow(record, cells)) {
            for (int c = 0; c < kDetailedColumns; ++c) {
                if (cells[c].isEmpty()) d.SetText(i, c, QStringLiteral("-"));
            }
        }
    }
    // Without a moisture value the indicator turns grey with dashes.
    if (const auto moisture = record.Moisture()) {
        FreshIndicator(i, *moisture, cells[kDetailedT2]);
    } else {
        GreyIndicator(i, kDashes);
    }
    // The trend point is added after the tables, only for archivable records, and with the
    // client's current day.
    if (sink_ && record.archivable) sink_->AddTrendPoint(record, CurrentDay());
}

void MeterClient::WriteShortRow(const MeasurementRecord& record, const QStringList& cells) {
    const int i = record.channel;
    GridModel& s = smallTable_;
    // The name comes from the channel record that HandleMeasurement has just updated.
    s.SetText(i, kShortName, Channel(i).name);
    s.SetCell(i, kShortState, QStringLiteral("Получены данные"), kBlack);
    s.SetStyle(i, kShortState, GridModel::kRegular);
    s.SetPicture(i, kShortState, QImage());
    s.SetText(i, kShortTime, cells[kDetailedTime]);
    s.SetText(i, kShortMoisture, cells[kDetailedMoisture]);
    s.SetText(i, kShortDensity, cells[kDetailedDensity]);
    s.SetText(i, kShortTemperature, cells[kDetailedT2]);
    s.SetText(i, kShortAlarm, QStringLiteral("-"));
    // The last flag that is set wins; with none the cell keeps its colour.
    const std::uint8_t flags = record.limitFlags;
    const struct {
        std::uint8_t bit;
        const char* text;
        QColor color;
    } limits[] = {{protocol::kLimitMin, "Минимум", kMinimumGreen},
                  {protocol::kLimitMax, "Максимум", kMaximumViolet},
                  {protocol::kLimitAlarmMax, "Авар. максимум", kAlarmRed},
                  {protocol::kLimitSteam, "Пар", kAlarmRed}};
    // The order is minimum, maximum, alarm maximum, steam. With both the maximum and steam flags
    // set, the cell shows "Пар" in red.
    for (const auto& limit : limits) {
        if (flags & limit.bit) s.SetCell(i, kShortAlarm, QString::fromUtf8(limit.text), limit.color);
    }
    // The flag marks the channel that reported last.
    if (flagRow_ >= 0 && flagRow_ != i) s.SetPicture(flagRow_, kShortTime, QImage());
    s.SetPicture(i, kShortTime, pictures_.flag);
    flagRow_ = i;
}

void MeterClient::ShowState(int i, int code) {
    GridModel& s = smallTable_;
    GridModel& d = svodGrid_;
    // Each case returns early when the state cell already shows its text, so repeated messages do
    // not repaint the row. The not-polled cell is compared in lower case, as it is written below.
    const QString status = s.Text(i, kShortState);
    switch (code) {
    case protocol::kStateWaitingSensor:
        if (status == QStringLiteral("Идут измерения")) return;
        s.SetCell(i, kShortState, QStringLiteral("Идут измерения"), kBlack);
        s.SetStyle(i, kShortState, GridModel::kRegular);
        s.SetPicture(i, kShortState, pictures_.sandClock);
        break;
    case protocol::kStateNoSignal:
        if (status == QStringLiteral("Нет сигнала")) return;
        GreyIndicator(i, QStringLiteral("Нет сигнала"));
        s.SetPicture(i, kShortState, QImage());
        s.SetPicture(i, kShortMoisture, QImage());
        s.SetCell(i, kShortState, QStringLiteral("Нет сигнала"), kAlarmRed);
        s.SetStyle(i, kShortState, GridModel::kRegular);
        for (int c = kShortMoisture; c <= kShortAlarm; ++c) s.SetText(i, c, QStringLiteral("-"));
        // The time is copied from the detailed table's column 1 before the next line overwrites
        // that column with dashes.
        s.SetText(i, kShortTime, d.Text(i, 1));
        for (int c = 1; c <= 9; ++c) d.SetText(i, c, QStringLiteral("-"));
        d.SetText(i, 2, QStringLiteral("Нет сигнала"));
        break;
    case protocol::kStateNotPolled:
        if (status == QStringLiteral("не подключен")) return;
        GreyIndicator(i, QStringLiteral("Не подключен"));
        s.SetPicture(i, kShortState, QImage());
        s.SetPicture(i, kShortMoisture, QImage());
        s.SetCell(i, kShortState, QStringLiteral("не подключен"), kScrollBarColor);
        s.SetStyle(i, kShortState, GridModel::kItalic);
        // Not polled dashes detailed columns 1..8, while no signal dashes 1..9.
        for (int c = 1; c <= 8; ++c) d.SetText(i, c, QStringLiteral("-"));
        d.SetText(i, 2, QStringLiteral("не подключен"));
        break;
    // Any other code only refreshes the name cell below.
    default:
        break;
    }
    s.SetText(i, kShortName, Channel(i).name);
}

// With a reload value of 3 the countdown goes 3→2→1→0 over three ticks. The fourth tick without a
// message marks the channel and reloads the countdown.
void MeterClient::NoDataChannelTimerTimer() {
    for (int i = 0; i < kChannelCount; ++i) {
        int& left = noDataCountdown_[static_cast<std::size_t>(i)];
        if (left > 0) {
            --left;
            continue;
        }
        left = noDataReload_[static_cast<std::size_t>(i)];
        GridModel& s = smallTable_;
        // An already marked channel still gets its countdown reloaded, but it is not repainted.
        if (s.Text(i, kShortState) == kNoData) continue;
        GreyIndicator(i, QStringLiteral("Нет данных"));
        s.SetCell(i, kShortState, kNoData, kScrollBarColor);
        for (int c : {kShortTime, kShortMoisture, kShortState}) s.SetPicture(i, c, QImage());
        // The flag picture was just removed from this row, so the row is no longer tracked as the
        // flagged one.
        if (flagRow_ == i) flagRow_ = -1;
        s.SetStyle(i, kShortState, GridModel::kItalic);
        // This blanks every short column from kShortName up to, but not including, the state
        // column.
        for (int c = kShortName; c < kShortState; ++c) s.SetText(i, c, QString());
        // Detailed columns 1 to kDetailedColumns − 2 are blanked. Column 2 then gets the no-data
        // text.
        for (int c = 1; c <= kDetailedColumns - 2; ++c) svodGrid_.SetText(i, c, QString());
        svodGrid_.SetText(i, 2, kNoData);
    }
}

// ---------------------------------------------------------------------------------------------
// Indicators

void MeterClient::SetIndicator(int i, const IndicatorState& state) {
    indicators_[static_cast<std::size_t>(i)] = state;
    emit indicatorChanged(i);
}

void MeterClient::FreshIndicator(int i, double moisture, const QString& temperatureText) {
    IndicatorState state;
    state.color = kBlack;
    state.lower = FormatGeneral(moisture, 4) + QLatin1Char('%');
    state.upper = temperatureText + QStringLiteral(" Град С");
    // The cast truncates, so a moisture of 12.9 puts the indicator at 12.
    state.position = static_cast<int>(moisture);
    SetIndicator(i, state);
}

void MeterClient::GreyIndicator(int i, const QString& text) {
    IndicatorState state;
    state.color = kIndicatorSilver;
    state.upper = text;
    // The lower text stays empty, as a default IndicatorState leaves it.
    state.position = 0;
    SetIndicator(i, state);
}

// ---------------------------------------------------------------------------------------------
// Channel page

void MeterClient::SetChannelLabel(int i) {
    archive_->ShowCurrentLabel(i);
}

void MeterClient::cbChannelSwitchChange(int i) {
    // An index outside the channels is ignored, for example -1 from a combo box with no current
    // item.
    if (i < 0 || i >= kChannelCount) return;
    selectedChannel_ = i;
    // The grid is cleared before today's file loads, so a channel without a file shows an empty
    // page. The page is then marked as live again.
    channelGrid_.Clear();
    if (sink_) sink_->LoadTodayToChannelPage(i);
    archive_->SetChannelPageFromFile(false);
    SetChannelLabel(i);
}

}  // namespace qv8t::meterview
