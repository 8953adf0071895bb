/*
 * Declares the non-modal, always-on-top "О программе" box, recentred each time it is shown.
 */
#pragma once

#include <QDialog>


namespace qv8t::meterview {

// "О программе".
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace qv8t::meterview
