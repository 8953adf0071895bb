/*
 * Tests the conversions in qv8t numbers. StrToInt and TryStrToInt read decimal or "$"/"0x" hex in
 * the 32-bit range: on bad text the first throws ConversionError with a fixed message, and the
 * second returns no value. StrToFloat takes the default QLocale's decimal separator or a point.
 * FormatGeneral writes a value to a given count of significant digits with that separator.
 * LocaleScope pins the default locale for each test, because the float parsing and the formatting
 * depend on it.
 */
#include "qv8t/common/numbers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using qv8t::common::ConversionError;
using qv8t::common::FormatGeneral;
using qv8t::common::StrToFloat;
using qv8t::common::StrToInt;
using qv8t::common::TryStrToInt;

// Pins the locale for one test and puts the previous one back.
class LocaleScope {
public:
    // Saves the current default before replacing it, and the destructor puts it back, so one
    // test's locale does not carry into the next.
    explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The message a failed conversion shows, or "" when it did not fail.
template <typename F>
QString FailureMessage(F&& convert) {
    // Also checks that what() and Message() carry the same text; returns an empty QString when
    // convert does not throw.
    try {
        convert();
    } catch (const ConversionError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), e.Message());
        return e.Message();
    }
    return {};
}

struct IntCase {
    const char* text;
    int value;
};

TEST(StrToInt, AcceptsDecimalAndHexInThe32BitRange) {
    // Blanks are allowed before the number, and a sign may stand before the hex prefix;
    // "$7FFFFFFF" is the largest hex value accepted.
    const IntCase cases[] = {
        {"0", 0},           {"5", 5},          {"-5", -5},           {"+7", 7},
        {"007", 7},         {"  42", 42},      {"$1F", 31},          {"$ff", 255},
        {"0x1f", 31},       {"0X10", 16},      {"-$10", -16},        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},              {"$7FFFFFFF", INT_MAX}, {"-0x80000000", INT_MIN},
        {"300", 300},  // no range check beyond 32 bits: callers keep the low 8 bits themselves
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(StrToInt(text), c.value) << c.text;
        EXPECT_EQ(TryStrToInt(text), c.value) << c.text;
    }
}

TEST(StrToInt, RefusesEverythingElseWithTheSystemMessage) {
    // Trailing blanks, group separators, hex beyond 31 bits such as "$80000000", and non-ASCII
    // digits are all refused.
    const char* cases[] = {
        "",     " ",    "5 ",  "1 000", "abc",  "12a",        "1.5",         "1,5",      "1e3",
        "--5",  "+-5",  "-",   "$",     "0x",   "$G",         "2147483648",  "-2147483649",
        "$80000000",   "$FFFFFFFF",     "99999999999999999999", "٣",  // Arabic-Indic three
        "５",  // full-width five
    };
    for (const char* c : cases) {
        const QString text = QString::fromUtf8(c);
        EXPECT_EQ(FailureMessage([&] { StrToInt(text); }), QStringLiteral("'%1' is not a valid integer value").arg(text))
            << c;
        EXPECT_FALSE(TryStrToInt(text).has_value()) << c;
    }
    // A null QString is quoted as an empty pair of quotes in the message.
    EXPECT_EQ(FailureMessage([] { StrToInt(QString()); }), QStringLiteral("'' is not a valid integer value"));
}

struct FloatCase {
    const char* text;
    double value;
};

TEST(StrToFloat, TakesTheLocaleSeparatorAndThePoint) {
    LocaleScope ru(kRussian);
    // Under the Russian locale both comma and point are decimal marks; "5," and ",5" are accepted
    // and the exponent letter may be either case.
    const FloatCase cases[] = {
        {"12,34", 12.34}, {"12.34", 12.34}, {"-5,2", -5.2}, {"+3", 3},    {" 3,5 ", 3.5},
        {",5", 0.5},      {"5,", 5},        {"1,5E3", 1500}, {"2e-2", 0.02}, {"0", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(StrToFloat, RefusesBadTextWithTheSystemMessage) {
    LocaleScope ru(kRussian);
    // Group separators, including the no-break space, are refused, and so are infinity, NaN and a
    // value past the double range such as "1e999".
    const char* cases[] = {"",    " ",     "abc", "1,2,3", "1.2,3", "1 000,5", "1\u00a0000,5", "1e",
                           "1,5x", "--1", "inf", "nan",   "1e999", ",",      "E5"};
    for (const char* c : cases) {
        const QString text = QString::fromUtf8(c);
        EXPECT_EQ(FailureMessage([&] { StrToFloat(text); }),
                  QStringLiteral("'%1' is not a valid floating point value").arg(text))
            << c;
    }
}

// Under the English locale the comma is refused rather than read as a decimal mark or a group
// separator.
TEST(StrToFloat, CommaIsNoSeparatorWhereTheLocaleUsesThePoint) {
    LocaleScope en(kEnglish);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("12.34")), 12.34);
    EXPECT_THROW(StrToFloat(QStringLiteral("12,34")), ConversionError);
}

struct FormatCase {
    double value;
    int digits;
    const char* text;
};

TEST(FormatGeneral, RussianTexts) {
    LocaleScope ru(kRussian);
    // digits counts significant digits. 123456 with 5 digits becomes "1,2346E5", and -0.0000015
    // becomes "-1,5E-6" while 0.00001 stays plain. Trailing zeros are dropped, and -0.0 prints
    // without a sign.
    const FormatCase cases[] = {
        {1234 * 0.01, 6, "12,34"},   // binary 12.340000000000001
        {1230 * 0.01, 6, "12,3"},    {-52 * 0.1, 5, "-5,2"},     {7654 * 0.1, 5, "765,4"},
        {65535 * 0.01, 6, "655,35"}, {65535 * 0.1, 5, "6553,5"}, {-10, 5, "-10"},
        {0, 5, "0"},                 {-0.0, 5, "0"},              {2155 / 10.0, 15, "215,5"},
        {45 / 1000.0, 15, "0,045"},  {0.1 + 0.2, 15, "0,3"},     {12.3456, 4, "12,35"},
        {9.99996, 5, "10"},          // rounding carries into a new digit
        {123456, 6, "123456"},       {0.00001, 5, "0,00001"},    {-0.0000015, 5, "-1,5E-6"},
        {123456, 5, "1,2346E5"},     {1e20, 15, "1E20"},         {-3276.8, 5, "-3276,8"},
        {1.0 / 3, 0, "0,3"},         // fewer than one digit is taken as one
        // Exact ties round away from zero; a binary value just below a tie rounds down.
        {0.125, 2, "0,13"},          {-0.125, 2, "-0,13"},       {1002.5, 4, "1003"},
        {2.675, 3, "2,67"},          // 2.67499999999999982236431605997495353221893310546875
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value, c.digits), QString::fromUtf8(c.text)) << c.value << " / " << c.digits;
    }
}

TEST(FormatGeneral, FollowsTheLocaleSeparatorAndNamesNonNumbers) {
    LocaleScope en(kEnglish);
    EXPECT_EQ(FormatGeneral(1234 * 0.01, 6), QStringLiteral("12.34"));
    // NaN and infinity print as upper-case names, not as digits.
    EXPECT_EQ(FormatGeneral(-1234567, 15), QStringLiteral("-1234567"));  // no group separators
    EXPECT_EQ(FormatGeneral(std::numeric_limits<double>::quiet_NaN(), 5), QStringLiteral("NAN"));
    EXPECT_EQ(FormatGeneral(-std::numeric_limits<double>::infinity(), 5), QStringLiteral("-INF"));
}

TEST(FormatGeneral, ReadsBackThroughStrToFloat) {
    LocaleScope ru(kRussian);
    // Hundredths up to 65535, formatted to 6 digits, must read back within 1e-9.
    for (int hundredths : {0, 1, 99, 1234, 32767, 65535}) {
        const double v = hundredths * 0.01;
        EXPECT_NEAR(StrToFloat(FormatGeneral(v, 6)), v, 1e-9) << hundredths;
    }
}

}  // namespace
