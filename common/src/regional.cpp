/*
 * Pins Qt's default locale to Russia's Russian, while C numeric conversions keep the C locale.
 */
#include "qv8t/common/regional.h"

#include <QLocale>
#include <clocale>

namespace qv8t::common {

void PinRegionalSettings() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace qv8t::common
