// What the client's small windows share: their window flags, a named push button in a row, and
// placing a window over an area.
#pragma once

#include <Qt>

class QBoxLayout;
class QPushButton;
class QRect;
class QString;
class QWidget;

namespace qv8t::meterview {

inline constexpr Qt::WindowFlags kToolWindow = Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                               Qt::WindowCloseButtonHint;

QPushButton* AddButton(QBoxLayout* row, QWidget* parent, const QString& name, const QString& text);
void CentreOn(QWidget* window, const QRect& area);

}  // namespace qv8t::meterview
