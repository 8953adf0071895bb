// The connection to the polling server on a QTcpSocket: opened after login, reported in the
// caption and the event log, dropped after 30 s without data and retried 5 s after a refusal, a
// time-out or a lost connection. The client never writes a byte. Received blocks go to the intake
// as they come, nothing is buffered here.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <functional>

#include "meterclient.h"

class QTimer;

namespace qv8t::common {
class Clock;
class Prompt;
}  // namespace qv8t::common

namespace qv8t::meterview {

// The Windows socket error codes the events name.
inline constexpr int kErrorRefused = 10061;
inline constexpr int kErrorTimedOut = 10060;
// A connect attempt still pending after this long is abandoned as timed out.
inline constexpr int kConnectTimeLimitMs = 10000;
inline constexpr int kNoDataLimitSeconds = 30;

class ServerLink : public QObject, public ServerConnection {
    Q_OBJECT
public:
    // Events go to `client`'s log, captions to its window, received blocks to its intake.
    ServerLink(MeterClient& client, const common::Clock& clock, common::Prompt& prompt, QObject* parent = nullptr);

    void SetTarget(const QString& address, int port);
    void Open() override;
    // Closing for good (shutdown): no event lines, no retries.
    void Close() override;
    bool IsOpen() const override;
    // New settings accepted: an open or pending connection closes as the user's doing (its two
    // lines) and is tried again 5 s later with the new target; a retry already waiting takes the
    // new target as it is. After an error that stopped the retries this is the way back: the
    // same two lines and a new attempt 5 s later.
    void CloseByUser();
    // No retries after an error other than a refusal or a time-out, until CloseByUser.
    bool Stopped() const { return stopped_; }

    // Timers: ReconnectTCPIPTimer 5 s, TimerNoTCPData 1 s while connected, TCPBarTimer 50 ms,
    // ConnectTimeLimit 1 s while an attempt is pending (checks the attempt's age on the clock).
    void ReconnectTCPIPTimerTimer();
    void TimerNoTCPDataTimer();
    void TCPBarTimerTimer();
    void ConnectTimeLimitTimer();
    QTimer* ReconnectTCPIPTimer() const { return ReconnectTCPIPTimer_; }
    QTimer* TimerNoTCPData() const { return TimerNoTCPData_; }
    QTimer* TCPBarTimer() const { return TCPBarTimer_; }
    QTimer* ConnectTimeLimit() const { return ConnectTimeLimit_; }

    qint64 BytesReceived() const { return bytesReceived_; }
    int NoDataSeconds() const { return noDataSeconds_; }
    int ReceiveIndicator() const { return receiveIndicator_; }
    QTcpSocket& Socket() { return socket_; }

    // The code recorded for a socket error: 10061, 10060, or Qt's error number.
    static int ErrorCode(QAbstractSocket::SocketError error);

signals:
    void bytesReceivedChanged(qint64 total);
    void receiveIndicatorChanged(int value);

private:
    void OnStateChanged(QAbstractSocket::SocketState state);
    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);
    void HandleErrorCode(int code, const QString& text);
    void AddEvent(const QString& text);

    MeterClient& client_;
    const common::Clock& clock_;
    common::Prompt& prompt_;
    QTcpSocket socket_;
    QString address_;
    quint16 port_ = 0;
    qint64 bytesReceived_ = 0;
    int noDataSeconds_ = 0;
    int receiveIndicator_ = 0;
    bool userDisconnect_ = false;
    bool timeoutDisconnect_ = false;
    bool stopped_ = false;
    bool quiet_ = false;  // closing for good
    QDateTime attemptStarted_;
    QTimer* ReconnectTCPIPTimer_;
    QTimer* TimerNoTCPData_;
    QTimer* TCPBarTimer_;
    QTimer* ConnectTimeLimit_;
};

}  // namespace qv8t::meterview
