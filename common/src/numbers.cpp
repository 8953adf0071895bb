#include "qv8t/common/numbers.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace qv8t::common {

ConversionError::ConversionError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int> TryStrToInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading blanks are skipped, as the run-time conversion whose messages we show does;
    // anything after the number, trailing blanks included, is an error.
    while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n) return std::nullopt;  // nothing, a lone sign or a lone prefix

    // Magnitude limit: 2^31 for a negative number, 2^31 - 1 otherwise. Hex is held to the same
    // range: "$FFFFFFFF" is refused rather than silently read as -1.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        int digit = -1;
        if (base == 10) {
            if (IsAsciiDigit(c)) digit = c.unicode() - '0';
        } else {
            digit = HexValue(c);
        }
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

namespace {

[[noreturn]] void ThrowNotInteger(const QString& text) {
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

}  // namespace

int StrToInt(const QString& text) {
    if (const auto value = TryStrToInt(text)) return *value;
    ThrowNotInteger(text);
}

int DigitsToInt(const QString& text) {
    if (!std::all_of(text.begin(), text.end(), IsAsciiDigit)) ThrowNotInteger(text);
    return StrToInt(text);
}

double StrToFloat(const QString& text) {
    // Blanks around the number are allowed; the decimal separator is the locale's or '.';
    // group separators are not. An exponent ("1,5E3") is accepted.
    const QString decimal = QLocale().decimalPoint();
    const QString trimmed = [&] {
        qsizetype b = 0, e = text.size();
        while (b < e && text.at(b) == QLatin1Char(' ')) ++b;
        while (e > b && text.at(e - 1) == QLatin1Char(' ')) --e;
        return text.mid(b, e - b);
    }();

    std::string ascii;  // the number rewritten for from_chars: sign, digits, '.', exponent
    qsizetype i = 0;
    const qsizetype n = trimmed.size();
    bool negative = false;
    if (i < n && (trimmed.at(i) == QLatin1Char('-') || trimmed.at(i) == QLatin1Char('+'))) {
        negative = trimmed.at(i) == QLatin1Char('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = trimmed.at(i);
        if (IsAsciiDigit(c)) {
            ascii.push_back(static_cast<char>(c.unicode()));
            ++mantissaDigits;
        } else if (!seenPoint && c == QLatin1Char('.')) {
            ascii.push_back('.');
            seenPoint = true;
        } else if (!seenPoint && !decimal.isEmpty() && QStringView(trimmed).mid(i).startsWith(decimal)) {
            ascii.push_back('.');
            seenPoint = true;
            i += decimal.size() - 1;
        } else {
            break;
        }
    }
    bool ok = mantissaDigits > 0;
    if (ok && i < n) {
        // Only an exponent may follow: E, optional sign, at least one digit, then the end.
        ok = trimmed.at(i) == QLatin1Char('e') || trimmed.at(i) == QLatin1Char('E');
        ascii.push_back('e');
        ++i;
        if (ok && i < n && (trimmed.at(i) == QLatin1Char('-') || trimmed.at(i) == QLatin1Char('+'))) {
            ascii.push_back(static_cast<char>(trimmed.at(i).unicode()));
            ++i;
        }
        int exponentDigits = 0;
        for (; ok && i < n && IsAsciiDigit(trimmed.at(i)); ++i, ++exponentDigits) {
            ascii.push_back(static_cast<char>(trimmed.at(i).unicode()));
        }
        ok = ok && exponentDigits > 0 && i == n;
    }
    double value = 0;
    if (ok) {
        const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        // Out of range (beyond the double range either way) is refused like any other bad text.
        ok = ec == std::errc() && end == ascii.data() + ascii.size();
    }
    if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return negative ? -value : value;
}

QString FormatGeneral(double value, int digits) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    digits = std::clamp(digits, 1, 17);

    // Round to the wanted significant digits first, in decimal: 1234 * 0.01 is
    // 12.340000000000001 in binary and has to come out as 12,34. The rounding works on the
    // exact decimal expansion of the binary value (100 digits hold it for every range we
    // show), half away from zero: 1002.5 to four digits is 1003, as people round.
    char buf[128];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 99);
    const std::string sci(buf, res.ptr);  // "-1.2340000...e+01"
    const std::size_t ePos = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string exact;
    for (std::size_t k = 0; k < ePos; ++k) {
        if (sci[k] >= '0' && sci[k] <= '9') exact.push_back(sci[k]);
    }
    int exponent = std::stoi(sci.substr(ePos + 1));
    std::string mantissa = exact.substr(0, static_cast<std::size_t>(digits));
    if (exact[static_cast<std::size_t>(digits)] >= '5') {
        int k = digits - 1;
        while (k >= 0 && mantissa[static_cast<std::size_t>(k)] == '9') mantissa[static_cast<std::size_t>(k--)] = '0';
        if (k >= 0) {
            ++mantissa[static_cast<std::size_t>(k)];
        } else {  // 9.99.. became 10.0..
            mantissa.insert(mantissa.begin(), '1');
            mantissa.pop_back();
            ++exponent;
        }
    }
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    if (mantissa == "0") return QStringLiteral("0");  // also -0

    const QString point = QLocale().decimalPoint();
    QString out = negative ? QStringLiteral("-") : QString();
    const int count = static_cast<int>(mantissa.size());
    if (exponent < -5 || exponent >= digits) {
        // Beyond what the programs show: d,dddE-n.
        out += QLatin1Char(mantissa[0]);
        if (count > 1) out += point + QString::fromLatin1(mantissa.data() + 1, count - 1);
        out += QLatin1Char('E') + QString::number(exponent);
        return out;
    }
    if (exponent < 0) {
        out += QLatin1Char('0') + point + QString(-exponent - 1, QLatin1Char('0')) +
               QString::fromLatin1(mantissa.data(), count);
        return out;
    }
    const int intDigits = exponent + 1;
    if (count <= intDigits) {
        out += QString::fromLatin1(mantissa.data(), count) + QString(intDigits - count, QLatin1Char('0'));
    } else {
        out += QString::fromLatin1(mantissa.data(), intDigits) + point +
               QString::fromLatin1(mantissa.data() + intDigits, count - intDigits);
    }
    return out;
}

}  // namespace qv8t::common
