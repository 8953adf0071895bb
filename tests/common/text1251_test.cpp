/*
 * Tests conversion between QString and code page 1251 bytes: fixed byte pairs in both directions,
 * a Russian text round trip, all 256 byte values, replacement of unmappable characters by '?', and
 * agreement of the built-in upper-half table with ICU when Qt provides it.
 */
#include "qv8t/common/text1251.h"

#include <gtest/gtest.h>

namespace {

using qv8t::common::FromCp1251;
using qv8t::common::ToCp1251;

// Takes unsigned values so that high bytes such as 0xCA can be listed without a cast each.
QByteArray Bytes(std::initializer_list<unsigned char> list) {
    QByteArray out;
    for (unsigned char b : list) out.append(static_cast<char>(b));
    return out;
}

TEST(Cp1251, KnownBytesBothWays) {
    struct Case {
        const char* text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Канал", Bytes({0xCA, 0xE0, 0xED, 0xE0, 0xEB})},
        {"Ёё№", Bytes({0xA8, 0xB8, 0xB9})},
        {"€ – «»", Bytes({0x88, 0x20, 0x96, 0x20, 0xAB, 0xBB})},
        {"Aя\t1\r\n", Bytes({0x41, 0xFF, 0x09, 0x31, 0x0D, 0x0A})},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ToCp1251(text), c.bytes) << c.text;
        EXPECT_EQ(FromCp1251(c.bytes), text) << c.text;
    }
}

TEST(Cp1251, RussianTextRoundTrips) {
    const QString text = QString::fromUtf8(
        "Измерения по каналу 12: Влажность 12,34%, ЪЫЬЭЮЯ ъыьэюя ЁЖЗ ёжз. Не подключен; Терминал10");
    EXPECT_EQ(FromCp1251(ToCp1251(text)), text);
}

TEST(Cp1251, EveryByteDecodesAndEncodesBack) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = FromCp1251(all);
    // Every byte must decode to exactly one UTF-16 unit and encode back to itself, so the mapping
    // is one-to-one over all 256 values.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1251(text), all);
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // One '?' per character, a character beyond the BMP included.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("a中bÿc😀d")), QByteArray("a?b?c?d"));
    EXPECT_EQ(ToCp1251(QString(QChar(0xD800))), QByteArray("?"));  // a lone surrogate
}

TEST(Cp1251, BuiltInTableMatchesIcu) {
    // Without ICU the built-in table is the only source, so there is nothing to compare it with.
    // Otherwise bytes 0x80 to 0xFF are decoded and must equal the table.
    if (!qv8t::common::detail::Cp1251FromIcu()) GTEST_SKIP() << "this Qt has no ICU; the built-in table is in use";
    QByteArray upper;
    for (int b = 0x80; b < 256; ++b) upper.append(static_cast<char>(b));
    EXPECT_EQ(FromCp1251(upper), qv8t::common::detail::Cp1251BuiltInTable());
}

}  // namespace
