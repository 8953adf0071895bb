// The link monitor of the "Настройка COM портов" tab (memoRSMonitor): when switched on, every
// intact frame from a terminal as a block of lines. The text is a plain-text document that the
// window's QPlainTextEdit shows as it is.
#pragma once

#include <QObject>
#include <QString>

#include "qv8t/protocol/frame.h"

class QTextDocument;

namespace qv8t::pollsrv {

class LinkMonitor : public QObject {
    Q_OBJECT
public:
    explicit LinkMonitor(QObject* parent = nullptr);

    // chkReciveToMemo.
    void SetReciveToMemo(bool on) { reciveToMemo_ = on; }
    bool ReciveToMemo() const { return reciveToMemo_; }
    // btnClearReciveMemo.
    void btnClearReciveMemoClick();
    // The monitor keeps its newest lines only (100,000 unless set otherwise).
    void SetLineLimit(int lines);

    // One intact frame (`message`: decoded bytes, LRC included) from terminal number `terminal`
    // (1..10) on port `comName`; nothing while monitoring is off.
    void WriteBlock(int terminal, const QString& comName, protocol::ByteView message);

    QTextDocument* Document() { return document_; }

private:
    void AppendLine(const QString& line);

    QTextDocument* document_;
    bool reciveToMemo_ = false;
};

}  // namespace qv8t::pollsrv
