/*
 * Builds the contents of the TCP/IP page: a port field that starts with the start-up port text, an
 * "Применить" button that hands whatever the field holds to the relay, and a read-only grid over
 * the relay's connections model. Install puts a new tab into the window's empty page through a
 * layout with no margins, so the tab fills the page.
 */
#include "tcpiptab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "../core/tcprelay.h"

namespace qv8t::pollsrv {

TcpIpTab::TcpIpTab(TcpRelay& relay, const QString& portText, QWidget* parent)
    : QWidget(parent), relay_(relay) {
    setObjectName(QStringLiteral("tabTCPIP"));

    auto* lblPort = new QLabel(QStringLiteral("Порт"), this);
    txtTCP_PORT = new QLineEdit(portText, this);
    txtTCP_PORT->setObjectName(QStringLiteral("txtTCP_PORT"));
    txtTCP_PORT->setMaximumWidth(120);
    lblPort->setBuddy(txtTCP_PORT);
    btnSaveTcpSettings = new QPushButton(QStringLiteral("Применить"), this);
    btnSaveTcpSettings->setObjectName(QStringLiteral("btnSaveTcpSettings"));

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(lblPort);
    portRow->addWidget(txtTCP_PORT);
    portRow->addWidget(btnSaveTcpSettings);
    portRow->addStretch(1);

    pnlConnections = new QGroupBox(QStringLiteral("    Текущие подключения по TCP/IP"), this);
    pnlConnections->setObjectName(QStringLiteral("pnlConnections"));
    tblCurrentConnections = new QTableView(pnlConnections);
    tblCurrentConnections->setObjectName(QStringLiteral("tblCurrentConnections"));
    // The view only shows the relay's model; the rows change as the relay changes that model.
    tblCurrentConnections->setModel(relay_.ConnectionsModel());
    // Read-only and without selection: the grid only reports connections.
    tblCurrentConnections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblCurrentConnections->setSelectionMode(QAbstractItemView::NoSelection);
    tblCurrentConnections->verticalHeader()->hide();  // column "№" numbers the rows
    tblCurrentConnections->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblCurrentConnections->verticalHeader()->setDefaultSectionSize(20);  // as the other grids
    tblCurrentConnections->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // All columns share the width except ColNumber, which is only as wide as its numbers.
    tblCurrentConnections->horizontalHeader()->setSectionResizeMode(TcpRelay::ColNumber,
                                                                   QHeaderView::ResizeToContents);
    auto* panelLayout = new QVBoxLayout(pnlConnections);
    panelLayout->addWidget(tblCurrentConnections);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addWidget(pnlConnections, 1);

    connect(btnSaveTcpSettings, &QPushButton::clicked, this, &TcpIpTab::btnSaveTcpSettingsClick);
}

TcpIpTab* TcpIpTab::Install(QWidget* page, TcpRelay& relay, const QString& portText) {
    auto* tab = new TcpIpTab(relay, portText, page);
    // A widget takes only one layout, so the page must still be without one when Install is
    // called.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab);
    return tab;
}

// The field's text goes to the relay as typed; nothing in this tab checks it.
void TcpIpTab::btnSaveTcpSettingsClick() { relay_.btnSaveTcpSettingsClick(txtTCP_PORT->text()); }

}  // namespace qv8t::pollsrv
