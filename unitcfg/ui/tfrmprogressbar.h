// The progress window of the whole-unit transfers: no border icons, on top, a bar filling it.
#pragma once

#include <QDialog>

class QProgressBar;

namespace qv8t::unitcfg {

class Progress;

class TfrmProgressBar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgressBar(Progress& progress, QWidget* parent = nullptr);

private:
    void Sync();

    Progress& progress_;
    QProgressBar* bar_;
};

}  // namespace qv8t::unitcfg
