// The two address dialogs: the unit address the PC sends to ("Адрес БО") and the unit's own new
// address ("Смена адреса БО", code 82).
#pragma once

#include <QDialog>

class QLineEdit;

namespace qv8t::unitcfg {

class Configurator;

class TSetAdrBOForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetAdrBOForm(Configurator& core, QWidget* parent = nullptr);

private:
    Configurator& core_;
    QLineEdit* AdrBOText_;
};

class TChangeAdrBOForm : public QDialog {
    Q_OBJECT
public:
    explicit TChangeAdrBOForm(Configurator& core, QWidget* parent = nullptr);

private:
    Configurator& core_;
    QLineEdit* txtNewAdr_;
};

}  // namespace qv8t::unitcfg
