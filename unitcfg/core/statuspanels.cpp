/*
 * Holds the status bar's twelve texts and twelve bar values, fills the five fixed label panels at
 * construction, and emits a signal only when a set value actually differs.
 */
#include "statuspanels.h"

namespace qv8t::unitcfg {

StatusPanels::StatusPanels(QObject* parent) : QObject(parent) {
    texts_[kPanelPortLabel] = QStringLiteral("Терминал");
    texts_[kPanelAddressLabel] = QStringLiteral("Адрес БО");
    texts_[kPanelRxLabel] = QStringLiteral("RX");
    texts_[kPanelTxLabel] = QStringLiteral("TX");
    texts_[kPanelCrcLabel] = QStringLiteral("Ошибка CRC");
}

void StatusPanels::SetText(int panel, const QString& text) {
    auto& slot = texts_[static_cast<std::size_t>(panel)];
    if (slot == text) return;
    slot = text;
    emit textChanged(panel, text);
}

void StatusPanels::SetBar(int panel, int value) {
    // Bars start at zero, so a first SetBar(panel, 0) emits nothing.
    auto& slot = bars_[static_cast<std::size_t>(panel)];
    if (slot == value) return;
    slot = value;
    emit barChanged(panel, value);
}

}  // namespace qv8t::unitcfg
