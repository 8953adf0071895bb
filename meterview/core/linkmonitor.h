// The link monitor "Принятые данные": while receiving is on, every frame that decodes is listed
// as its bytes ("RX: [3A] [ FF 34 ... ] [0D][0A]"), before its checksum is tested, so a corrupted
// frame shows what arrived. The list keeps its newest lines.
#pragma once

#include <QObject>

#include "qv8t/protocol/frame.h"

class QTextDocument;

namespace qv8t::meterview {

inline constexpr int kLinkMonitorMaxLines = 100000;

class LinkMonitor : public QObject {
    Q_OBJECT
public:
    explicit LinkMonitor(QObject* parent = nullptr);

    QTextDocument* DataRS() const { return dataRS_; }
    bool MonitorReceiving() const { return monitorReceiving_; }
    // The window's receive button, its "Очистить" and its closing.
    void RSDataRecivClick();
    void ClearButtonClick();
    void LinkMonitorClosed();
    // A decoded frame (LRC included); listed only while receiving.
    void ListFrame(protocol::ByteView message);

signals:
    void monitorReceivingChanged(bool on);

private:
    QTextDocument* dataRS_;
    bool monitorReceiving_ = false;
};

}  // namespace qv8t::meterview
