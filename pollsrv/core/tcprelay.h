// The server side of the TCP relay (ServerSocket): listens on TCP_IP_Port, sends every relayed
// message to all display clients, hands what a client writes to the request handler, and keeps
// the list of active connections for the "TCP/IP" tab.
#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "qv8t/common/gridmodel.h"
#include "relaysink.h"

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace qv8t::common {
class Prompt;
class SettingsStore;
}  // namespace qv8t::common

namespace qv8t::pollsrv {

class TcpRelay : public QObject, public RelaySink {
    Q_OBJECT

public:
    // A client that stops reading must not make the server hold its frames forever: past this
    // many bytes waiting in its socket, further frames for it are dropped whole.
    static constexpr qint64 kDefaultPendingLimit = 1024 * 1024;

    // Grid columns of tblCurrentConnections.
    enum Column { ColNumber, ColLocalAddress, ColLocalPort, ColRemoteAddress, ColRemotePort, ColCount };

    // store and prompt serve "Применить" of the TCP/IP tab; both may be null when the relay is
    // only used to listen and send (tests, benchmarks).
    explicit TcpRelay(qv8t::common::SettingsStore* store = nullptr,
                      qv8t::common::Prompt* prompt = nullptr, QObject* parent = nullptr);
    ~TcpRelay() override;

    // Starts listening on every local address. False with ErrorString() set when the port cannot
    // be bound.
    bool Listen(quint16 port);
    // The same for a port number from the store: nothing (listening) or the message to show. A
    // number outside 1..65535 is refused rather than cut to 16 bits.
    std::optional<QString> ListenOn(int port);
    // Listens on `port` instead of the port it listens on now, keeping the clients connected.
    // When the new port cannot be had it goes back to the old one and returns why.
    std::optional<QString> MoveListener(int port);
    // Stops listening and closes every client connection.
    void Stop();
    bool IsListening() const;
    quint16 ListeningPort() const;
    QString ErrorString() const { return errorString_; }

    // "Применить" of the TCP/IP tab (btnSaveTcpSettingsClick) with the text of txtTCP_PORT.
    // Returns true when the server listens on the new port afterwards; the port is stored only
    // then. A port that cannot be bound is named in the message and the server listens on its
    // old port again.
    bool btnSaveTcpSettingsClick(const QString& portText);

    // RelaySink: adds the LRC, frames the message once and sends it to every client.
    void RelayToClients(const std::uint8_t* message, std::size_t length) override;
    // Sends one ready frame to every client in connection order.
    void SendFrame(const QByteArray& frame);

    void SetPendingLimit(qint64 bytes) { pendingLimit_ = bytes; }
    qint64 PendingLimit() const { return pendingLimit_; }
    int ClientCount() const { return int(clients_.size()); }
    // Frames not sent to some client because its output was full (counted per client).
    quint64 DroppedFrames() const { return droppedFrames_; }

    // The model behind tblCurrentConnections: one row per active connection in connection order,
    // numbered from 1; a single empty row when there is none. A connection that comes or goes
    // inserts or removes its own row.
    common::GridModel* ConnectionsModel() { return &connections_; }

    // Accepting a connection failed (ServerSocketAcceptError): accepting is paused for
    // kAcceptPauseMs while the clients already connected are served, then ResumeAccepting runs.
    static constexpr int kAcceptPauseMs = 1000;
    bool AcceptPaused() const { return acceptPause_.isActive(); }
    void ResumeAccepting();
    int AcceptErrors() const { return acceptErrors_; }

signals:
    // The bytes one read of a client delivered (ServerSocketClientRead).
    void clientRequest(const QByteArray& text);
    void connectionsChanged();

private slots:
    void ServerSocketClientConnect();

private:
    void ServerSocketClientDisconnect(QTcpSocket* socket);
    void ServerSocketClientRead(QTcpSocket* socket);
    void ServerSocketClientError(QTcpSocket* socket);
    void ServerSocketAcceptError(QAbstractSocket::SocketError error);
    void AcceptPending();
    void AddClient(QTcpSocket* socket);
    void PauseAccepting(const QString& why);
    void CloseListener();
    void ShowConnection(int row, const QTcpSocket* socket);
    void ClearConnections();

    qv8t::common::SettingsStore* store_;
    qv8t::common::Prompt* prompt_;
    QTcpServer* server_;
    QVector<QTcpSocket*> clients_;  // in connection order
    class ConnectionGrid : public common::GridModel {
    public:
        using GridModel::GridModel;
        QVariant data(const QModelIndex& index, int role) const override;
    };

    ConnectionGrid connections_;
    QSocketNotifier* acceptNotifier_ = nullptr;  // the relay's own accepting (Unix)
    QTimer acceptPause_;
    int acceptErrors_ = 0;
    qint64 pendingLimit_ = kDefaultPendingLimit;
    quint64 droppedFrames_ = 0;
    QString errorString_;
};

}  // namespace qv8t::pollsrv
