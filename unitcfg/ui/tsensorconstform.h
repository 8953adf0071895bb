// "Константы датчиков": the sensor constants of one unit channel in four tables.
#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QTableView;

namespace qv8t::unitcfg {

class SensorConst;

class TSensorConstForm : public QDialog {
    Q_OBJECT
public:
    explicit TSensorConstForm(SensorConst& core, QWidget* parent = nullptr);

    // Menu "Константы датчиков": show centred on the main window, then load from the file.
    void Open();

private:
    // An editor still open holds text the user means to use.
    void CommitEdits();

    SensorConst& core_;
    QComboBox* cbChannelSelector_;
    std::array<QTableView*, 4> tables_{};
};

}  // namespace qv8t::unitcfg
