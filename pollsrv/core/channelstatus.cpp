/*
 * Turns a channel's outcome into the status cell and sensor version a grid shows: VerdictStatus
 * covers channels that gave no answer, and ShowAnswer starts a decoded answer at a green "Получены
 * данные" and overrides the status or version by the answer's state.
 */
#include "channelstatus.h"

#include "grids.h"

namespace qv8t::pollsrv {

namespace {

const QString kSensorType1 = QStringLiteral("ZEV.000.470.DTC.001");
const QString kSensorType2 = QStringLiteral("ZEV.000.470.DTC.002");

// The sensor type of a direct answer names the sensor's firmware.
std::optional<QString> SensorVersion(const protocol::MeasurementView& answer) {
    switch (answer.SensorType()) {
    case 1:
        return kSensorType1;
    case 2:
        return kSensorType2;
    default:
        return std::nullopt;
    }
}

}  // namespace

QString UnknownVersion() { return QStringLiteral("???"); }

StatusCell VerdictStatus(ChannelVerdict verdict) {
    switch (verdict) {
    case ChannelVerdict::NotConnected:
        return {QStringLiteral("-"), kBlack};
    case ChannelVerdict::PortBusy:
        return {QStringLiteral("COM порт занят!"), kRed};
    case ChannelVerdict::NoData:
        return {QStringLiteral("Нет данных от ЖТР"), kRed};
    case ChannelVerdict::NoAnswer:
        return {QStringLiteral("ЖТР не отвечает"), kRed};
    }
    // Reached only for a verdict value outside the four cases, which yields a default cell.
    return {};
}

AnswerShown ShowAnswer(const protocol::MeasurementView& answer) {
    const bool packed = answer.Form() == protocol::AnswerForm::Packed;
    // A packed answer only ever comes from the first sensor type; states 4 and 5 of a packed
    // answer keep "Получены данные".
    AnswerShown shown{{QStringLiteral("Получены данные"), kGreen}, packed ? std::optional(kSensorType1) : std::nullopt};
    switch (answer.State()) {
    case protocol::kStateValid:
        // Only valid and no-table direct answers read the version from the sensor type; waiting
        // and no-signal answers leave it empty.
        if (!packed) shown.version = SensorVersion(answer);
        break;
    case protocol::kStateWaitingSensor:
        shown.status = {QStringLiteral("ЖТР ожидает ответа от датчика"), kBlue};
        break;
    case protocol::kStateNoSignal:
        shown.status = {QStringLiteral("Нет сигнала от датчика (адрес ") + QString::number(answer.SensorAddress()) +
                            QStringLiteral(")"),
                        kRed};
        break;
    case protocol::kStateNoTable:
        shown.status = {QStringLiteral("Нет тарировочной таблицы"), kRed};
        if (!packed) shown.version = SensorVersion(answer);
        break;
    case protocol::kStateNotPolled:
        if (!packed) shown = {{QStringLiteral("ЖТР не опрашивает этот канал"), kBlue}, UnknownVersion()};
        break;
    case protocol::kStateBadChannel:
        if (!packed) shown = {{QStringLiteral("Недопустимый номер канала (0..7)"), kRed}, UnknownVersion()};
        break;
    default:
        break;  // "Получены данные" stays
    }
    return shown;
}

}  // namespace qv8t::pollsrv
