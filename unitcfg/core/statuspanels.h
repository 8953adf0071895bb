// The main window's status bar as the logic sees it: twelve panels, three of them activity bars
// (range 0..10). Panel 4 shows the unit address that every request is sent to.
#pragma once

#include <QObject>
#include <QString>
#include <array>

namespace qv8t::unitcfg {

enum StatusPanel {
    kPanelMessage = 0,  // free message text
    kPanelPortLabel = 1,
    kPanelPort = 2,  // the open port's name, or "n/a"
    kPanelAddressLabel = 3,
    kPanelAddress = 4,  // the unit address, decimal
    kPanelRxLabel = 5,
    kPanelRx = 6,  // receive bar
    kPanelTxLabel = 7,
    kPanelTx = 8,  // send bar
    kPanelCrcLabel = 9,
    kPanelCrc = 10,  // LRC error bar
    kPanelEmpty = 11,
    kPanelCount = 12,
};

inline constexpr int kBarFull = 10;

class StatusPanels : public QObject {
    Q_OBJECT
public:
    explicit StatusPanels(QObject* parent = nullptr);

    QString Text(int panel) const { return texts_[static_cast<std::size_t>(panel)]; }
    void SetText(int panel, const QString& text);
    int Bar(int panel) const { return bars_[static_cast<std::size_t>(panel)]; }
    void SetBar(int panel, int value);

signals:
    void textChanged(int panel, const QString& text);
    void barChanged(int panel, int value);

private:
    std::array<QString, kPanelCount> texts_;
    std::array<int, kPanelCount> bars_{};
};

}  // namespace qv8t::unitcfg
