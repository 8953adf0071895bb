// The link monitor window "Данные на линии RS": on top, resizable; the two lists of the logic's
// monitor, its two fields and three buttons.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qv8t::unitcfg {

class RsMonitor;

class TDataRSForm : public QDialog {
    Q_OBJECT
public:
    explicit TDataRSForm(RsMonitor& monitor, QWidget* parent = nullptr);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    RsMonitor& monitor_;
    QLineEdit* AdrBO_;
    QLineEdit* MsgNum_;
    QPushButton* RSDataReciv_;
};

}  // namespace qv8t::unitcfg
