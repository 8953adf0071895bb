// "О программе": a small non-blocking box that stays on top.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qv8t::pollsrv {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKButtonClick();
};

}  // namespace qv8t::pollsrv
