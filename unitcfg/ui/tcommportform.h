// The terminal dialog "Терминал": the port and the two time-outs.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace qv8t::unitcfg {

class Configurator;

class TCOMMPortForm : public QDialog {
    Q_OBJECT
public:
    explicit TCOMMPortForm(Configurator& core, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnOKClick();

    Configurator& core_;
    QComboBox* cbComPort_;
    QLineEdit* txtWaitAnsewer_;
    QLineEdit* txtMainTableClearTimeOut_;
};

}  // namespace qv8t::unitcfg
