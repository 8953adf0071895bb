/*
 * Opens a file picker at the archive folder, filtered to .mes day files, and returns the chosen
 * path.
 */
#include "dayfiledialog.h"

#include <QFileDialog>

namespace qv8t::meterview {

QString ChooseDayFile(QWidget* parent, const QString& archivePath) {
    return QFileDialog::getOpenFileName(parent, QString(), archivePath, QStringLiteral("Файлы с данными QV8T (*.mes)"));
}

}  // namespace qv8t::meterview
