// The open-file dialog of "Из файла" and "Тренды из файла": day files below the archive folder.
#pragma once

#include <QString>

class QWidget;

namespace qv8t::meterview {

// The chosen file, or empty when the user cancelled.
QString ChooseDayFile(QWidget* parent, const QString& archivePath);

}  // namespace qv8t::meterview
