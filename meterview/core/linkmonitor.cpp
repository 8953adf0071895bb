/*
 * Lists received frames as hex text in a bounded document without undo history. The window's
 * buttons toggle the listing (signalling each change), clear it or stop it. ListFrame appends one
 * line per frame only while the listing is on.
 */
#include "linkmonitor.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qv8t::meterview {

LinkMonitor::LinkMonitor(QObject* parent) : QObject(parent), dataRS_(new QTextDocument(this)) {
    // Once the document holds more blocks than this, Qt drops the oldest ones, so the newest lines
    // stay.
    dataRS_->setMaximumBlockCount(kLinkMonitorMaxLines);
    // Each appended line would otherwise add to the undo stack.
    dataRS_->setUndoRedoEnabled(false);
}

void LinkMonitor::RSDataRecivClick() {
    monitorReceiving_ = !monitorReceiving_;
    emit monitorReceivingChanged(monitorReceiving_);
}

void LinkMonitor::ClearButtonClick() { dataRS_->clear(); }

void LinkMonitor::LinkMonitorClosed() {
    monitorReceiving_ = false;
    emit monitorReceivingChanged(false);
}

void LinkMonitor::ListFrame(protocol::ByteView message) {
    if (!monitorReceiving_) return;
    QString line = QStringLiteral("RX: [3A] [");
    // 16 characters of fixed text plus 3 per byte (a space and two digits).
    line.reserve(16 + 3 * static_cast<int>(message.size()));
    // Each byte is two uppercase hex digits: bytes 0xFF, 0x04 give "RX: [3A] [ FF 04 ] [0D][0A]".
    for (std::uint8_t b : message) line += QLatin1Char(' ') + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    line += QStringLiteral(" ] [0D][0A]");
    QTextCursor cursor(dataRS_);
    cursor.movePosition(QTextCursor::End);
    // A new block per frame makes each frame one line, so the block limit counts frames.
    cursor.insertBlock();
    cursor.insertText(line);
}

}  // namespace qv8t::meterview
