// Contents of the "TCP/IP" tab of the main window: the listening port with its "Применить" and
// the grid of current client connections.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;
class QTableView;
namespace qv8t::pollsrv {

class TcpRelay;

class TcpIpTab : public QWidget {
    Q_OBJECT

public:
    // portText is the TCP_IP_Port text read at start-up.
    TcpIpTab(TcpRelay& relay, const QString& portText, QWidget* parent = nullptr);
    // Fills the main window's empty "TCP/IP" page with the tab's contents.
    static TcpIpTab* Install(QWidget* page, TcpRelay& relay, const QString& portText);

    QLineEdit* txtTCP_PORT;
    QPushButton* btnSaveTcpSettings;
    QGroupBox* pnlConnections;
    QTableView* tblCurrentConnections;

private:
    void btnSaveTcpSettingsClick();

    TcpRelay& relay_;
};

}  // namespace qv8t::pollsrv
