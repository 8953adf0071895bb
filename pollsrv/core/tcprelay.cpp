#include "tcprelay.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "qv8t/common/logging.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/protocol/frame.h"

namespace {

// Clients of an IPv4 network reach the dual-stack listener as IPv4-mapped IPv6 addresses; the
// grid shows them the way the operator knows them (127.0.0.1, not ::ffff:127.0.0.1).
QString AddressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QString PortRangeMessage(int port) { return QStringLiteral("Port %1 is out of range 1..65535").arg(port); }

}  // namespace

namespace qv8t::pollsrv {

QVariant TcpRelay::ConnectionGrid::data(const QModelIndex& index, int role) const {
    // "№" is the row's place, so a connection that leaves renumbers nothing; the empty row
    // shown when there is none has no number.
    if (index.column() == ColNumber && (role == Qt::DisplayRole || role == Qt::EditRole) &&
        !Text(index.row(), ColRemoteAddress).isEmpty()) {
        return QString::number(index.row() + 1);
    }
    return GridModel::data(index, role);
}

using common::lcSettings;
using common::lcTcp;

TcpRelay::TcpRelay(qv8t::common::SettingsStore* store, qv8t::common::Prompt* prompt, QObject* parent)
    : QObject(parent),
      store_(store),
      prompt_(prompt),
      server_(new QTcpServer(this)),
      connections_(1,
                   {QStringLiteral("№"), QStringLiteral("Локальный IP адрес"), QStringLiteral("Локальный порт"),
                    QStringLiteral("Удаленный IP адрес"), QStringLiteral("Удаленный порт")},
                   0) {
    connect(server_, &QTcpServer::newConnection, this, &TcpRelay::ServerSocketClientConnect);
    connect(server_, &QTcpServer::acceptError, this, &TcpRelay::ServerSocketAcceptError);
    acceptPause_.setSingleShot(true);
    acceptPause_.setInterval(kAcceptPauseMs);
    connect(&acceptPause_, &QTimer::timeout, this, &TcpRelay::ResumeAccepting);
}

TcpRelay::~TcpRelay() {
    // The sockets are children of the server; stop their signals reaching a half-destroyed relay.
    for (QTcpSocket* socket : std::as_const(clients_)) socket->disconnect(this);
}

bool TcpRelay::Listen(quint16 port) {
    errorString_.clear();
    CloseListener();
    if (!server_->listen(QHostAddress::Any, port)) {
        errorString_ = server_->errorString();
        return false;
    }
#ifdef Q_OS_UNIX
    // Qt takes a full descriptor table (EMFILE) for a passing condition and tries again at once,
    // for ever: the listening socket stays readable and the loop spins. The relay accepts by
    // itself instead, so that it can step back.
    server_->pauseAccepting();
    acceptNotifier_ = new QSocketNotifier(server_->socketDescriptor(), QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &TcpRelay::AcceptPending);
#endif
    qCInfo(lcTcp) << "listening on port" << server_->serverPort();
    return true;
}

void TcpRelay::CloseListener() {
    acceptPause_.stop();
    delete std::exchange(acceptNotifier_, nullptr);
    server_->close();
}

std::optional<QString> TcpRelay::ListenOn(int port) {
    if (port < 1 || port > 65535) {
        Stop();
        errorString_ = PortRangeMessage(port);
        return errorString_;
    }
    if (Listen(static_cast<quint16>(port))) return std::nullopt;
    return errorString_;
}

std::optional<QString> TcpRelay::MoveListener(int port) {
    if (port < 1 || port > 65535) return PortRangeMessage(port);
    const quint16 oldPort = IsListening() ? ListeningPort() : 0;
    if (Listen(static_cast<quint16>(port))) return std::nullopt;
    const QString error = errorString_;
    if (oldPort != 0 && !Listen(oldPort)) {
        qCWarning(lcTcp) << "cannot listen on the previous port" << oldPort << "either:" << errorString_;
    }
    return error;
}

void TcpRelay::Stop() {
    CloseListener();
    const QVector<QTcpSocket*> leaving = std::exchange(clients_, {});
    for (QTcpSocket* socket : leaving) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    ClearConnections();
}

bool TcpRelay::IsListening() const { return server_->isListening(); }

quint16 TcpRelay::ListeningPort() const { return server_->serverPort(); }

bool TcpRelay::btnSaveTcpSettingsClick(const QString& portText) {
    const quint16 oldPort = IsListening() ? ListeningPort() : 0;
    Stop();
    int port = 0;
    try {
        port = qv8t::common::StrToInt(portText);
    } catch (const qv8t::common::ConversionError& e) {
        // The server stays stopped and the store keeps the old value.
        if (prompt_) prompt_->Error(e.Message());
        return false;
    }
    // A number that is no TCP port would be cut to 16 bits by the socket layer and make the
    // server listen somewhere the clients do not look; refuse it like a bad text.
    if (port < 1 || port > 65535) {
        if (prompt_) prompt_->Error(PortRangeMessage(port));
        return false;
    }
    // The port is stored only once it is listened on: a port stored that cannot be bound would
    // make every later start-up fail. The server goes back to the port it had.
    if (auto error = ListenOn(port)) {
        qCWarning(lcTcp) << "cannot listen on port" << port << ":" << *error;
        if (prompt_) prompt_->Error(QStringLiteral("Порт %1: %2").arg(port).arg(*error));
        if (oldPort != 0 && !Listen(oldPort)) {
            qCWarning(lcTcp) << "cannot listen on the previous port" << oldPort << "either:" << errorString_;
        }
        return false;
    }
    if (store_ && !store_->Write(QString(), QStringLiteral("TCP_IP_Port"), portText)) {
        qCWarning(lcSettings) << "could not store TCP_IP_Port in" << store_->FilePath();
        if (prompt_) {
            prompt_->ErrorOnce(common::NotStoredMessage(*store_));
        }
    }
    return true;
}

void TcpRelay::RelayToClients(const std::uint8_t* message, std::size_t length) {
    const std::string frame = qv8t::protocol::EncodeFrame(message, length);
    SendFrame(QByteArray(frame.data(), qsizetype(frame.size())));
}

void TcpRelay::SendFrame(const QByteArray& frame) {
    for (QTcpSocket* socket : std::as_const(clients_)) {
        if (socket->state() != QAbstractSocket::ConnectedState) continue;
        // Whole frames or nothing: the client's assembler can resynchronise on the next ':', but
        // a frame cut in two would lose this one and garble nothing else only by luck.
        if (socket->bytesToWrite() + frame.size() > pendingLimit_) {
            ++droppedFrames_;
            qCDebug(lcTcp) << "frame dropped for a client that does not read:" << socket->bytesToWrite() << "bytes waiting";
            continue;
        }
        socket->write(frame);  // errors surface through errorOccurred and are swallowed there
    }
}

void TcpRelay::ServerSocketClientConnect() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) AddClient(socket);
}

void TcpRelay::AcceptPending() {
#ifdef Q_OS_UNIX
    for (;;) {
        const int fd = ::accept4(static_cast<int>(server_->socketDescriptor()), nullptr, nullptr,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) PauseAccepting(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        AddClient(socket);
    }
#endif
}

void TcpRelay::AddClient(QTcpSocket* socket) {
    qCInfo(lcTcp).noquote() << "client" << AddressText(socket->peerAddress()) + ':' + QString::number(socket->peerPort())
                            << "connected";
    clients_.append(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ServerSocketClientRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ServerSocketClientDisconnect(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { ServerSocketClientError(socket); });
    // The grid's empty row serves the first connection.
    const int row = int(clients_.size()) - 1;
    if (row > 0) connections_.InsertRow(row);
    ShowConnection(row, socket);
    emit connectionsChanged();
}

void TcpRelay::ServerSocketClientDisconnect(QTcpSocket* socket) {
    const int row = int(clients_.indexOf(socket));
    if (row < 0) return;
    qCInfo(lcTcp).noquote() << "client" << AddressText(socket->peerAddress()) + ':' + QString::number(socket->peerPort())
                            << "left";
    clients_.remove(row);
    socket->disconnect(this);
    socket->deleteLater();
    if (clients_.isEmpty()) {
        connections_.ClearRow(0);
    } else {
        connections_.RemoveRow(row);
    }
    emit connectionsChanged();
}

void TcpRelay::ServerSocketClientRead(QTcpSocket* socket) {
    const QByteArray text = socket->readAll();
    if (!text.isEmpty()) emit clientRequest(text);
}

void TcpRelay::ServerSocketClientError(QTcpSocket* socket) {
    // Nothing is shown for a client's socket error; the log has it. A connection the error has
    // ended leaves the list (Qt usually reports that through disconnected() as well; removal is
    // idempotent).
    qCDebug(lcTcp) << "client socket error:" << socket->errorString();
    if (socket->state() == QAbstractSocket::UnconnectedState) ServerSocketClientDisconnect(socket);
}

void TcpRelay::ServerSocketAcceptError(QAbstractSocket::SocketError error) {
    Q_UNUSED(error);
    PauseAccepting(server_->errorString());
}

void TcpRelay::PauseAccepting(const QString& why) {
    // Out of descriptors (or the like) the connection stays queued and the listening socket
    // readable: accepting again at once would spin and starve the relay. Serve the clients
    // already connected and try again later.
    ++acceptErrors_;
    if (acceptPause_.isActive()) return;
    qCWarning(lcTcp).noquote() << "accepting a connection failed:" << why << "- accepting again in" << kAcceptPauseMs
                               << "ms";
    if (acceptNotifier_) {
        acceptNotifier_->setEnabled(false);
    } else {
        server_->pauseAccepting();
    }
    acceptPause_.start();
}

void TcpRelay::ResumeAccepting() {
    acceptPause_.stop();
    if (acceptNotifier_) {
        acceptNotifier_->setEnabled(true);
    } else if (server_->isListening()) {
        server_->resumeAccepting();
    }
}

void TcpRelay::ShowConnection(int row, const QTcpSocket* socket) {
    connections_.SetText(row, ColLocalAddress, AddressText(socket->localAddress()));
    connections_.SetText(row, ColLocalPort, QString::number(socket->localPort()));
    connections_.SetText(row, ColRemoteAddress, AddressText(socket->peerAddress()));
    connections_.SetText(row, ColRemotePort, QString::number(socket->peerPort()));
}

void TcpRelay::ClearConnections() {
    connections_.SetRowCount(1);
    connections_.ClearRow(0);
    emit connectionsChanged();
}

}  // namespace qv8t::pollsrv
