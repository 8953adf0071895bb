// The event journal ("Events.log" in the archive folder) and the monitor list that shows it: the
// logic of TfrmEventsMonitor. Every event of the client goes through AddEvent.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class QTextDocument;

namespace qv8t::common {
class Clock;
class Prompt;
}  // namespace qv8t::common

namespace qv8t::meterview {

inline const QString kEventsFileName = QStringLiteral("Events.log");
inline constexpr int kEventListMaxLines = 100000;

class EventLog : public QObject {
    Q_OBJECT
public:
    // `archivePath` is asked at every event: a folder chosen later takes effect with the next one.
    EventLog(const common::Clock& clock, common::Prompt& prompt, std::function<QString()> archivePath,
             QObject* parent = nullptr);

    // Start-up of the monitor: the newest lines of the file as it stands, then "Запуск программы.".
    void StartUp();

    // Records one event: a line in the list, then appended to the file with CR LF. A folder or
    // file that cannot be made, or a line that cannot be written (a full disk: the file keeps no
    // part of it, and standard error tells it too), shows its message (one box at a time: while
    // it is open, later failures only add their line to the list).
    void AddEvent(const QString& text);

    // "dd.MM.yyyy  HH:mm:ss:     text" with the locale's short date.
    static QString FormatLine(const QDateTime& at, const QString& text);

    // The list (memoEventList's text); keeps its newest kEventListMaxLines lines.
    QTextDocument* Document() const { return document_; }
    QString FilePath() const;

private:
    void AppendToList(const QString& lines);

    const common::Clock& clock_;
    common::Prompt& prompt_;
    std::function<QString()> archivePath_;
    QTextDocument* document_;
};

// What the monitor reads of the file at start, from its end, whatever its lines: 100,000 lines of
// the usual length fit, and a damaged file (a line of hundreds of MB) costs no more.
inline constexpr qint64 kEventListMaxBytes = 8 << 20;

// The last `maxLines` lines of a Windows-1251 text file with CR LF (or LF) line ends, read from
// its end: a log grown over years costs only what is shown. At most `maxBytes` are read; a line
// that begins before them is left out.
QString ReadLastLines(const QString& path, int maxLines, qint64 maxBytes = kEventListMaxBytes);

}  // namespace qv8t::meterview
