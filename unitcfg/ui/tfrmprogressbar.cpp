/*
 * Mirrors a Progress object in a small on-top window with no border icons. Every changed signal
 * runs Sync, which copies the caption, range, position and visibility from the progress object, so
 * the window shows and hides itself as the progress says.
 */
#include "tfrmprogressbar.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include "core/progress.h"

namespace qv8t::unitcfg {

TfrmProgressBar::TfrmProgressBar(Progress& progress, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      progress_(progress),
      bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("TfrmProgressBar"));
    setModal(false);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar_);
    resize(420, 48);
    connect(&progress_, &Progress::changed, this, &TfrmProgressBar::Sync);
    Sync();
}

void TfrmProgressBar::Sync() {
    setWindowTitle(progress_.Caption());
    bar_->setRange(0, progress_.Maximum());
    bar_->setValue(progress_.Position());
    // Visibility is set only when it differs from the current state, so repeated changes do not
    // show or hide the window again.
    if (progress_.Visible() != isVisible()) setVisible(progress_.Visible());
}

}  // namespace qv8t::unitcfg
