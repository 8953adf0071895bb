// "Настройка даты и времени": the PC's and the unit's clocks, refreshed every second.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTimer;

namespace qv8t::unitcfg {

class SetDateTime;

class TSetDateTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetDateTimeForm(SetDateTime& core, QWidget* parent = nullptr);

    // Menu "Дата и время": the unit is asked from now on.
    void Open();

protected:
    // However the dialog goes away, the unit is no longer asked.
    void hideEvent(QHideEvent* event) override;

private:
    void FromCore();

    SetDateTime& core_;
    QLineEdit* lblPCTime_;
    QCheckBox* CheckTimeBO_;
    QLineEdit* TimeBO_;
    QTimer* DateTimeTimer_;
};

}  // namespace qv8t::unitcfg
