#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qv8t::meterview {

class MeterClient;

// "Принятые данные": the frames received while monitoring is on.
class TDataRSForm : public QDialog {
    Q_OBJECT
public:
    TDataRSForm(MeterClient& core, QWidget* mainWindow);
    QPlainTextEdit* DataRS() const { return dataRS_; }
    QPushButton* RSDataReciv() const { return RSDataReciv_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Closed by its button, the title bar or Escape: monitoring stops.
    void hideEvent(QHideEvent* event) override;

private:
    MeterClient& core_;
    QWidget* mainWindow_;
    QPlainTextEdit* dataRS_;
    QPushButton* RSDataReciv_;
};

}  // namespace qv8t::meterview
