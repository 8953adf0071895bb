/*
 * Builds the shutdown banner: a frameless, stay-on-top tool widget with a fixed size of 742 × 136
 * px. Its background is translucent, so only the large bold teal label is visible. It has no
 * parent, so each showEvent centres it over the main window's frame, if one was given.
 */
#include "tfrmshowpleasewait.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "dialogparts.h"

namespace qv8t::meterview {

TfrmShowPleaseWait::TfrmShowPleaseWait(QWidget* mainWindow)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmShowPleaseWait"));
    // With the translucent background and zero margins, the label alone fills and marks the whole
    // widget.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(742, 136);
    auto* label = new QLabel(QStringLiteral("ЗАВЕРШЕНИЕ РАБОТЫ, ЖДИТЕ..."), this);
    label->setObjectName(QStringLiteral("lblPleaseWait"));
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Arial"), 30, QFont::Bold);
    label->setFont(font);
    QPalette teal = label->palette();
    teal.setColor(QPalette::WindowText, QColor(0, 128, 128));
    label->setPalette(teal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
}

void TfrmShowPleaseWait::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mainWindow_) CentreOn(this, mainWindow_->frameGeometry());
}

}  // namespace qv8t::meterview
