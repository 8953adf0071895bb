#include "eventlog.h"
#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>

#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/text1251.h"

namespace qv8t::meterview {

EventLog::EventLog(const common::Clock& clock, common::Prompt& prompt, std::function<QString()> archivePath,
                   QObject* parent)
    : QObject(parent), clock_(clock), prompt_(prompt), archivePath_(std::move(archivePath)), document_(new QTextDocument(this)) {
    document_->setMaximumBlockCount(kEventListMaxLines);
    document_->setUndoRedoEnabled(false);
}

QString EventLog::FormatLine(const QDateTime& at, const QString& text) {
    return QLocale().toString(at.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
           at.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(":     ") + text;
}

QString EventLog::FilePath() const {
    const QString folder = archivePath_();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kEventsFileName);
}

void EventLog::AppendToList(const QString& lines) {
    QTextCursor cursor(document_);
    cursor.movePosition(QTextCursor::End);
    if (!document_->isEmpty()) cursor.insertBlock();
    cursor.insertText(lines);
}

void EventLog::StartUp() {
    const QString path = FilePath();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const QString earlier = ReadLastLines(path, kEventListMaxLines - 1);
        if (!earlier.isEmpty()) AppendToList(earlier);
    }
    AddEvent(QStringLiteral("Запуск программы."));
}

void EventLog::AddEvent(const QString& text) {
    const QString line = FormatLine(clock_.Now(), text);
    AppendToList(line);

    // An empty folder setting is a folder that cannot be made: nothing is ever written below "/"
    // or the working folder by accident.
    const QString folder = archivePath_();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        prompt_.ErrorOnce(QStringLiteral("Невозможно создать каталог хранения архива"));
        return;
    }
    QFile file(QDir(folder).filePath(kEventsFileName));
    const bool existed = file.exists();
    // Unbuffered: a short write (a full disk) shows in write()'s result.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        // A file that is there but cannot be opened is passed over in silence.
        if (!existed) prompt_.ErrorOnce(QStringLiteral("Невозможно создать файл журнала"));
        return;
    }
    const qint64 size = file.size();
    const QByteArray bytes = common::ToCp1251(line) + QByteArrayLiteral("\r\n");
    if (file.write(bytes) != bytes.size()) {
        // A line is written whole or not at all; the event stays in the list, and is told on
        // standard error and in one box at a time.
        const QString why = file.errorString();
        file.resize(size);
        qCWarning(lcEvents).noquote() << QStringLiteral("cannot write to %1 (%2); the event stays in the monitor only: %3")
                                             .arg(file.fileName(), why, line);
        prompt_.ErrorOnce(QStringLiteral("Невозможно записать файл журнала ") + QDir::toNativeSeparators(file.fileName()));
        return;
    }
    file.close();
}

QString ReadLastLines(const QString& path, int maxLines, qint64 maxBytes) {
    QFile file(path);
    if (maxLines <= 0 || maxBytes <= 0 || !file.open(QIODevice::ReadOnly)) return {};
    // Read blocks from the end until enough line ends are seen, or the byte bound is reached.
    constexpr qint64 kBlock = 1 << 16;
    const qint64 size = file.size();
    const qint64 floor = std::max<qint64>(0, size - maxBytes);
    qint64 start = size;
    QByteArray tail;
    qint64 lineEnds = 0;
    while (start > floor) {
        const qint64 from = std::max<qint64>(floor, start - kBlock);
        file.seek(from);
        const QByteArray block = file.read(start - from);
        lineEnds += block.count('\n');
        tail.prepend(block);
        start = from;
        if (lineEnds > maxLines) break;  // one more than the lines kept: the first may be cut
    }
    if (start > 0) {
        // Stopped inside the file by the byte bound: what stands before the first line end is
        // part of a longer line, and is left out.
        const qsizetype firstEnd = tail.indexOf('\n');
        tail = firstEnd < 0 ? QByteArray() : tail.mid(firstEnd + 1);
    }
    if (tail.endsWith("\r\n")) {
        tail.chop(2);
    } else if (tail.endsWith('\n')) {
        tail.chop(1);
    }
    QList<QByteArray> lines = tail.split('\n');
    if (lines.size() > maxLines) lines = lines.mid(lines.size() - maxLines);
    QByteArray joined;
    joined.reserve(tail.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray& l = lines[i];
        if (l.endsWith('\r')) l.chop(1);
        if (i) joined.append('\n');
        joined.append(l);
    }
    if (tail.isEmpty()) return {};
    return common::FromCp1251(joined);
}

}  // namespace qv8t::meterview
