#pragma once

#include <QWidget>

class QLabel;

namespace qv8t::meterview {

// "ЗАВЕРШЕНИЕ РАБОТЫ, ЖДИТЕ...": borderless, transparent but for its text, over the main window.
class TfrmShowPleaseWait : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShowPleaseWait(QWidget* mainWindow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* mainWindow_;
};

}  // namespace qv8t::meterview
