#include "tcprelay.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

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

using common::lcSettings;
using common::lcTcp;

TcpRelay::TcpRelay(qv8t::common::SettingsStore* store, qv8t::common::Prompt* prompt, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt), server_(new QTcpServer(this)) {
    connections_.setColumnCount(ColCount);
    connections_.setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Локальный IP адрес"),
                                            QStringLiteral("Локальный порт"),
                                            QStringLiteral("Удаленный IP адрес"),
                                            QStringLiteral("Удаленный порт")});
    ListConnections();
    connect(server_, &QTcpServer::newConnection, this, &TcpRelay::ServerSocketClientConnect);
}

TcpRelay::~TcpRelay() {
    // The sockets are children of the server; stop their signals reaching a half-destroyed relay.
    for (QTcpSocket* socket : std::as_const(clients_)) socket->disconnect(this);
}

bool TcpRelay::Listen(quint16 port) {
    errorString_.clear();
    if (server_->isListening()) server_->close();
    if (!server_->listen(QHostAddress::Any, port)) {
        errorString_ = server_->errorString();
        return false;
    }
    return true;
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

void TcpRelay::Stop() {
    server_->close();
    const QVector<QTcpSocket*> leaving = std::exchange(clients_, {});
    for (QTcpSocket* socket : leaving) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    ListConnections();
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
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        qCDebug(lcTcp).noquote() << "client" << AddressText(socket->peerAddress()) + ':' + QString::number(socket->peerPort())
                                 << "connected";
        clients_.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ServerSocketClientRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { ServerSocketClientDisconnect(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket] { ServerSocketClientError(socket); });
    }
    ListConnections();
}

void TcpRelay::ServerSocketClientDisconnect(QTcpSocket* socket) {
    if (clients_.removeOne(socket)) {
        qCDebug(lcTcp).noquote() << "client" << AddressText(socket->peerAddress()) + ':' + QString::number(socket->peerPort())
                                 << "left";
        socket->disconnect(this);
        socket->deleteLater();
        ListConnections();
    }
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

void TcpRelay::ListConnections() {
    const int rows = qMax(1, int(clients_.size()));
    connections_.setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        QStringList cells(ColCount);
        if (row < clients_.size()) {
            const QTcpSocket* socket = clients_[row];
            cells[ColNumber] = QString::number(row + 1);
            cells[ColLocalAddress] = AddressText(socket->localAddress());
            cells[ColLocalPort] = QString::number(socket->localPort());
            cells[ColRemoteAddress] = AddressText(socket->peerAddress());
            cells[ColRemotePort] = QString::number(socket->peerPort());
        }
        for (int col = 0; col < ColCount; ++col) {
            auto* item = new QStandardItem(cells[col]);
            item->setEditable(false);
            connections_.setItem(row, col, item);
        }
    }
    emit connectionsChanged();
}

}  // namespace qv8t::pollsrv
