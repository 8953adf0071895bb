// Archive day files: one text file per channel and day below <root>/<year>/<month name>/<day>/,
// named "Измерения по каналу N.mes". Windows-1251, every cell followed by a TAB, lines ended by
// CR LF, a header line written when the file is created. The display client and the configurator
// write the same files with their own column sets, so the columns are the caller's data.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace qv8t::common {

// "Январь" .. "Декабрь" for 1..12; empty for any other number.
QString MonthName(int month);

// Folder of one day ("<root>/2012/Июнь/9"); empty when the month has no name or root is empty
// (an unset archive folder is never taken as the file system root).
QString DayFolder(const QString& root, int year, int month, int day);
// "Измерения по каналу 3.mes" for channel number 3 (1-based).
QString DayFileName(int channelNumber);
// DayFolder + "/" + DayFileName; empty when the folder is.
QString DayFilePath(const QString& root, int year, int month, int day, int channelNumber);

// One line of a day file: each cell in Windows-1251 followed by a TAB, then CR LF. An empty cell is
// written as "-"; a TAB, CR or LF inside a cell as a blank.
QByteArray DayFileLine(const QStringList& cells);

enum class DayAppend {
    Written,
    NoMonth,       // month outside 1..12: no folder, nothing written
    FolderFailed,  // the day folder could not be created (or the root is empty)
    CreateFailed,  // a new file could not be created
    OpenFailed,    // an existing file could not be opened, or the line could not be written
};

// Appends one line to the channel's day file, creating the folder with its parents and the file
// with its header line when missing (an existing empty file gets the header too). The file is
// opened and closed within the call. A file whose last line was cut short (no CR LF at its end)
// first gets its line ended, so the new line stays a line of its own. The line is written whole or
// not at all: a short write (a full disk) cuts the file back to its earlier size (OpenFailed).
DayAppend AppendDayLine(const QString& root, int year, int month, int day, int channelNumber,
                        const QStringList& headers, const QStringList& cells);
// The error message for a failed append of the file at `path`; nothing for Written and NoMonth.
std::optional<QString> DayAppendError(DayAppend result, const QString& path);

class Prompt;

// The day files of one program below one root folder, with that program's column set as data
// (the header line). Failures are told through the prompt, one box at a time: they repeat with
// every measurement while the program goes on behind the box.
class DayFileWriter {
public:
    DayFileWriter(QStringList headers, Prompt& prompt) : headers_(std::move(headers)), prompt_(prompt) {}
    void SetRoot(const QString& root) { root_ = root; }
    const QString& Root() const { return root_; }
    const QStringList& Headers() const { return headers_; }
    // One line (AppendDayLine) into channel `channelNumber`'s (1-based) file of the day; `year` is
    // the full year. A month outside 1..12 names no folder: nothing is written and nothing shown.
    DayAppend Append(int year, int month, int day, int channelNumber, const QStringList& cells);

private:
    QStringList headers_;
    Prompt& prompt_;
    QString root_;
};
// Reading. A cell keeps at most this many characters; the rest of a longer cell is dropped.
inline constexpr int kDayCellMax = 199;
// Cells of one line the scanner hands on; further cells of a longer line are dropped.
inline constexpr int kDayLineMaxCells = 16;

// The cells of one data line, as raw Windows-1251 bytes pointing into the scanned buffer.
struct DayLine {
    std::array<std::string_view, kDayLineMaxCells> cells;
    int count = 0;
    std::string_view Cell(int col) const { return col < count ? cells[static_cast<std::size_t>(col)] : std::string_view(); }
};

// Scans the bytes of a day file and calls onLine for every data line ended by CR LF. The first
// line (the header) is skipped. A cell is the text before a TAB; text after a line's last TAB is
// dropped; a CR not followed by LF is an ordinary character. A last line without CR LF (a write
// cut short) is not handed on. Returns the number of data lines.
template <class OnLine>
int ScanDayFile(std::string_view bytes, OnLine&& onLine);

// The whole file, or nothing when it cannot be opened for reading.
std::optional<QByteArray> ReadDayFile(const QString& path);

// A cell's text (Windows-1251).
QString DecodeDayCell(std::string_view cell);
// "hh:mm:ss" (hours 0..23, two-digit fields) -> seconds since midnight.
std::optional<int> ParseDayTime(std::string_view cell);
// A decimal number as the files hold it: optional sign, digits with ',' or '.' as the decimal
// separator, optional exponent ("1,5E-6"). Blanks around it are allowed. "---", "-" and any other
// text -> nothing.
std::optional<double> ParseDayNumber(std::string_view cell);

// ---------------------------------------------------------------------------------------------

template <class OnLine>
int ScanDayFile(std::string_view bytes, OnLine&& onLine) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Skip the header: everything up to the first CR LF.
    for (;;) {
        if (p >= end) return 0;
        if (p[0] == '\r' && p + 1 < end && p[1] == '\n') {
            p += 2;
            break;
        }
        ++p;
    }
    int lines = 0;
    DayLine line;
    const char* cellStart = p;
    while (p < end) {
        const char c = *p;
        if (c == '\t') {
            if (line.count < kDayLineMaxCells) {
                const auto length = std::min<std::size_t>(static_cast<std::size_t>(p - cellStart), kDayCellMax);
                line.cells[static_cast<std::size_t>(line.count++)] = std::string_view(cellStart, length);
            }
            cellStart = ++p;
        } else if (c == '\r' && p + 1 < end && p[1] == '\n') {
            onLine(static_cast<const DayLine&>(line));
            ++lines;
            line.count = 0;
            p += 2;
            cellStart = p;
        } else {
            ++p;
        }
    }
    return lines;
}

}  // namespace qv8t::common
