/*
 * Makes named push buttons that are not auto-default, and centres a window's whole frame on a
 * given rectangle.
 */
#include "dialogparts.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QRect>
#include <QWidget>

namespace qv8t::meterview {

QPushButton* AddButton(QBoxLayout* row, QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

void CentreOn(QWidget* window, const QRect& area) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

}  // namespace qv8t::meterview
