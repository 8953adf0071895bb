/*
 * Decodes a relayed measurement message into a MeasurementRecord and turns that record into its
 * ten detailed-table texts. DecodeMeasurement rejects channels out of range and messages too short
 * for the name. It stops filling after the state when the state is not valid. The scaled Moisture
 * and Density getters feed the formatting, so a quantity that the type byte does not name shows as
 * "---".
 */
#include "measurementrecord.h"

#include <QDate>

#include "qv8t/common/numbers.h"
#include "qv8t/common/text1251.h"
#include "schema.h"

namespace qv8t::meterview {

using common::FormatGeneral;

namespace {

constexpr std::size_t kMinimumMessage = 12;  // the name rule needs 10 bytes before the LRC

// Zero-pads to two digits, 7 giving "07"; longer values are left whole, since rightJustified does
// not truncate by default.
QString TwoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

}  // namespace

// Scaled by division: the same double as the shown text read back ("12,34" -> 1234 / 100).
std::optional<double> MeasurementRecord::Moisture() const {
    if (quantityType != protocol::kQuantityMoisture) return std::nullopt;
    return mainValue / 100.0;
}

std::optional<double> MeasurementRecord::Density() const {
    if (quantityType != protocol::kQuantityDensity) return std::nullopt;
    // Tenths of kg/m3: a main value of 8125 gives 812.5.
    return mainValue / 10.0;
}

std::optional<MeasurementRecord> DecodeMeasurement(protocol::ByteView message) {
    const protocol::MeasurementView m(message);
    if (m.Channel() >= kChannelCount || m.Length() < kMinimumMessage) return std::nullopt;
    MeasurementRecord r;
    r.channel = m.Channel();
    // A zero byte among the name's bytes ends the name there.
    const std::string_view raw = m.Name();
    // find returns npos when there is no zero byte, and substr(0, npos) then keeps all the name
    // bytes.
    const std::string_view name = raw.substr(0, raw.find('\0'));
    r.name = common::FromCp1251(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    r.state = m.State();
    // An invalid-state record keeps default values past its state: quantity type 0, so both
    // quantities show "---", and archivable false.
    if (r.state != protocol::kStateValid) return r;
    r.sensorAddress = m.SensorAddress();
    r.stamp = m.MeasurementStamp();
    // A shorter message would give its name bytes for the date.
    r.archivable = m.Length() == protocol::kRelayedMeasurementLength && r.stamp.InRange() &&
                   QDate::isValid(2000 + r.stamp.year, r.stamp.month, r.stamp.day);
    r.quantityType = m.QuantityType();
    r.mainValue = m.MainValue();
    r.t1 = m.T1();
    r.t2 = m.T2();
    r.period1 = m.Period1();
    r.cs1 = m.CS1();
    r.cs2 = m.CS2();
    r.limitFlags = m.LimitFlags();
    return r;
}

QStringList DetailedHeaders() {
    return {QStringLiteral("Имя канала"), QStringLiteral("Время"),  QStringLiteral("Адрес датчика"),
            QStringLiteral("Влажность, %"), QStringLiteral("Плотность, кг/м3"), QStringLiteral("T1"),
            QStringLiteral("T2"), QStringLiteral("период 1"), QStringLiteral("СS1"), QStringLiteral("СS2")};
}

QStringList DetailedCells(const MeasurementRecord& r) {
    // Shown in the moisture or density cell when the quantity type is not that quantity.
    const QString dashes = QStringLiteral("---");
    const auto moisture = r.Moisture();
    const auto density = r.Density();
    // Same order as DetailedHeaders. The time is zero-padded (9:05:03 gives "09:05:03"), and the
    // T2 cell takes Temperature, so T1 and T2 share the tenths scaling.
    return {r.name,
            TwoDigits(r.stamp.hour) + QLatin1Char(':') + TwoDigits(r.stamp.minute) + QLatin1Char(':') + TwoDigits(r.stamp.second),
            QString::number(r.sensorAddress),
            moisture ? FormatGeneral(*moisture, 6) : dashes,
            density ? FormatGeneral(*density, 5) : dashes,
            FormatGeneral(r.t1 / 10.0, 5),
            FormatGeneral(r.Temperature(), 5),
            QString::number(r.period1),
            FormatGeneral(r.cs1 / 10.0, 5),
            FormatGeneral(r.cs2 / 10.0, 5)};
}

}  // namespace qv8t::meterview
