#include "qv8t/common/dayfile.h"
#include "qv8t/common/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qv8t/common/text1251.h"

namespace qv8t::common {

QString MonthName(int month) {
    static const char* const kNames[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                           "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    if (month < 1 || month > 12) return {};
    return QString::fromUtf8(kNames[month - 1]);
}

QString DayFolder(const QString& root, int year, int month, int day) {
    const QString monthName = MonthName(month);
    if (monthName.isEmpty() || root.isEmpty()) return {};
    QString folder = root;
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder + QString::number(year) + u'/' + monthName + u'/' + QString::number(day);
}

QString DayFileName(int channelNumber) {
    return QStringLiteral("Измерения по каналу ") + QString::number(channelNumber) + QStringLiteral(".mes");
}

QString DayFilePath(const QString& root, int year, int month, int day, int channelNumber) {
    const QString folder = DayFolder(root, year, month, day);
    return folder.isEmpty() ? QString() : folder + u'/' + DayFileName(channelNumber);
}

QByteArray DayFileLine(const QStringList& cells) {
    QByteArray line;
    line.reserve(cells.size() * 8 + 2);
    for (const QString& cell : cells) {
        if (cell.isEmpty()) {
            line += '-';
        } else {
            QByteArray bytes = ToCp1251(cell);
            // A TAB or line end inside a cell (a name's stray bytes) would shift every later cell
            // of the line when it is read back.
            for (char& b : bytes) {
                if (b == '\t' || b == '\r' || b == '\n') b = ' ';
            }
            line += bytes;
        }
        line += '\t';
    }
    line += "\r\n";
    return line;
}

std::optional<QString> DayAppendError(DayAppend result, const QString& path) {
    switch (result) {
    case DayAppend::FolderFailed:
        return QStringLiteral("Невозможно создать каталог хранения архива");
    case DayAppend::CreateFailed:
        return QStringLiteral("Невозможно создать файл архива");
    case DayAppend::OpenFailed:
        return QStringLiteral("Невозможно открыть для записи файл архива ") + QDir::toNativeSeparators(path);
    case DayAppend::Written:
    case DayAppend::NoMonth:
        break;
    }
    return std::nullopt;
}

DayAppend DayFileWriter::Append(int year, int month, int day, int channelNumber, const QStringList& cells) {
    const DayAppend result = AppendDayLine(root_, year, month, day, channelNumber, headers_, cells);
    if (const auto text = DayAppendError(result, DayFilePath(root_, year, month, day, channelNumber))) prompt_.ErrorOnce(*text);
    return result;
}

DayAppend AppendDayLine(const QString& root, int year, int month, int day, int channelNumber,
                        const QStringList& headers, const QStringList& cells) {
    if (MonthName(month).isEmpty()) return DayAppend::NoMonth;
    const QString folder = DayFolder(root, year, month, day);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return DayAppend::FolderFailed;

    QFile file(folder + u'/' + DayFileName(channelNumber));
    QByteArray bytes;
    qint64 size = 0;
    if (QFileInfo::exists(file.fileName())) {
        // Unbuffered: a short write (a full disk) shows in write()'s result, and the file can be
        // cut back before anything else reaches it.
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return DayAppend::OpenFailed;
        size = file.size();
        if (size > 0) {
            // Read access only to look at the last byte; nothing before the end is ever rewritten.
            char last = 0;
            if (!file.seek(size - 1) || !file.getChar(&last)) return DayAppend::OpenFailed;
            if (last != '\n') bytes += "\r\n";
        }
        if (!file.seek(size)) return DayAppend::OpenFailed;
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        return DayAppend::CreateFailed;
    }
    // An empty file (its creation failed half-way before) gets its header too: the reader takes
    // the first line for one.
    if (size == 0) bytes += DayFileLine(headers);
    bytes += DayFileLine(cells);
    // A line goes in whole or not at all: after a short write the file is cut back to where it
    // ended, so no partial line stays behind when space returns.
    if (file.write(bytes) != bytes.size()) {
        file.resize(size);
        return DayAppend::OpenFailed;
    }
    file.close();
    return file.error() == QFileDevice::NoError ? DayAppend::Written : DayAppend::OpenFailed;
}

std::optional<QByteArray> ReadDayFile(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

QString DecodeDayCell(std::string_view cell) {
    return FromCp1251(QByteArray::fromRawData(cell.data(), static_cast<qsizetype>(cell.size())));
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int Digit(char c) { return c - '0'; }

}  // namespace

std::optional<int> ParseDayTime(std::string_view cell) {
    if (cell.size() != 8 || cell[2] != ':' || cell[5] != ':') return std::nullopt;
    for (std::size_t k : {0, 1, 3, 4, 6, 7}) {
        if (!IsDigit(cell[k])) return std::nullopt;
    }
    const int h = Digit(cell[0]) * 10 + Digit(cell[1]);
    const int m = Digit(cell[3]) * 10 + Digit(cell[4]);
    const int s = Digit(cell[6]) * 10 + Digit(cell[7]);
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return h * 3600 + m * 60 + s;
}

std::optional<double> ParseDayNumber(std::string_view cell) {
    std::size_t k = 0;
    const std::size_t n = cell.size();
    while (k < n && cell[k] == ' ') ++k;
    bool negative = false;
    if (k < n && (cell[k] == '-' || cell[k] == '+')) negative = cell[k++] == '-';

    // Up to 19 significant digits in an integer, the rest only shift the exponent.
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    int digits = 0;
    auto take = [&](char c, bool fraction) {
        ++digits;
        if (significant < 19) {
            if (mantissa != 0 || c != '0') ++significant;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(Digit(c));
            if (fraction) --exponent;
        } else if (!fraction) {
            ++exponent;
        }
    };
    while (k < n && IsDigit(cell[k])) take(cell[k++], false);
    if (k < n && (cell[k] == ',' || cell[k] == '.')) {
        ++k;
        while (k < n && IsDigit(cell[k])) take(cell[k++], true);
    }
    if (digits == 0) return std::nullopt;
    if (k < n && (cell[k] == 'e' || cell[k] == 'E')) {
        ++k;
        bool expNegative = false;
        if (k < n && (cell[k] == '-' || cell[k] == '+')) expNegative = cell[k++] == '-';
        if (k >= n || !IsDigit(cell[k])) return std::nullopt;
        int e = 0;
        while (k < n && IsDigit(cell[k])) {
            if (e < 10000) e = e * 10 + Digit(cell[k]);
            ++k;
        }
        exponent += expNegative ? -e : e;
    }
    while (k < n && cell[k] == ' ') ++k;
    if (k != n) return std::nullopt;

    // Exact powers of ten up to 1e22 keep the usual texts ("12,34") correctly rounded.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double value = static_cast<double>(mantissa);
    int e = exponent;
    while (e > 22) {
        value *= 1e22;
        e -= 22;
    }
    while (e < -22) {
        value /= 1e22;
        e += 22;
    }
    value = e >= 0 ? value * kPow10[e] : value / kPow10[-e];
    return negative ? -value : value;
}

}  // namespace qv8t::common
