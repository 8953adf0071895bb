// Strict number conversion with the system's messages, and locale number texts.
#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace qv8t::common {

// Thrown by the strict conversions; what() / Message() is the text shown to the user,
// e.g. "'abc' is not a valid integer value".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};

// Decimal integer (optional sign, surrounding blanks allowed, hex "$1F"/"0x1F" too); throws
// ConversionError("'%s' is not a valid integer value").
int StrToInt(const QString& text);
// Real number with '.' or the locale's decimal separator; throws
// ConversionError("'%s' is not a valid floating point value").
double StrToFloat(const QString& text);
std::optional<int> TryStrToInt(const QString& text);

// "General format": the shortest text of value with at most `digits` significant digits, no
// trailing zeros, no exponent in the ranges we show, the locale's decimal separator.
// 12.34 -> "12,34", -5.2 -> "-5,2" in a Russian locale.
QString FormatGeneral(double value, int digits);

}  // namespace qv8t::common
