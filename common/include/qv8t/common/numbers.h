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

// Decimal integer: leading blanks, an optional sign, then decimal digits or hex after "$"/"0x"
// ("$1F", "-0x10"), and nothing after them (a trailing blank is an error); the value must fit
// 32 bits signed. Throws ConversionError("'%s' is not a valid integer value"), %s the text as
// given ("'' is not a valid integer value" for empty text).
int StrToInt(const QString& text);
// Real number, blanks around it allowed, with '.' or the locale's decimal separator, no group
// separators, optional exponent ("1,5E3"); throws
// ConversionError("'%s' is not a valid floating point value").
double StrToFloat(const QString& text);
// StrToInt of a text of decimal digits only: no blank, sign or hex prefix. For fields that are
// digits by definition (a client's request "NNv"), where " 12" or "+1" must not pass.
int DigitsToInt(const QString& text);
// StrToInt without the exception.
std::optional<int> TryStrToInt(const QString& text);

// "General format": the shortest text of value with at most `digits` significant digits, no
// trailing zeros, no group separators, the locale's decimal separator and '-' as minus.
// 12.34 -> "12,34", -5.2 -> "-5,2" in a Russian locale. An exponent ("1,5E-6", "1E20") appears
// only below 0.00001 or with more integer digits than `digits`. NaN/infinity: "NAN", "INF", "-INF".
QString FormatGeneral(double value, int digits);

}  // namespace qv8t::common
