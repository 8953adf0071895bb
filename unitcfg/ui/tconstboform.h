// "Константы блока обработки": the unit's three mode switches.
#pragma once

#include <QDialog>

class QCheckBox;

namespace qv8t::unitcfg {

class ConstBO;

class TConstBOForm : public QDialog {
    Q_OBJECT
public:
    explicit TConstBOForm(ConstBO& core, QWidget* parent = nullptr);

    // Menu "Константы БО": load from the file, then show.
    void Open();

private:
    void FromCore();
    void ToCore();

    ConstBO& core_;
    QCheckBox* ActiveReg_;
    QCheckBox* ChkUseOBEH_;
    QCheckBox* ChkUseCalendar_;
};

}  // namespace qv8t::unitcfg
