// The configurator's main window: three menus, the two live tables and the twelve status panels.
// It holds no state of its own: views over the logic's models, menu items calling the logic, and
// the timers calling its tick methods.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTableView;
class QTimer;

namespace qv8t::unitcfg {

class Configurator;
class SettingsTransfer;
class TickTimers;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(Configurator& core, QWidget* parent = nullptr);

    // The menu item of this object name ("MMTerminal", "mmCMD50GetStatusBO" ...).
    QAction* MenuItem(const QString& name) const;
    // Shows `dialog` from the menu item `name` (the item is enabled once its dialog exists).
    void ShowFrom(const QString& name, QWidget* dialog);
    // Enables the menu item `name` and runs `action` when it is chosen.
    void Bind(const QString& name, std::function<void()> action);
    // The whole-unit transfers: their watch timer and the busy cursor.
    void BindTransfer(SettingsTransfer& transfer);
    QTabWidget* PageControl() const { return pages_; }

    // The ticks that run from the start (CheckRSConnectOnStartProg, RestoreTimer, the live view's).
    void StartTimers();

    // The tables share out their width and height, then the system table's font is fitted.
    void LayoutTables();
    void FitTableFont();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The tables are laid out again whenever their own size changes (the main window's layout
    // gives them their size after its resize event).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    QWidget* BuildSystemPage();
    QWidget* BuildChannelPage();
    QAction* Item(QMenu* menu, const QString& text, const QString& name);

    Configurator& core_;
    QTabWidget* pages_;
    QTableView* SmallTableInfo_ = nullptr;
    QTableView* ChannelFullGrid_ = nullptr;
    std::array<QLabel*, 12> labels_{};
    std::array<QProgressBar*, 12> bars_{};
    TickTimers* ticks_;
    QTimer* TXBarTimer_;
    QTimer* RXBarTimer_;
    QTimer* CRCFailedTimer_;
    QTimer* QerryTimer_;
    QTimer* TimerSendCMD52_;
    QTimer* CheckRSConnectOnStartProg_;
    QTimer* RestoreTimer_;
    QTimer* TimerTransferWatch_;
    QTimer* TimerNewDayCheck_;
    QTimer* TimerTableClear_;
};

}  // namespace qv8t::unitcfg
