/*
 * Keeps a read-only TCP connection to the polling server using a QTcpSocket and four timers,
 * reporting each step as lines in the client's event log and caption. Open starts an attempt,
 * which ConnectTimeLimit watches. OnConnected starts the no-data watch, and OnReadyRead hands each
 * block to the client and resets that watch. OnDisconnected and HandleErrorCode start
 * ReconnectTCPIPTimer, whose firing calls Open again. userDisconnect_ and timeoutDisconnect_
 * choose the lines OnDisconnected writes, quiet_ silences the handlers during shutdown and
 * self-made aborts, and stopped_ holds off retries until CloseByUser.
 */
#include "serverlink.h"

#include <QHostAddress>
#include <QTimer>

#include "qv8t/common/clock.h"
#include "timers.h"
#include "qv8t/common/prompt.h"

namespace qv8t::meterview {

namespace {

const QString kRetryIn5 = QStringLiteral("Повтоная попытка соединения будет выполнена через 5сек.");
const QString kWaitNew = QStringLiteral("Ожидание нового подключения (5сек).");

}  // namespace

// The timers are created with this object as parent, with intervals in milliseconds.
ServerLink::ServerLink(MeterClient& client, const common::Clock& clock, common::Prompt& prompt, QObject* parent)
    : QObject(parent),
      client_(client),
      clock_(clock),
      prompt_(prompt),
      ReconnectTCPIPTimer_(MakeTimer(this, "ReconnectTCPIPTimer", 5000)),
      TimerNoTCPData_(MakeTimer(this, "TimerNoTCPData", 1000)),
      TCPBarTimer_(MakeTimer(this, "TCPBarTimer", 50)),
      ConnectTimeLimit_(MakeTimer(this, "ConnectTimeLimit", 1000)) {
    connect(ReconnectTCPIPTimer_, &QTimer::timeout, this, &ServerLink::ReconnectTCPIPTimerTimer);
    connect(TimerNoTCPData_, &QTimer::timeout, this, &ServerLink::TimerNoTCPDataTimer);
    connect(TCPBarTimer_, &QTimer::timeout, this, &ServerLink::TCPBarTimerTimer);
    connect(ConnectTimeLimit_, &QTimer::timeout, this, &ServerLink::ConnectTimeLimitTimer);
    connect(&socket_, &QAbstractSocket::stateChanged, this, &ServerLink::OnStateChanged);
    connect(&socket_, &QAbstractSocket::connected, this, &ServerLink::OnConnected);
    connect(&socket_, &QIODevice::readyRead, this, &ServerLink::OnReadyRead);
    connect(&socket_, &QAbstractSocket::disconnected, this, &ServerLink::OnDisconnected);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, &ServerLink::OnError);
}

// The new target is used only by the next Open; nothing reconnects here.
void ServerLink::SetTarget(const QString& address, int port) {
    address_ = address;
    port_ = static_cast<quint16>(port);
}

void ServerLink::AddEvent(const QString& text) { client_.Events().AddEvent(text); }

// Looking up, connecting, connected and closing all count as open.
bool ServerLink::IsOpen() const { return socket_.state() != QAbstractSocket::UnconnectedState; }

// Only refusal and time-out become the Windows codes; any other error passes through as its Qt
// enum number.
int ServerLink::ErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return kErrorRefused;
    case QAbstractSocket::SocketTimeoutError:
        return kErrorTimedOut;
    default:
        return static_cast<int>(error);
    }
}

// Clearing quiet_ and stopped_ lets a link closed by Close or stopped by an error report and retry
// again. ConnectTimeLimit ticks every 1 s against attemptStarted_, so a stuck attempt is abandoned
// between 10 and about 11 s after it started.
void ServerLink::Open() {
    quiet_ = false;
    stopped_ = false;
    attemptStarted_ = clock_.Now();
    ConnectTimeLimit_->start();
    // An empty or unreadable address fails like any other attempt (no host to reach).
    socket_.connectToHost(address_, port_, QIODevice::ReadOnly);
}

void ServerLink::Close() {
    // Set before the abort so any disconnect or error that the abort signals writes no lines and
    // starts no retry.
    quiet_ = true;
    ReconnectTCPIPTimer_->stop();
    TimerNoTCPData_->stop();
    ConnectTimeLimit_->stop();
    socket_.abort();
}

void ServerLink::CloseByUser() {
    if (socket_.state() == QAbstractSocket::UnconnectedState) {
        // A retry already waiting takes the new target when it fires; only a stopped manager
        // needs one scheduled.
        if (!stopped_) return;
        // Calling OnDisconnected directly with userDisconnect_ set writes the user's two lines and
        // starts the 5 s retry.
        stopped_ = false;
        userDisconnect_ = true;
        OnDisconnected();
        return;
    }
    ReconnectTCPIPTimer_->stop();
    ConnectTimeLimit_->stop();
    userDisconnect_ = true;
    // Read before the abort, which changes the state. For a connected socket, the abort's own
    // disconnected signal reaches OnDisconnected with userDisconnect_ set.
    const bool wasConnected = socket_.state() == QAbstractSocket::ConnectedState;
    socket_.abort();
    // An attempt still under way has no disconnect of its own to report.
    if (!wasConnected) OnDisconnected();
}

void ServerLink::OnStateChanged(QAbstractSocket::SocketState state) {
    // Only entering the connecting state writes a line.
    if (state != QAbstractSocket::ConnectingState || quiet_) return;
    // The remote address is not known yet: the line ends with the blank.
    const QString peer = socket_.peerAddress().isNull() ? QString() : socket_.peerAddress().toString();
    AddEvent(QStringLiteral("Отправлен запрос на подключение к удаленному серверу. Ожидание ответа... ") + peer);
}

void ServerLink::OnConnected() {
    ConnectTimeLimit_->stop();
    ReconnectTCPIPTimer_->stop();
    noDataSeconds_ = 0;
    TimerNoTCPData_->start();
    // The assembler is reset so bytes left from an earlier connection are not joined to the new
    // stream.
    client_.ResetAssembler();
    QString peer = socket_.peerAddress().toString();
    if (const QHostAddress v4(socket_.peerAddress().toIPv4Address()); !v4.isNull()) peer = v4.toString();
    client_.SetCaption(kProductCaption + QStringLiteral(" (Установлено соединение с сервером ") + peer + QStringLiteral(")"));
    AddEvent(QStringLiteral("Установлено соединение с сервером ") + peer);
}

void ServerLink::OnReadyRead() {
    noDataSeconds_ = 0;
    // The indicator shows 10 and drops to 0 only once 50 ms pass without another block, because
    // each block restarts TCPBarTimer.
    receiveIndicator_ = 10;
    emit receiveIndicatorChanged(receiveIndicator_);
    TCPBarTimer_->start();
    const qint64 waiting = socket_.bytesAvailable();
    if (waiting <= 0) return;
    // The total is never reset in the code shown, so it grows across connections: blocks of 100
    // and 60 bytes give 160.
    bytesReceived_ += waiting;
    emit bytesReceivedChanged(bytesReceived_);
    // Handed on as they come: the socket keeps nothing once read.
    client_.FeedBytes(socket_.read(waiting));
}

void ServerLink::TCPBarTimerTimer() {
    TCPBarTimer_->stop();
    receiveIndicator_ = 0;
    emit receiveIndicatorChanged(receiveIndicator_);
}

void ServerLink::TimerNoTCPDataTimer() {
    // One tick per second while connected; the 30th tick with no block in between ends the
    // connection.
    if (++noDataSeconds_ < kNoDataLimitSeconds) return;
    noDataSeconds_ = 0;
    AddEvent(QStringLiteral("Истек таймаут (30сек) ожидания данных от удаленного сервера."));
    // Set before the abort so OnDisconnected takes the time-out branch. Its lines fall between the
    // time-out line and the final line here.
    timeoutDisconnect_ = true;
    socket_.abort();  // the disconnect handling runs inside
    AddEvent(QStringLiteral("Установка связи с сервером."));
}

void ServerLink::OnDisconnected() {
    if (quiet_) return;
    client_.SetCaption(kProductCaption + QStringLiteral("  (Поиск сервера...)"));
    TimerNoTCPData_->stop();
    ConnectTimeLimit_->stop();
    // A user's disconnect takes priority, then a time-out; anything else is a lost connection with
    // the retry line.
    if (userDisconnect_) {
        userDisconnect_ = false;
        AddEvent(QStringLiteral("Соединение разорвано пользователем"));
        ReconnectTCPIPTimer_->start();
        AddEvent(kWaitNew);
    } else if (timeoutDisconnect_) {
        timeoutDisconnect_ = false;
        AddEvent(QStringLiteral("Отключение от сервера."));
        ReconnectTCPIPTimer_->start();
        AddEvent(kWaitNew);
    } else {
        ReconnectTCPIPTimer_->start();
        AddEvent(QStringLiteral("Потеряно соединение с сервером."));
        AddEvent(kRetryIn5);
    }
}

void ServerLink::OnError(QAbstractSocket::SocketError error) {
    // A server that closes the connection is a disconnect, reported there.
    if (quiet_ || error == QAbstractSocket::RemoteHostClosedError) return;
    // Errors of an open connection end in a disconnect of their own.
    if (socket_.state() == QAbstractSocket::ConnectedState) return;
    // Only errors before a connection is up reach here, such as a refusal or a failed lookup.
    HandleErrorCode(ErrorCode(error), socket_.errorString());
}

void ServerLink::ConnectTimeLimitTimer() {
    const auto state = socket_.state();
    // The attempt has ended one way or another, so the watch stops itself.
    if (state != QAbstractSocket::ConnectingState && state != QAbstractSocket::HostLookupState) {
        ConnectTimeLimit_->stop();
        return;
    }
    if (attemptStarted_.msecsTo(clock_.Now()) < kConnectTimeLimitMs) return;
    // Reported as code 10060 with an empty error text, the same path as the socket's own time-out.
    quiet_ = true;  // the abort is ours: no disconnect or error lines of its own
    socket_.abort();
    quiet_ = false;
    HandleErrorCode(kErrorTimedOut, QString());
}

void ServerLink::HandleErrorCode(int code, const QString& text) {
    TimerNoTCPData_->stop();
    ConnectTimeLimit_->stop();
    const QString number = QStringLiteral("Ошибка №") + QString::number(code);
    // Only refusals and time-outs start the 5 s retry. Every other code sets stopped_ and leaves
    // ReconnectTCPIPTimer stopped, so no attempt follows until CloseByUser.
    if (code == kErrorRefused || code == kErrorTimedOut) {
        ReconnectTCPIPTimer_->start();
        AddEvent(number + (code == kErrorRefused
                               ? QStringLiteral(". Удаленный сервер отвергает подключение (сервер не запущен сокет закрыт).")
                               : QStringLiteral(". Превышен интервал ожидания синхронизации с сокетом удаленного сервера "
                                                "(возможно задан неправильный IP адрес).")));
        AddEvent(kRetryIn5);
        return;
    }
    stopped_ = true;
    AddEvent(number + QStringLiteral(" связи с сервером."));
    AddEvent(QStringLiteral("Повторная попытка связи с сервером выполнена не будет, выполните подкоючение вручную."));
    // Shown once; retries stop until the connection settings are applied again.
    prompt_.ErrorOnce(text);
}

void ServerLink::ReconnectTCPIPTimerTimer() {
    // Stopped first so each firing makes exactly one attempt; the new attempt restarts nothing
    // until it fails again.
    ReconnectTCPIPTimer_->stop();
    Open();
    AddEvent(QStringLiteral("Таймаут в 5сек истек. Выполняется попытка связи с ") + QLatin1Char('c') + QStringLiteral("ервером."));
}

}  // namespace qv8t::meterview
