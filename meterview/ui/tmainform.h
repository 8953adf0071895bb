// The client's main window: the login box, the four pages, the main menu and the 17-panel status
// bar. It holds no state of its own: views over the logic's models, menu items and buttons calling
// its handlers, captions and visibility following its signals.
#pragma once

#include <QMainWindow>
#include <array>
#include <initializer_list>
#include <utility>

#include "core/schema.h"

class QAction;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace qv8t::meterview {

class MeterClient;
class IndicatorGroup;
class TrendChartView;

// The main menu's items and submenus, by their component names; the window keeps the pointer of
// each as it creates it.
enum class MenuItem {
    MMShortTableVisible,
    MMFullTableVisible,
    N3,
    MMExit,
    mmSettings,
    MMTCPIPSettings,
    MMTablesFull,
    MMTablesShort,
    MMArchiveSettings,
    MMRSMonitor,
    N12,
    MMEventMonitorShow,
    N4,
    N9,
    MMAddUser,
    MMEditUsersList,
    mmTrends,
    MMTrendsCurrent,
    MMTrendsArchive,
    MMTrendsFile,
    MMTrendsVisibility,
    MMTrendsControlValue,
    MMTrendsPrint,
    mmAboutProgram,
    mmHelp,
};
inline constexpr int kMenuItemCount = static_cast<int>(MenuItem::mmHelp) + 1;

// Status panels with a meaning of their own (17 in all; the others hold fixed captions).
enum StatusPanelIndex {
    kPanelServerAddress = 7,
    kPanelServerPort = 9,
    kPanelReceiveIndicator = 12,
    kPanelCrcIndicator = 14,
    kPanelBytesReceived = 16,
};
inline constexpr int kStatusPanelCount = 17;

// The tool buttons of the channel and trends pages.
enum class ToolButton {
    ChannelFromFile,   // btnChannelFromFile "Из файла"
    ChannelCurrent,    // btnChannelCurrent "Текущие данные"
    ChannelArchive,    // btnChannelArchive "Архив"
    TrendsCurrent,     // btnTrendsCurrent "Текущие данные"
    TrendsArchive,     // btnTrendsArchive "Архив"
    TrendsFile,        // btnTrendsFile "Из файла"
    TrendsPrint,       // btnTrendsPrint "Печать..."
    ChartVisibility,   // btnSettingsChartVisiblty "Видимость"
};
inline constexpr int kToolButtonCount = 8;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(MeterClient& core, QWidget* parent = nullptr);

    MeterClient& Core() { return core_; }
    QTabWidget* MainPageControl() const { return MainPageControl_; }
    QGroupBox* LoginBox() const { return gbLogIn_; }
    QLabel* StatusPanel(int i) const { return panels_[static_cast<std::size_t>(i)]; }
    IndicatorGroup* Indicator(int i) const { return indicators_[static_cast<std::size_t>(i)]; }
    TrendChartView* Chart() const { return Chart1_; }
    QToolButton* Button(ToolButton which) const { return buttons_[static_cast<std::size_t>(which)]; }

    QAction* Item(MenuItem which) const { return items_[static_cast<std::size_t>(which)]; }

    // Dialogs the menu shows; the program wires them once they exist.
    void SetWindows(QWidget* about, QWidget* eventsMonitor, QWidget* usersCreate, QWidget* editUser, QWidget* help,
                    QWidget* banner);

    // The window's size at start (startWidth, startHeight): the reference of the indicator layout.
    QSize StartSize() const { return startSize_; }
    // Column widths, row heights and the short table's font for the grids' sizes; the
    // indicators follow the window's change of size.
    void LayoutTables();
    // The short table's font size that lets every text of each column fit (never under 6).
    int ShortTableFontSize() const { return shortFontSize_; }
    void SetLinkMonitor(QWidget* monitor) { linkMonitor_ = monitor; }
    // Status panel 16 and the receive indicator of panel 12.
    void ShowBytesReceived(qint64 total);
    void ShowReceiveIndicator(int value);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void BuildStatusBar();
    QWidget* BuildLoginBox();
    QWidget* BuildSystemPage();
    QWidget* BuildChannelPage();
    QWidget* BuildVisualPage();
    QWidget* BuildTrendsPage();
    // The channel page's day files and the trends page's commands.
    void WireArchive();
    void btnEnterClick();
    void ShowLoggedIn(bool administrator);
    void ShowOptionalColumns(bool shown);
    void ShowBanner();
    void MMExitClick();
    void ShowWindow(QWidget* window);
    // A menu item (or separator) named as its component and kept as `which`.
    QAction* AddItem(QMenu* menu, MenuItem which, const QString& text);
    QAction* AddSeparator(QMenu* menu, MenuItem which);
    QMenu* AddSubmenu(QMenu* menu, MenuItem which, const QString& text);
    // The page's tool buttons, named and labelled, in a row.
    void AddToolButtons(QWidget* page, QHBoxLayout* row, std::initializer_list<std::pair<ToolButton, const char*>> buttons);

    MeterClient& core_;
    QStackedWidget* central_;
    QGroupBox* gbLogIn_;
    QComboBox* cbUserName_ = nullptr;
    QLineEdit* txtMaskPassword_ = nullptr;
    QPushButton* btnEnter_ = nullptr;
    QTabWidget* MainPageControl_;
    QTableView* SmallTableInfo_ = nullptr;
    QTableView* SystemSvodGrid_ = nullptr;
    QStackedWidget* systemTables_ = nullptr;
    QComboBox* cbChannelSwitch_ = nullptr;
    QLabel* lblChannelName_ = nullptr;
    QLabel* lbl3DOT_ = nullptr;
    QTableView* ChannelFullGrid_ = nullptr;
    TrendChartView* Chart1_ = nullptr;
    QWidget* VisualPage_ = nullptr;
    std::array<IndicatorGroup*, kChannelCount> indicators_{};
    std::array<QToolButton*, kToolButtonCount> buttons_{};
    std::array<QLabel*, kStatusPanelCount> panels_{};
    std::array<QAction*, kMenuItemCount> items_{};
    QProgressBar* TCPIPBar_ = nullptr;
    QProgressBar* CRCFailedInicator_ = nullptr;
    QTimer* RestoreTimer_;
    QSize startSize_;
    bool closing_ = false;

    QWidget* about_ = nullptr;
    QWidget* eventsMonitor_ = nullptr;
    QWidget* usersCreate_ = nullptr;
    QWidget* editUser_ = nullptr;
    QWidget* help_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* linkMonitor_ = nullptr;
    int shortFontSize_ = 15;
};

}  // namespace qv8t::meterview
