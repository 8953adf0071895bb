// "Настройка РЕЛЕ": the eight relay outputs in a grid with two pick lists.
#pragma once

#include <QDialog>

class QTableView;

namespace qv8t::unitcfg {

class RelaySettings;

class TRelaySettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TRelaySettingsForm(RelaySettings& core, QWidget* parent = nullptr);

    // Menu "Натройка выходов РЕЛЕ": the table from the file, centred on the screen.
    void Open();

protected:
    // A click on the background closes an open pick list.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Focus to the top-left cell: a pick list or edit still open is committed.
    void CommitEdits();

    RelaySettings& core_;
    QTableView* RelaySettingsGrid_;
};

}  // namespace qv8t::unitcfg
