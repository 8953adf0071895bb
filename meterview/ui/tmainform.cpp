/*
 * Main window: before login it shows only a login box, and after MeterClient's loggedIn signal a
 * stacked widget switches to four tabs: system tables, the channel grid, indicator groups and the
 * trend chart. Menu entries are revealed according to the user's role. Models, state and decisions
 * come from MeterClient; this window mostly forwards clicks to the core and reflects the core's
 * signals in widgets, status-bar panels and indicators. LayoutTables recomputes column widths, row
 * heights, the short table's font and indicator geometry on each resize, tab change, table switch
 * and layoutRequested signal. Closing by menu or title bar goes through the core's checks before
 * the application exits.
 */
#include "tmainform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include <optional>

#include "core/meterclient.h"
#include "dayfiledialog.h"
#include "tablepictures.h"
#include "trendchartview.h"
#include "indicatorgroup.h"

namespace qv8t::meterview {

namespace {

const QColor kCream(255, 251, 240);

// Read-only grid: no editing, no selection, no wrap, no row header and 90 px default columns;
// LayoutTables later sets the real widths.
QTableView* MakeGrid(QAbstractItemModel* model, const QString& name, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setWordWrap(false);
    view->horizontalHeader()->setDefaultSectionSize(90);
    return view;
}


}  // namespace

TMainForm::TMainForm(MeterClient& core, QWidget* parent)
    : QMainWindow(parent),
      core_(core),
      central_(new QStackedWidget(this)),
      gbLogIn_(nullptr),
      MainPageControl_(new QTabWidget),
      RestoreTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("MainForm"));
    setMinimumSize(1024, 748);
    resize(1024, 748);
    QPalette cream = palette();
    cream.setColor(QPalette::Window, kCream);
    setPalette(cream);
    setAutoFillBackground(true);
    setWindowTitle(core_.Caption());
    core_.SetTablePictures({FlagIcon(), imgSandClock()});
    connect(&core_, &MeterClient::captionChanged, this, &QWidget::setWindowTitle);

    // Menu, status bar and pages are built before the connections below and before WireArchive,
    // which use CRCFailedInicator_, lblChannelName_, indicators_, the tool buttons and Chart1_.
    BuildMenu();
    BuildStatusBar();

    // Before login the login box is the only working area; the pages cover it afterwards.
    central_->addWidget(BuildLoginBox());
    MainPageControl_->setObjectName(QStringLiteral("MainPageControl"));
    MainPageControl_->setTabPosition(QTabWidget::South);
    MainPageControl_->addTab(BuildSystemPage(), QStringLiteral("Измерения по системе"));
    MainPageControl_->addTab(BuildChannelPage(), QStringLiteral("Измерения по каналам"));
    MainPageControl_->addTab(BuildVisualPage(), QStringLiteral("Мнемонически"));
    MainPageControl_->addTab(BuildTrendsPage(), QStringLiteral("Тренды"));
    central_->addWidget(MainPageControl_);
    central_->setCurrentIndex(0);
    setCentralWidget(central_);

    connect(&core_, &MeterClient::loggedIn, this, &TMainForm::ShowLoggedIn);
    connect(&core_, &MeterClient::optionalColumnsChanged, this, &TMainForm::ShowOptionalColumns);
    connect(&core_, &MeterClient::shutdownBannerRequested, this, &TMainForm::ShowBanner);
    connect(&core_, &MeterClient::layoutRequested, this, &TMainForm::LayoutTables);
    // A grid on a page that was not shown has no size of its own yet: laid out when it shows.
    connect(MainPageControl_, &QTabWidget::currentChanged, this, &TMainForm::LayoutTables);
    // i indexes indicators_ directly, so the core must send a value from 0 to kChannelCount - 1.
    connect(&core_, &MeterClient::indicatorChanged, this, [this](int i) {
        const IndicatorState& state = core_.Indicator(i);
        indicators_[static_cast<std::size_t>(i)]->Show(state.position, state.upper, state.lower, state.color);
    });
    connect(&core_, &MeterClient::crcIndicatorChanged, CRCFailedInicator_, &QProgressBar::setValue);
    connect(&core_, &MeterClient::channelLabelChanged, lblChannelName_, &QLabel::setText);
    // Applies the current state once, since the signal only reports later changes.
    ShowOptionalColumns(core_.OptionalColumnsShown());

    // Taken at the constructor's size, before the timer maximizes the window, so the first layout
    // afterwards moves the indicators by the whole growth.
    startSize_ = size();
    RestoreTimer_->setObjectName(QStringLiteral("RestoreTimer"));
    RestoreTimer_->setInterval(500);
    RestoreTimer_->setSingleShot(true);
    connect(RestoreTimer_, &QTimer::timeout, this, &QWidget::showMaximized);
    // One shot 500 ms after construction maximizes the window.
    RestoreTimer_->start();

    WireArchive();
}

void TMainForm::WireArchive() {
    DayArchive& archive = core_.Archive();
    TrendChart& trends = core_.Trends();
    // Connects one handler to a tool button and, when given, to a menu item, so both run the same
    // code.
    auto onClick = [this](ToolButton button, std::optional<MenuItem> menuItem, auto handler) {
        connect(Button(button), &QToolButton::clicked, this, handler);
        if (menuItem) connect(Item(*menuItem), &QAction::triggered, this, handler);
    };

    // Channel page: a file's name is also the label's hint, and "..." continues a label that
    // reached its 500 pixels.
    archive.SetLabelWidth([this](const QString& text) { return lblChannelName_->fontMetrics().horizontalAdvance(text); });
    // The label is capped at the same width the archive measures against through the callback
    // above.
    lblChannelName_->setMaximumWidth(DayArchive::kLabelMaxWidth);
    connect(&archive, &DayArchive::LabelChanged, this, [this, &archive] {
        const ChannelLabel& label = archive.Label();
        // The tooltip is cleared when there is no hint, so an earlier file name does not linger.
        lblChannelName_->setToolTip(label.hint ? label.text : QString());
        lbl3DOT_->setVisible(label.dots);
    });
    onClick(ToolButton::ChannelFromFile, std::nullopt, [this, &archive] {
        const QString path = ChooseDayFile(this, archive.ArchivePath());
        // An empty path means no file was chosen, and nothing is loaded.
        if (!path.isEmpty()) archive.LoadFileToChannelPage(path);
    });

    // Trends page and menu.
    auto showTrends = [this] { MainPageControl_->setCurrentWidget(Chart1_->parentWidget()); };
    onClick(ToolButton::TrendsCurrent, MenuItem::MMTrendsCurrent, [showTrends, &trends] {
        showTrends();
        trends.ShowTodayTrends();
    });
    // The page switches only after a file was chosen and loaded; cancelling leaves the current
    // tab.
    onClick(ToolButton::TrendsFile, MenuItem::MMTrendsFile, [this, showTrends, &trends] {
        const QString path = ChooseDayFile(this, trends.ArchivePath());
        if (path.isEmpty()) return;
        trends.ShowFileTrends(path);
        showTrends();
    });
    onClick(ToolButton::TrendsPrint, MenuItem::MMTrendsPrint, [this, showTrends] {
        showTrends();
        Chart1_->PrintWithDialog();
    });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Base handler first, so width() and height() already hold the new size.
    LayoutTables();
}

namespace {

// Widths truncated to whole pixels; what they leave of `total`, less one pixel, goes to column 0.
void SetColumnWidths(QTableView* view, const std::vector<int>& columns, double share, int total) {
    int used = 0;
    for (int c : columns) {
        // Example: total 603, share 0.1, ten columns: each gets 60, used is 600, 3 are left, and
        // column 0 becomes 62, filling 602.
        const int w = static_cast<int>(total * share);
        view->setColumnWidth(c, w);
        used += w;
    }
    if (total - used > 1) view->setColumnWidth(columns.front(), view->columnWidth(columns.front()) + total - used - 1);
}

// `rows` rows (the header counted as row 0) share `total`; the pixels left over, less one, go one
// by one to rows 0, 1, 2, ...
void SetRowHeights(QTableView* view, int rows, int total) {
    // Each row gets at least 1 pixel even when total is less than rows, and extra is never
    // negative.
    const int each = std::max(1, total / rows);
    int extra = std::max(0, total - each * rows - 1);
    // Each call adds a pixel while extra lasts. Example: rows 4, total 103: each 25, extra 2,
    // giving the header 26, row 0 26, rows 1 and 2 25, 102 in all.
    const auto height = [&] { return each + (extra-- > 0 ? 1 : 0); };
    view->horizontalHeader()->setFixedHeight(height());
    // The header took the first share, so only rows - 1 data rows follow.
    for (int r = 0; r + 1 < rows; ++r) view->setRowHeight(r, height());
}

}  // namespace

void TMainForm::LayoutTables() {
    // Returns until all three grids exist.
    if (!SmallTableInfo_ || !SystemSvodGrid_ || !ChannelFullGrid_) return;
    const bool brief = core_.TablesShortChecked();
    const std::vector<int> briefColumns{0, 1, 2, 3, 4, 6};
    const std::vector<int> allColumns{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The header plus one row per channel.
    const int rows = kChannelCount + 1;

    // Detailed table and channel grid: the shown columns share the width.
    for (QTableView* view : {SystemSvodGrid_, ChannelFullGrid_}) {
        int w = view->width() - 3;
        // The channel grid gets 20 pixels less than the detailed table.
        if (view == ChannelFullGrid_) w -= 20;
        if (brief) {
            // Only the six listed columns are set; the widths of columns 5, 7, 8 and 9 stay as
            // they were.
            SetColumnWidths(view, briefColumns, 1.0 / 6, w);
        } else {
            SetColumnWidths(view, allColumns, 0.1, w);
        }
    }
    // 3 pixels and then 18 more are taken from the height before it is shared.
    SetRowHeights(SystemSvodGrid_, rows, SystemSvodGrid_->height() - 3 - 18);

    // Short table: the name column a little wider than the other six.
    const int w = SmallTableInfo_->width() - 3;
    // Example: w 503 gives column 0 80 px and each other column 70; with six others, 3 pixels are
    // left and column 6 gets 2 of them.
    SmallTableInfo_->setColumnWidth(0, static_cast<int>(w * 0.16));
    int used = SmallTableInfo_->columnWidth(0);
    for (int c = 1; c < kShortColumns; ++c) {
        SmallTableInfo_->setColumnWidth(c, static_cast<int>(w * 0.14));
        used += SmallTableInfo_->columnWidth(c);
    }
    if (w - used > 1) SmallTableInfo_->setColumnWidth(6, SmallTableInfo_->columnWidth(6) + w - used - 1);
    SetRowHeights(SmallTableInfo_, rows, SmallTableInfo_->height() - 3);

    // The largest font (from 15 points) in which every text of every column fits, one point less
    // to spare; never under 6 points, whatever the width.
    constexpr int kLargest = 15, kSmallest = 6;
    // size is not reset between columns, so each column starts where the previous one stopped, and
    // the end result is the largest size at which every column fits.
    int size = kLargest;
    QFont font = SmallTableInfo_->font();
    QAbstractItemModel* model = SmallTableInfo_->model();
    for (int c = 0; c < kShortColumns; ++c) {
        // 5 pixels of each column are kept free around the text.
        const int room = SmallTableInfo_->columnWidth(c) - 5;
        for (;;) {
            font.setPointSize(size);
            const QFontMetrics metrics(font);
            bool fits = metrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) <= room;
            for (int r = 0; fits && r < model->rowCount(); ++r) {
                fits = metrics.horizontalAdvance(model->index(r, c).data().toString()) <= room;
            }
            // Stops once the header and all cells fit, or at 6 points even if they still do not
            // fit.
            if (fits || size <= kSmallest) break;
            --size;
        }
    }
    // Example: if 12 points fits every column, 11 is used; if even 6 fails, 6 is kept.
    size = std::max(kSmallest, size - 1);
    shortFontSize_ = size;
    font.setPointSize(size);
    SmallTableInfo_->setFont(font);
    // The header gets the same font, set separately.
    SmallTableInfo_->horizontalHeader()->setFont(font);

    // Indicators grow and move with the window's change of size since the last layout.
    const int dw = (width() - startSize_.width()) / 10;
    const int dh = (height() - startSize_.height()) / 3;
    for (int i = 0; i < kChannelCount; ++i) {
        IndicatorGroup* group = indicators_[static_cast<std::size_t>(i)];
        // Hidden while moved and all shown again after the loop.
        group->hide();
        const int k = i % 10, row = i / 10;
        group->setGeometry(group->x() + k * dw, group->y() + row * dh, group->width() + dw, group->height() + dh);
    }
    // New baseline, so the next layout applies only the change since now.
    startSize_ = this->size();
    for (IndicatorGroup* group : indicators_) group->show();
}

namespace {
// Indexed by MenuItem value: the order must follow the enum, with kMenuItemCount entries.
const char* const kMenuItemNames[kMenuItemCount] = {"MMShortTableVisible", "MMFullTableVisible", "N3", "MMExit", "mmSettings", "MMTCPIPSettings", "MMTablesFull", "MMTablesShort", "MMArchiveSettings", "MMRSMonitor", "N12", "MMEventMonitorShow", "N4", "N9", "MMAddUser", "MMEditUsersList", "mmTrends", "MMTrendsCurrent", "MMTrendsArchive", "MMTrendsFile", "MMTrendsVisibility", "MMTrendsControlValue", "MMTrendsPrint", "mmAboutProgram", "mmHelp"};
}  // namespace

// Names the action from kMenuItemNames and records it in items_, where Item() finds it.
QAction* TMainForm::AddItem(QMenu* menu, MenuItem which, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(kMenuItemNames[static_cast<int>(which)]));
    items_[static_cast<std::size_t>(which)] = action;
    return action;
}

// Separators are recorded too, so their visibility can be switched with the items.
QAction* TMainForm::AddSeparator(QMenu* menu, MenuItem which) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(kMenuItemNames[static_cast<int>(which)]));
    items_[static_cast<std::size_t>(which)] = action;
    return action;
}

// The submenu is recorded by its menu action, which is what gets hidden or shown.
QMenu* TMainForm::AddSubmenu(QMenu* menu, MenuItem which, const QString& text) {
    QMenu* sub = menu->addMenu(text);
    sub->menuAction()->setObjectName(QLatin1String(kMenuItemNames[static_cast<int>(which)]));
    items_[static_cast<std::size_t>(which)] = sub->menuAction();
    return sub;
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* system = bar->addMenu(QStringLiteral("Система"));
    system->menuAction()->setObjectName(QStringLiteral("mmSystem"));
    QAction* shortTable = AddItem(system, MenuItem::MMShortTableVisible, QStringLiteral("Основная таблица"));
    QAction* fullTable = AddItem(system, MenuItem::MMFullTableVisible, QStringLiteral("Подробная таблица"));
    // An exclusive group: checking one table item unchecks the other.
    auto* tables = new QActionGroup(this);
    for (QAction* a : {shortTable, fullTable}) {
        a->setCheckable(true);
        tables->addAction(a);
    }
    shortTable->setChecked(true);
    // The newly shown grid needs its widths, so the layout is redone at once.
    connect(shortTable, &QAction::triggered, this, [this] {
        systemTables_->setCurrentWidget(SmallTableInfo_);
        LayoutTables();
    });
    connect(fullTable, &QAction::triggered, this, [this] {
        systemTables_->setCurrentWidget(SystemSvodGrid_);
        LayoutTables();
    });
    AddSeparator(system, MenuItem::N3);
    connect(AddItem(system, MenuItem::MMExit, QStringLiteral("Выход")), &QAction::triggered, this,
            &TMainForm::MMExitClick);

    QMenu* settings = bar->addMenu(QStringLiteral("Настройка"));
    settings->menuAction()->setObjectName(QStringLiteral("mmSettings"));
    // Top menus are recorded by hand, since AddSubmenu only attaches to a menu.
    items_[static_cast<std::size_t>(MenuItem::mmSettings)] = settings->menuAction();
    AddItem(settings, MenuItem::MMTCPIPSettings, QStringLiteral("TCP/IP"));
    QMenu* table = settings->addMenu(QStringLiteral("Таблица"));
    table->menuAction()->setObjectName(QStringLiteral("MMTableView"));
    QAction* full = AddItem(table, MenuItem::MMTablesFull, QStringLiteral("Полная"));
    QAction* brief = AddItem(table, MenuItem::MMTablesShort, QStringLiteral("Сокращенная"));
    for (QAction* a : {full, brief}) a->setCheckable(true);
    // Check marks are read back from the core after each click, so they show what the core
    // accepted, not merely what was clicked.
    const auto showView = [this, full, brief] {
        full->setChecked(core_.TablesFullChecked());
        brief->setChecked(core_.TablesShortChecked());
    };
    connect(full, &QAction::triggered, this, [this, showView] {
        core_.MMTablesFullClick();
        showView();
    });
    connect(brief, &QAction::triggered, this, [this, showView] {
        core_.MMTablesShortClick();
        showView();
    });
    showView();
    AddItem(settings, MenuItem::MMArchiveSettings, QStringLiteral("Архив"));
    connect(AddItem(settings, MenuItem::MMRSMonitor, QStringLiteral("Мониторинг линии связи")), &QAction::triggered,
            this, [this] { ShowWindow(linkMonitor_); });
    AddSeparator(settings, MenuItem::N12);
    connect(AddItem(settings, MenuItem::MMEventMonitorShow, QStringLiteral("События")), &QAction::triggered, this,
            [this] { ShowWindow(eventsMonitor_); });
    AddSeparator(settings, MenuItem::N4);
    QMenu* users = AddSubmenu(settings, MenuItem::N9, QStringLiteral("Пользователи"));
    connect(AddItem(users, MenuItem::MMAddUser, QStringLiteral("Добавить нового пользователя")), &QAction::triggered,
            this, [this] { ShowWindow(usersCreate_); });
    connect(AddItem(users, MenuItem::MMEditUsersList, QStringLiteral("Редактировать список пользователей")),
            &QAction::triggered, this, [this] { ShowWindow(editUser_); });

    QMenu* trends = bar->addMenu(QStringLiteral("Тренды"));
    trends->menuAction()->setObjectName(QStringLiteral("mmTrends"));
    items_[static_cast<std::size_t>(MenuItem::mmTrends)] = trends->menuAction();
    AddItem(trends, MenuItem::MMTrendsCurrent, QStringLiteral("Текущие данные"));
    AddItem(trends, MenuItem::MMTrendsArchive, QStringLiteral("Тренды из архива"));
    AddItem(trends, MenuItem::MMTrendsFile, QStringLiteral("Тренды из файла"));
    QMenu* chartSettings = trends->addMenu(QStringLiteral("Настройка"));
    chartSettings->menuAction()->setObjectName(QStringLiteral("MMTrendsSettings"));
    AddItem(chartSettings, MenuItem::MMTrendsVisibility, QStringLiteral("Видимость"));
    AddItem(chartSettings, MenuItem::MMTrendsControlValue, QStringLiteral("Выбор контролируемой величины"));
    AddItem(trends, MenuItem::MMTrendsPrint, QStringLiteral("Печать..."));

    QMenu* about = bar->addMenu(QStringLiteral("?"));
    about->menuAction()->setObjectName(QStringLiteral("mmHelpMenu"));
    connect(AddItem(about, MenuItem::mmAboutProgram, QStringLiteral("О программе")), &QAction::triggered, this,
            [this] { ShowWindow(about_); });
    connect(AddItem(about, MenuItem::mmHelp, QStringLiteral("Помощь")), &QAction::triggered, this,
            [this] { ShowWindow(help_); });

    // Before login: "Выход" and "?" only.
    for (MenuItem item : {MenuItem::MMShortTableVisible, MenuItem::MMFullTableVisible, MenuItem::N3, MenuItem::mmSettings,
                          MenuItem::mmTrends}) {
        Item(item)->setVisible(false);
    }
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    struct Panel {
        const char* text;
        int width;
    };
    // Widths in pixels; empty texts are filled at run time.
    const Panel panels[kStatusPanelCount] = {{"", 50},    {"", 60},           {"", 50},           {"", 50},
                              {"Удаленный сервер QV8T", 140},  {"", 30},           {"IP адрес", 55},
                              {"255.255.255.255", 95},         {"Порт", 35},       {"50000", 40},
                              {"", 20},    {"RX", 20},         {"", 21},           {"Ошибка CRC", 75},
                              {"", 21},    {"Принято байт", 80}, {"", 50}};
    // Side by side without gaps, each as wide as given (wider where this font needs more room
    // for the fixed texts); the status bar's own layout would squeeze them over each other.
    auto* row = new QWidget(bar);
    row->setObjectName(QStringLiteral("StatusPanels"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* label = new QLabel(QString::fromUtf8(panels[i].text), row);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        label->setIndent(2);
        // The server address panel is measured with the widest dotted address text, so any IPv4
        // address shown later fits.
        const QString sample = i == kPanelServerAddress ? QStringLiteral("255.255.255.255") : label->text();
        // Example: the "IP адрес" panel gets 55 px or its text's advance plus 10, whichever is
        // larger.
        const int width = std::max(panels[i].width, label->fontMetrics().horizontalAdvance(sample) + 10);
        // Only the bytes panel can grow: minimum width and stretch 1, so it takes the bar's spare
        // room.
        if (i == kPanelBytesReceived) {
            label->setMinimumWidth(width);
        } else {
            label->setFixedWidth(width);
        }
        panels_[static_cast<std::size_t>(i)] = label;
        layout->addWidget(label, i == kPanelBytesReceived ? 1 : 0);
    }
    bar->addWidget(row, 1);
    panels_[kPanelServerAddress]->setText(core_.ServerAddress());
    panels_[kPanelServerPort]->setText(QString::number(core_.ServerPort()));

    // Puts a 0–10 progress bar inside the panel, filling it with small margins.
    const auto indicator = [](QLabel* panel, const QString& name) {
        auto* progress = new QProgressBar(panel);
        progress->setObjectName(name);
        progress->setRange(0, 10);
        progress->setValue(0);
        progress->setTextVisible(false);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(2, 3, 2, 3);
        layout->addWidget(progress);
        return progress;
    };
    TCPIPBar_ = indicator(panels_[kPanelReceiveIndicator], QStringLiteral("TCPIPBar"));
    CRCFailedInicator_ = indicator(panels_[kPanelCrcIndicator], QStringLiteral("CRCFailedInicator"));
}

QWidget* TMainForm::BuildLoginBox() {
    auto* page = new QWidget;
    gbLogIn_ = new QGroupBox(QStringLiteral("Авторизация пользователя"), page);
    gbLogIn_->setObjectName(QStringLiteral("gbLogIn"));
    cbUserName_ = new QComboBox(gbLogIn_);
    cbUserName_->setObjectName(QStringLiteral("cbUserName"));
    cbUserName_->setEditable(true);
    cbUserName_->addItems(core_.LoginList());
    cbUserName_->setCurrentIndex(-1);  // nobody chosen: the login is picked or typed
    cbUserName_->setMinimumWidth(200);
    txtMaskPassword_ = new QLineEdit(gbLogIn_);
    txtMaskPassword_->setObjectName(QStringLiteral("txtMaskPassword"));
    txtMaskPassword_->setEchoMode(QLineEdit::Password);
    btnEnter_ = new QPushButton(QStringLiteral("Вход"), gbLogIn_);
    btnEnter_->setObjectName(QStringLiteral("btnEnter"));
    btnEnter_->setDefault(true);
    connect(btnEnter_, &QPushButton::clicked, this, &TMainForm::btnEnterClick);
    // Enter in the password field presses the login button.
    connect(txtMaskPassword_, &QLineEdit::returnPressed, btnEnter_, &QPushButton::click);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Логин"), cbUserName_);
    form->addRow(QStringLiteral("Пароль"), txtMaskPassword_);
    auto* box = new QVBoxLayout(gbLogIn_);
    box->setContentsMargins(16, 16, 16, 12);
    box->addLayout(form);
    box->addWidget(btnEnter_, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(page);
    // Stretches 1 and 2 place the box above the middle of the page.
    layout->addStretch(1);
    layout->addWidget(gbLogIn_, 0, Qt::AlignCenter);
    layout->addStretch(2);
    return page;
}

QWidget* TMainForm::BuildSystemPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SystemPage"));
    systemTables_ = new QStackedWidget(page);
    SmallTableInfo_ = MakeGrid(core_.SmallTableInfo(), QStringLiteral("SmallTableInfo"), page);
    SystemSvodGrid_ = MakeGrid(core_.SystemSvodGrid(), QStringLiteral("SystemSvodGrid"), page);
    systemTables_->addWidget(SmallTableInfo_);
    systemTables_->addWidget(SystemSvodGrid_);
    // The short table is shown first, matching the checked "Основная таблица" item.
    systemTables_->setCurrentWidget(SmallTableInfo_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(systemTables_);
    return page;
}

QWidget* TMainForm::BuildChannelPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ChannelPage"));
    cbChannelSwitch_ = new QComboBox(page);
    cbChannelSwitch_->setObjectName(QStringLiteral("cbChannelSwitch"));
    cbChannelSwitch_->setModel(core_.ChannelSwitch());
    cbChannelSwitch_->setCurrentIndex(0);
    cbChannelSwitch_->setMinimumWidth(200);
    cbChannelSwitch_->setMaxVisibleItems(30);
    // activated fires only on the user's choice, not when the index is set in code.
    connect(cbChannelSwitch_, &QComboBox::activated, &core_, &MeterClient::cbChannelSwitchChange);
    lblChannelName_ = new QLabel(core_.ChannelLabel(), page);
    lblChannelName_->setObjectName(QStringLiteral("lblChannelName"));
    QFont bold = lblChannelName_->font();
    bold.setBold(true);
    lblChannelName_->setFont(bold);
    lbl3DOT_ = new QLabel(QStringLiteral("..."), page);
    lbl3DOT_->setObjectName(QStringLiteral("lbl3DOT"));
    lbl3DOT_->hide();
    auto* tools = new QHBoxLayout;
    tools->addWidget(cbChannelSwitch_);
    AddToolButtons(page, tools,
                   {{ToolButton::ChannelFromFile, "Из файла"}, {ToolButton::ChannelCurrent, "Текущие данные"},
                    {ToolButton::ChannelArchive, "Архив"}});
    // Back to today's data of the selected channel after a file or an archive day.
    connect(Button(ToolButton::ChannelCurrent), &QToolButton::clicked, this,
            [this] { core_.cbChannelSwitchChange(cbChannelSwitch_->currentIndex()); });
    tools->addSpacing(12);
    tools->addWidget(lblChannelName_);
    tools->addWidget(lbl3DOT_);
    tools->addStretch(1);
    ChannelFullGrid_ = MakeGrid(core_.ChannelFullGrid(), QStringLiteral("ChannelFullGrid"), page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(tools);
    layout->addWidget(ChannelFullGrid_, 1);
    return page;
}

void TMainForm::AddToolButtons(QWidget* page, QHBoxLayout* row,
                               std::initializer_list<std::pair<ToolButton, const char*>> buttons) {
    // Indexed by ToolButton value: the order must follow the enum.
    static const char* const kNames[kToolButtonCount] = {"btnChannelFromFile", "btnChannelCurrent", "btnChannelArchive",
                                                         "btnTrendsCurrent",   "btnTrendsArchive",  "btnTrendsFile",
                                                         "btnTrendsPrint",     "btnSettingsChartVisiblty"};
    for (const auto& [which, text] : buttons) {
        const auto k = static_cast<std::size_t>(which);
        auto* button = new QToolButton(page);
        button->setObjectName(QLatin1String(kNames[k]));
        button->setText(QString::fromUtf8(text));
        row->addWidget(button);
        // Recorded so that Button() finds it.
        buttons_[k] = button;
    }
}

QWidget* TMainForm::BuildVisualPage() {
    VisualPage_ = new QWidget;
    VisualPage_->setObjectName(QStringLiteral("VisualPage"));
    // Three rows of ten, 90 x 209 at the start size; LayoutTables moves them with the window.
    constexpr int kWidth = 90, kHeight = 209, kLeft = 8, kTop = 8, kGapX = 10, kGapY = 8;
    for (int i = 0; i < kChannelCount; ++i) {
        auto* group = new IndicatorGroup(i + 1, VisualPage_);
        // Example: i 13 is column 3, row 1: x = 8 + 3·100 = 308, y = 8 + 217 = 225.
        group->setGeometry(kLeft + (i % 10) * (kWidth + kGapX), kTop + (i / 10) * (kHeight + kGapY), kWidth, kHeight);
        indicators_[static_cast<std::size_t>(i)] = group;
    }
    return VisualPage_;
}

QWidget* TMainForm::BuildTrendsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("GrafickPage"));
    auto* tools = new QHBoxLayout;
    AddToolButtons(page, tools,
                   {{ToolButton::TrendsCurrent, "Текущие данные"}, {ToolButton::TrendsArchive, "Архив"},
                    {ToolButton::TrendsFile, "Из файла"}, {ToolButton::TrendsPrint, "Печать..."},
                    {ToolButton::ChartVisibility, "Видимость"}});
    tools->addStretch(1);
    Chart1_ = new TrendChartView(core_.Trends(), page);
    Chart1_->setObjectName(QStringLiteral("Chart1"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(tools);
    layout->addWidget(Chart1_, 1);
    return page;
}

void TMainForm::ShowBytesReceived(qint64 total) { panels_[kPanelBytesReceived]->setText(QString::number(total)); }

void TMainForm::ShowReceiveIndicator(int value) { TCPIPBar_->setValue(value); }

// Until this is called, the menu items that open these windows do nothing, since ShowWindow
// ignores null.
void TMainForm::SetWindows(QWidget* about, QWidget* eventsMonitor, QWidget* usersCreate, QWidget* editUser, QWidget* help,
                           QWidget* banner) {
    about_ = about;
    eventsMonitor_ = eventsMonitor;
    usersCreate_ = usersCreate;
    editUser_ = editUser;
    help_ = help;
    banner_ = banner;
}

void TMainForm::ShowWindow(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

// Passes the chosen or typed login and the password to the core; success comes back through the
// loggedIn signal.
void TMainForm::btnEnterClick() { core_.btnEnterClick(cbUserName_->currentText(), txtMaskPassword_->text()); }

void TMainForm::ShowLoggedIn(bool administrator) {
    for (MenuItem item : {MenuItem::MMShortTableVisible, MenuItem::MMFullTableVisible, MenuItem::N3, MenuItem::mmSettings,
                          MenuItem::mmTrends, MenuItem::N12, MenuItem::MMEventMonitorShow}) {
        Item(item)->setVisible(true);
    }
    // The N4 separator and the users submenu are shown only to an administrator.
    for (MenuItem item : {MenuItem::N4, MenuItem::N9}) Item(item)->setVisible(administrator);
    central_->setCurrentWidget(MainPageControl_);
    txtMaskPassword_->clear();  // nothing of the password stays in the window
    // The login page is no longer shown, and its button cannot send a second login.
    btnEnter_->setEnabled(false);
}

void TMainForm::ShowOptionalColumns(bool shown) {
    for (int col : kOptionalColumns) {
        for (QTableView* view : {SystemSvodGrid_, ChannelFullGrid_}) {
            // A grid that is not built yet is skipped.
            if (!view) continue;
            view->setColumnHidden(col, !shown);
        }
    }
}

void TMainForm::ShowBanner() {
    if (banner_) {
        banner_->show();
        banner_->raise();
    }
    // Drawn at once: what follows may take a moment.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The wait cursor is set here and not restored in this window.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TMainForm::MMExitClick() {
    // The core may refuse the exit, and the window then stays.
    if (!core_.MMExitClick()) return;
    // Set before exiting, so any close event during shutdown is accepted without asking the core
    // again.
    closing_ = true;
    QApplication::exit(0);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The core decides; a refusal keeps the window open.
    if (!core_.FormCloseQuery()) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
    QApplication::exit(0);
}

}  // namespace qv8t::meterview
