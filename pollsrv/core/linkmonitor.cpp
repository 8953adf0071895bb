/*
 * Formats each intact frame into a block of lines in a QTextDocument it owns, one text block per
 * line. The document's block limit drops the oldest lines, and undo is off, so long runs stay
 * bounded.
 */
#include "linkmonitor.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qv8t::pollsrv {

namespace {

// Left on for weeks, the monitor must not eat the memory.
constexpr int kMonitorMaxLines = 100000;

const QString kSeparator = QStringLiteral("+---------------------------------+");

QString Hex2(std::uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

LinkMonitor::LinkMonitor(QObject* parent) : QObject(parent), document_(new QTextDocument(this)) {
    document_->setMaximumBlockCount(kMonitorMaxLines);
    document_->setUndoRedoEnabled(false);
}

void LinkMonitor::btnClearReciveMemoClick() { document_->clear(); }

void LinkMonitor::SetLineLimit(int lines) { document_->setMaximumBlockCount(lines); }

void LinkMonitor::AppendLine(const QString& line) {
    QTextCursor cursor(document_);
    cursor.movePosition(QTextCursor::End);
    // The first line fills the document's initial empty block instead of leaving a blank line
    // above it.
    if (!document_->isEmpty()) cursor.insertBlock();
    cursor.insertText(line);
}

void LinkMonitor::WriteBlock(int terminal, const QString& comName, protocol::ByteView message) {
    if (!reciveToMemo_) return;
    const std::size_t n = message.size();
    // Each block ends with a separator, so only the first block needs one in front.
    if (document_->isEmpty()) AppendLine(kSeparator);
    AppendLine(QStringLiteral("Терминал ") + QString::number(terminal) + QStringLiteral(" (") + comName +
               QStringLiteral(")"));
    AppendLine(QStringLiteral("Адрес ЖТР: ") + QString::number(protocol::ByteAt(message, 0)));
    AppendLine(QStringLiteral("Сообщение: #") + QString::number(protocol::ByteAt(message, 1)));
    if (n >= 4) {
        QString line = QStringLiteral("   Данные:");
        int inLine = 0;
        // Data bytes run from index 2 up to, but not including, the last byte, which is the LRC,
        // eight per line. Later lines are indented ten spaces to sit under the data. A 12-byte
        // message gives 9 data bytes: one line of 8, then one of 1.
        for (std::size_t i = 2; i + 1 < n; ++i) {
            line += QLatin1Char(' ') + Hex2(message[i]);
            if (++inLine == 8 || i + 2 == n) {
                AppendLine(line);
                line = QString(10, QLatin1Char(' '));
                inLine = 0;
            }
        }
    }
    // An empty message shows 00 here.
    AppendLine(QStringLiteral("      CRC: ") + Hex2(n > 0 ? message[n - 1] : 0));
    AppendLine(kSeparator);
}

}  // namespace qv8t::pollsrv
