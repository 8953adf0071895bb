// "Градуировочные таблицы": the calibration table of one channel, its transfers and text files.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace qv8t::unitcfg {

class TarTab;
class TickTimers;

class TTarTabForm : public QDialog {
    Q_OBJECT
public:
    explicit TTarTabForm(TarTab& core, QWidget* parent = nullptr);

    // Menu "Градуировочные таблицы": the table from the file, centred on the main window.
    void Open();

private:
    void CommitEdits();
    void FromCore();
    void SaveToText();
    void LoadFromText();

    TarTab& core_;
    QTableView* TarTable_;
    QComboBox* cbTarTabChannelSelector_;
    QCheckBox* VolMore65535_;
    QProgressBar* TarTabProgress_;
    QLabel* ActionName_;
    QWidget* transferDisplay_;
    QPushButton* btnClose_;
    TickTimers* ticks_;
    QTimer* TimerSendNextCMD59_;
    QTimer* TimerTarTabWatch_;
};

}  // namespace qv8t::unitcfg
