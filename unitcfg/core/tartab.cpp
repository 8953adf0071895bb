#include "tartab.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "commandengine.h"
#include "qv8t/common/logging.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "settingsfile.h"

namespace qv8t::unitcfg {

namespace p = protocol;

namespace {

constexpr int kBlocks = static_cast<int>(p::kCalibrationBlockCount);
constexpr int kPointsPerBlock = static_cast<int>(p::kCalibrationBlockPoints);
// Volumes above this many cubic metres do not fit in litres: the file is read in tens of litres.
constexpr double kLitresLimitM3 = 65.5;
const QString kEndLine = QStringLiteral("-");

bool ValidChannel(int channelNumber) { return channelNumber >= 1 && channelNumber <= static_cast<int>(p::kUnitChannelCount); }

// "%d\t%lf" as the C library reads it: blanks before either number, the TAB standing for any
// run of blanks; whatever follows the volume is ignored.
std::optional<std::pair<long long, double>> ParsePointLine(const QString& line) {
    const QByteArray bytes = line.toLatin1();
    const char* s = bytes.constData();
    char* end = nullptr;
    errno = 0;
    const long long level = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE) return std::nullopt;
    // The file's decimal point is '.', whatever the process locale (strtod would follow the C
    // library's: under Russian settings "20.241" would read as 20).
    const char* volumeStart = end;
    while (std::isspace(static_cast<unsigned char>(*volumeStart))) ++volumeStart;
    if (*volumeStart == '+') ++volumeStart;  // from_chars takes a '-' only
    const char* const textEnd = bytes.constData() + bytes.size();
    double volume = 0;
    const auto [volumeEnd, error] = std::from_chars(volumeStart, textEnd, volume);
    if (error != std::errc() || volumeEnd == volumeStart || !std::isfinite(volume)) return std::nullopt;
    return std::make_pair(level, volume);
}

// A cell holds a whole number 0..65535.
constexpr double kCellMax = 0xFFFF;
// A table's text file has at most a few hundred short lines; a larger file is no table and is
// refused before it is read.
constexpr qint64 kMaxTextFileBytes = 256 * 1024;
// A line quoted in a message is cut here: a file of one huge line must not make a huge box.
constexpr int kQuotedChars = 60;

QString Quoted(const QString& line) {
    return line.size() > kQuotedChars ? line.left(kQuotedChars) + QStringLiteral("…") : line;
}

// Volume from the file: cubic metres times the factor, rounded to single precision and cut
// toward zero (so 0.15 m3 gives 150 l, not 149). Nothing when that does not fit a cell.
std::optional<int> FileVolume(double cubicMetres, int factor) {
    const double volume = std::trunc(static_cast<float>(cubicMetres * factor));
    if (!std::isfinite(volume) || volume < 0 || volume > kCellMax) return std::nullopt;
    return static_cast<int>(volume);
}

QString CubicMetres(std::uint16_t volume, int divisor) {
    return QString::number(static_cast<double>(volume) / divisor, 'g', 8);
}

}  // namespace

TarTab::TarTab(CommandEngine& engine, SettingsFile& file, std::function<int()> answerWait, QObject* parent)
    : QObject(parent),
      engine_(engine),
      file_(file),
      table_(std::make_unique<common::GridModel>(
          kRows, QStringList{QStringLiteral("№"), QStringLiteral("Уровень, мм"), VolumeHeading(false)}, 1)),
      transfer_(engine, progress_, std::move(answerWait)) {
    connect(&progress_, &Progress::changed, this, &TarTab::changed);
    for (int r = 0; r < kRows; ++r) table_->SetText(r, kColPoint, QString::number(r + 1));
    table_->SetEditable([](int, int col) { return col == kColLevel || col == kColVolume; });
    engine_.SetAction(p::kCodeWriteCalibrationBlock, [this](p::ByteView m) { BlockWritten(m); });
    engine_.SetAction(p::kCodeReadCalibrationBlock, [this](p::ByteView m) { BlockRead(m); });
}

QString TarTab::VolumeHeading(bool tensOfLitres) {
    return tensOfLitres ? QStringLiteral("Объем, x10л") : QStringLiteral("Объем, л");
}

void TarTab::SetVolMore65535(bool tensOfLitres) {
    tensOfLitres_ = tensOfLitres;
    table_->SetHeaders({QStringLiteral("№"), QStringLiteral("Уровень, мм"), VolumeHeading(tensOfLitres)});
    emit changed();
}

// Set up before the first request goes out: its answer may be handled before the send returns.
void TarTab::Start(Mode mode) {
    mode_ = mode;
    const bool writing = mode == Mode::Write;
    transfer_.Start({writing ? QStringLiteral("Запись") : QStringLiteral("Чтение"), kBlocks, kBlocks,
                     writing ? QStringLiteral("Запись таблицы прервана") : QStringLiteral("Чтение таблицы прервано")});
}

void TarTab::SetCell(int row, int col, int value) { table_->SetText(row, col, QString::number(value)); }

// ---- Table and cells ------------------------------------------------------------------------

std::optional<p::CalibrationTable> TarTab::TableFromCells() {
    p::CalibrationTable table;
    table.marker = p::CalibrationTable::MarkerFor(tensOfLitres_);
    for (int r = 0; r < kRows; ++r) {
        for (int col : {kColLevel, kColVolume}) {
            const QString text = table_->Text(r, col);
            const auto value = common::TryStrToInt(text);
            // The unit keeps 16 bits: a larger number would reach it as another volume.
            if (!value || *value < 0 || *value > 0xFFFF) {
                engine_.Prompt().Error(QStringLiteral("Значение «%1» в строке %2, столбец «%3», недопустимо: разрешено целое число от 0 до 65535.")
                                           .arg(text)
                                           .arg(r + 1)
                                           .arg(table_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString()));
                return std::nullopt;
            }
            auto& point = table.points[static_cast<std::size_t>(r)];
            (col == kColLevel ? point.level : point.volume) = static_cast<std::uint16_t>(*value);
        }
    }
    return table;
}

void TarTab::CellsFromTable(const p::CalibrationTable& table) {
    for (int r = 0; r < kRows; ++r) {
        const auto& point = table.points[static_cast<std::size_t>(r)];
        SetCell(r, kColLevel, r == 0 ? 0 : point.level);
        SetCell(r, kColVolume, point.volume);
    }
}

// ---- Settings file --------------------------------------------------------------------------

bool TarTab::Load(int address, int channelNumber) {
    if (!ValidChannel(channelNumber)) return false;
    p::Bytes image;
    if (!file_.ReadBlock(address, p::CalibrationTableOffset(static_cast<std::size_t>(channelNumber)), p::kCalibrationTableSize, image)) {
        return false;
    }
    const p::CalibrationTable table = p::DecodeCalibrationTable(image);
    // A marker that is neither leaves the box as it is.
    if (table.marker == p::kMarkerTensOfLitres || table.marker == p::kMarkerLitres) SetVolMore65535(table.TensOfLitres());
    CellsFromTable(table);
    return true;
}

bool TarTab::Save(int address, int channelNumber, const p::CalibrationTable& table) {
    if (!ValidChannel(channelNumber)) return false;
    return file_.WriteBlock(address, p::CalibrationTableOffset(static_cast<std::size_t>(channelNumber)), p::EncodeCalibrationTable(table));
}

void TarTab::Open() {
    if (const auto address = engine_.UnitAddress()) Load(*address, channel_ + 1);
}

void TarTab::SetChannel(int index) {
    channel_ = index;
    Open();
}

// ---- Writing to the unit --------------------------------------------------------------------

void TarTab::btnWriteTarTabClick() {
    const auto table = TableFromCells();
    if (!table) return;
    const auto address = engine_.UnitAddress();
    if (!address) return;
    if (!Save(*address, channel_ + 1, *table)) {
        engine_.Prompt().Error(QStringLiteral("Данные в файле не сохранены. Запись таблицы отменена."));
        return;
    }
    writing_ = *table;
    writeAddress_ = *address;
    Start(Mode::Write);
    SendBlock(1);
}

void TarTab::SendBlock(int block) {
    transfer_.Send(p::kCodeWriteCalibrationBlock, static_cast<std::size_t>(block),
                   p::BuildWriteCalibrationBlockRequest(writeAddress_, static_cast<std::uint8_t>(channel_ + 1),
                                                        static_cast<std::uint8_t>(block), writing_));
}

void TarTab::BlockWritten(p::ByteView) {
    // The acknowledgement names no block.
    if (!transfer_.Answered(p::kCodeWriteCalibrationBlock)) return;
    if (transfer_.BlockDone()) {
        engine_.Prompt().InformationOnce(QStringLiteral("Таблица отправлена в БО"));
        return;
    }
    emit sendNextRequested();
}

void TarTab::TimerSendNextCMD59Timer() {
    if (Running() == Mode::Write) SendBlock(transfer_.Done() + 1);
}

// ---- Reading from the unit ------------------------------------------------------------------

namespace {
std::function<std::optional<p::Bytes>(std::uint8_t)> ReadBlockRequest(int channelIndex, int block) {
    const auto channel = static_cast<std::uint8_t>(channelIndex + 1);  // the selector as it is now
    const auto n = static_cast<std::uint8_t>(block);
    return [channel, n](std::uint8_t a) { return p::BuildReadCalibrationBlockRequest(a, channel, n); };
}
}  // namespace

void TarTab::btnReadTarTabClick() {
    nextRow_ = 0;
    Start(Mode::Read);
    transfer_.SendToUnit(p::kCodeReadCalibrationBlock, 1, ReadBlockRequest(channel_, 1));
}

void TarTab::BlockRead(p::ByteView message) {
    const auto answer = p::ParseCalibrationBlockAnswer(message);
    // Only the block asked for fills the next rows: another (a late answer, another unit's) would
    // put its points in the wrong rows and end the read early.
    if (!answer || !transfer_.Answered(p::kCodeReadCalibrationBlock, answer->blockNumber)) return;
    for (const p::CalibrationPoint& point : answer->points) {
        if (nextRow_ >= kRows) break;  // a unit that sends more than 352 points
        if (nextRow_ == 0) {
            SetVolMore65535(point.level == p::kMarkerTensOfLitres);
            SetCell(0, kColLevel, 0);
        } else {
            SetCell(nextRow_, kColLevel, point.level);
        }
        SetCell(nextRow_, kColVolume, point.volume);
        ++nextRow_;
    }
    if (!transfer_.BlockDone()) {
        const int next = transfer_.Done() + 1;
        transfer_.SendToUnit(p::kCodeReadCalibrationBlock, static_cast<std::size_t>(next), ReadBlockRequest(channel_, next));
        return;
    }
    common::Prompt& prompt = engine_.Prompt();
    prompt.InformationOnce(QStringLiteral("Тарировочная таблица принята из БО"));
    // The file of the unit that answered, the channel it named.
    const int address = message[0];
    const int channelNumber = answer->channelNumber;
    if (!ValidChannel(channelNumber)) {
        prompt.ErrorOnce(QStringLiteral("ЖТР прислал таблицу канала %1: в файле настроек такого канала нет.").arg(channelNumber));
        return;
    }
    // The answer comes when the user gives it; the line is read meanwhile.
    prompt.QuestionOnce(QStringLiteral("Сохранить таблицу в файле настроек?"), [this, address, channelNumber](bool yes) {
        if (!yes) {
            Load(address, channelNumber);
        } else if (const auto table = TableFromCells()) {
            Save(address, channelNumber, *table);
        }
    });
}

// ---- Unit silent ----------------------------------------------------------------------------

void TarTab::TimerTarTabWatchTimer() { transfer_.WatchTick(); }

// ---- Signature ------------------------------------------------------------------------------

void TarTab::btnSignTarTabClick() {
    const auto table = TableFromCells();
    if (!table) return;
    engine_.ExpectSignature(p::kCodeCalibrationSignature, p::Crc16Arc(p::CalibrationSignatureImage(*table)));
    const auto channel = static_cast<std::uint8_t>(channel_ + 1);
    engine_.SendRequest([channel](std::uint8_t a) { return p::BuildCalibrationSignatureRequest(a, channel); });
}

// ---- Text files -----------------------------------------------------------------------------

QStringList TarTab::TextLines(const p::CalibrationTable& table) {
    const int divisor = table.TensOfLitres() ? 100 : 1000;
    const auto& points = table.points;
    const auto line = [divisor](std::uint16_t level, std::uint16_t volume) {
        return QString::number(level) + QLatin1Char('\t') + CubicMetres(volume, divisor);
    };
    QStringList lines{line(points.back().level, points.back().volume)};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The table ends where the level stops rising: the rest repeats the last point.
        if (i > 0 && points[i].level == points[i - 1].level) break;
        lines << line(points[i].level, points[i].volume);
    }
    lines << kEndLine;
    return lines;
}

void TarTab::bntSaveTarTabToTXTClick(const QString& fileName) {
    if (fileName.isEmpty()) return;
    common::Prompt& prompt = engine_.Prompt();
    if (QFileInfo::exists(fileName) && !prompt.Question(QStringLiteral("Файл уже существует. Перезаписать его?"))) return;
    const auto table = TableFromCells();
    if (!table) return;
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        file.write((TextLines(*table).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    if (!file.commit()) {
        prompt.Error(QStringLiteral("Не удается записать файл ") + fileName);
        return;
    }
    prompt.Information(QStringLiteral("Таблица сохранена в файл ") + fileName);
}

void TarTab::btnReatTarTabFromTXTClick(const QString& fileName) {
    if (fileName.isEmpty()) return;
    common::Prompt& prompt = engine_.Prompt();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        prompt.Error(QStringLiteral("Не удается прочитать файл ") + fileName);
        return;
    }
    const QByteArray content = file.read(kMaxTextFileBytes + 1);
    if (content.size() > kMaxTextFileBytes) {
        prompt.Error(QStringLiteral("Файл %1 больше %2 КБ и не может быть градуировочной таблицей. Таблица не загружена.")
                         .arg(fileName)
                         .arg(kMaxTextFileBytes / 1024));
        return;
    }
    QStringList lines = QString::fromLatin1(content).split(QLatin1Char('\n'));
    for (QString& l : lines) {
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    }
    // Blank lines carry no point (the last line end leaves one behind).
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });

    // Every line is checked before the table changes: a file that is not a table leaves it as it was.
    const auto refuse = [&](int lineIndex, const QString& why) {
        prompt.Error(QStringLiteral("Строка %1 файла %2 %3: «%4». Таблица не загружена.")
                         .arg(lineIndex + 1)
                         .arg(fileName, why, Quoted(lines.value(lineIndex))));
    };
    const QString notAPoint = QStringLiteral("не является точкой таблицы");
    if (lines.isEmpty()) {
        refuse(0, notAPoint);
        return;
    }
    const auto first = ParsePointLine(lines[0]);
    if (!first) {
        refuse(0, notAPoint);
        return;
    }
    const bool tens = first->second > kLitresLimitM3;
    const int factor = tens ? 100 : 1000;
    struct Point {
        int level, volume;
    };
    // The cells' numbers of a line; a level or volume that no cell holds refuses the file.
    const auto cells = [&](int lineIndex, const std::pair<long long, double>& read) -> std::optional<Point> {
        const auto volume = FileVolume(read.second, factor);
        if (read.first < 0 || read.first > kCellMax || !volume) {
            refuse(lineIndex, QStringLiteral("содержит значение вне пределов ячейки таблицы (от 0 до 65535)"));
            return std::nullopt;
        }
        return Point{static_cast<int>(read.first), *volume};
    };
    auto last = cells(0, *first);
    if (!last) return;
    std::vector<Point> points;
    int dropped = 0;
    // The point lines run up to the closing "-"; a file without it keeps its last point.
    for (int i = 1; i < lines.size() && lines[i].trimmed() != kEndLine; ++i) {
        const auto read = ParsePointLine(lines[i]);
        if (!read) {
            refuse(i, notAPoint);
            return;
        }
        const auto point = cells(i, *read);
        if (!point) return;
        if (static_cast<int>(points.size()) < kRows) {
            points.push_back(*point);
        } else {
            ++dropped;
        }
    }

    SetVolMore65535(tens);
    for (int r = 0; r < kRows; ++r) {
        if (r < static_cast<int>(points.size())) last = points[static_cast<std::size_t>(r)];
        SetCell(r, kColLevel, last->level);
        SetCell(r, kColVolume, last->volume);
    }
    prompt.Information(QStringLiteral("Таблица загружена из файла ") + fileName);
    if (dropped > 0) {
        prompt.Information(QStringLiteral("В таблице %1 точки: последние строки файла (%2) не загружены.").arg(kRows).arg(dropped));
    }
}

}  // namespace qv8t::unitcfg
