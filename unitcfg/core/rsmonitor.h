// The link monitor "Данные на линии RS" as logic: while receiving, every byte read from the port
// as a line of two hexadecimal digits ("Линия RS"), every complete frame as its text ("Принятые
// посылки"), and the address and code of the last frame from a unit other than address 16. The
// window's QPlainTextEdits show the two documents as they are.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTextDocument;

namespace qv8t::unitcfg {

// Left on for a long session, each list keeps its newest lines only.
inline constexpr int kRsMonitorMaxLines = 100000;

class RsMonitor : public QObject {
    Q_OBJECT
public:
    explicit RsMonitor(QObject* parent = nullptr);

    // RSDataReciv: "Начать прием" / "Остановить прием".
    void RSDataRecivClick();
    // The window was closed: receiving stops.
    void FormClose();
    // ClearButton: both lists and both fields.
    void ClearButtonClick();
    bool Receiving() const { return receiving_; }

    // Hooks of the command engine.
    void ByteReceived(char byte);
    void FrameReceived(const QByteArray& frame);

    QTextDocument* LineRSMemo() { return lineRS_; }
    QTextDocument* DataRS() { return dataRS_; }
    QString AdrBO() const { return adrBO_; }
    QString MsgNum() const { return msgNum_; }

signals:
    void receivingChanged(bool on);
    void fieldsChanged();

private:
    void SetReceiving(bool on);

    QTextDocument* lineRS_;
    QTextDocument* dataRS_;
    QString adrBO_;
    QString msgNum_;
    bool receiving_ = false;
};

inline const QString kStartReceiving = QStringLiteral("Начать прием");
inline const QString kStopReceiving = QStringLiteral("Остановить прием");

}  // namespace qv8t::unitcfg
