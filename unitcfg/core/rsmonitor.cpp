/*
 * Feeds the link monitor's two text documents and two fields from the command engine's hooks, but
 * only while receiving is on. Each byte becomes a line of two hex digits, each frame its trimmed
 * text, and a frame's address and code pairs set the fields.
 */
#include "rsmonitor.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qv8t::unitcfg {

namespace {

// The address the fields leave out.
constexpr int kIgnoredAddress = 16;

QTextDocument* MakeDocument(QObject* parent) {
    auto* document = new QTextDocument(parent);
    // Past the limit the oldest blocks are dropped, and each appended line is one block.
    document->setMaximumBlockCount(kRsMonitorMaxLines);
    document->setUndoRedoEnabled(false);
    return document;
}

void AppendLine(QTextDocument* document, const QString& line) {
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // The first line gets no block break before it, so an empty document gains no blank first
    // line.
    if (!document->isEmpty()) cursor.insertBlock();
    cursor.insertText(line);
}

int HexByte(const QByteArray& text, int at) {
    bool ok = false;
    const int value = text.mid(at, 2).toInt(&ok, 16);
    // Both characters must be present: for ":1", mid(1, 2) is "1", which parses, but the size
    // check 2 >= 3 fails, so the result is -1.
    return ok && text.size() >= at + 2 ? value : -1;
}

}  // namespace

RsMonitor::RsMonitor(QObject* parent) : QObject(parent), lineRS_(MakeDocument(this)), dataRS_(MakeDocument(this)) {}

void RsMonitor::SetReceiving(bool on) {
    // Emits only on a real change, so FormClose while stopped emits nothing.
    if (receiving_ == on) return;
    receiving_ = on;
    emit receivingChanged(on);
}

void RsMonitor::RSDataRecivClick() { SetReceiving(!receiving_); }

void RsMonitor::FormClose() { SetReceiving(false); }

void RsMonitor::ClearButtonClick() {
    lineRS_->clear();
    dataRS_->clear();
    adrBO_.clear();
    msgNum_.clear();
    emit fieldsChanged();
}

void RsMonitor::ByteReceived(char byte) {
    if (!receiving_) return;
    // A byte 0x0a is shown as "0A".
    AppendLine(lineRS_, QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper());
}

void RsMonitor::FrameReceived(const QByteArray& frame) {
    if (!receiving_) return;
    const QByteArray text = frame.trimmed();
    AppendLine(dataRS_, QString::fromLatin1(text));
    // ':' then the address and code pairs; a frame too short or not hexadecimal there names none.
    const int address = HexByte(text, 1);
    const int code = HexByte(text, 3);
    // Such a frame is still listed, but the fields keep their last values and no signal is
    // emitted.
    if (address < 0 || code < 0 || address == kIgnoredAddress) return;
    adrBO_ = QString::number(address);
    msgNum_ = QString::number(code);
    emit fieldsChanged();
}

}  // namespace qv8t::unitcfg
