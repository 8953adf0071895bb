/*
 * Builds the main window over a Configurator: two tab pages with the live tables, three menus, a
 * status bar, and a TickTimers set whose timers are wired to the logic's tick slots. Data flows
 * one way, from the logic's models and signals into views, labels and check marks. Menu actions
 * call the logic's click slots, after which the check marks are reread from the logic. Column
 * widths, row heights and the table font are recomputed on every resize of the window or of either
 * table, and on each tab change. Dialog items stay disabled until ShowFrom or Bind wires them, and
 * StartTimers starts the ticks meant to run from the start.
 */
#include "tmainform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/configurator.h"
#include "core/settingstransfer.h"
#include "core/ticktimers.h"

namespace qv8t::unitcfg {

namespace {

// Every cell of the live tables is centred.
class CentredDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The alignment is set after the base fills the option, so it overrides any alignment taken
    // from the model's data.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

// Builds a read-only, single-selection table with no row header and no horizontal scroll bar; the
// columns are Fixed, so only LayoutTables decides their widths.
QTableView* MakeTable(QAbstractItemModel* model, const QString& name, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setItemDelegate(new CentredDelegate(view));
    view->verticalHeader()->hide();
    // LayoutTables shares out the width; the header texts wrap no more than the cells.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets LayoutTables make columns and rows narrower than the style's default
    // minimum when the window is small.
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    return view;
}

}  // namespace

// ticks_ owns all ten timers; the members only keep pointers to them, so that the connections
// below can name each timer.
TMainForm::TMainForm(Configurator& core, QWidget* parent)
    : QMainWindow(parent),
      core_(core),
      pages_(new QTabWidget(this)),
      ticks_(new TickTimers(TickOwner::MainWindow, this)),
      TXBarTimer_(ticks_->Timer(Tick::TXBarTimer)),
      RXBarTimer_(ticks_->Timer(Tick::RXBarTimer)),
      CRCFailedTimer_(ticks_->Timer(Tick::CRCFailedTimer)),
      QerryTimer_(ticks_->Timer(Tick::QerryTimer)),
      TimerSendCMD52_(ticks_->Timer(Tick::TimerSendCMD52)),
      CheckRSConnectOnStartProg_(ticks_->Timer(Tick::CheckRSConnectOnStartProg)),
      RestoreTimer_(ticks_->Timer(Tick::RestoreTimer)),
      TimerTransferWatch_(ticks_->Timer(Tick::TimerTransferWatch)),
      TimerNewDayCheck_(ticks_->Timer(Tick::TimerNewDayCheck)),
      TimerTableClear_(ticks_->Timer(Tick::TimerTableClear)) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QApplication::applicationName());
    setMinimumSize(800, 600);

    pages_->setObjectName(QStringLiteral("MainPageControl"));
    pages_->addTab(BuildSystemPage(), QStringLiteral("По системе"));
    pages_->addTab(BuildChannelPage(), QStringLiteral("По каналу"));
    setCentralWidget(pages_);
    BuildMenus();
    BuildStatusBar();

    CommandEngine& engine = core_.Engine();
    // barLit starts the timer of the lit panel; that timer's timeout then calls the engine slot of
    // the same name.
    connect(&engine, &CommandEngine::barLit, this, [this](int panel) {
        if (panel == kPanelTx) TXBarTimer_->start();
        if (panel == kPanelRx) RXBarTimer_->start();
        if (panel == kPanelCrc) CRCFailedTimer_->start();
    });
    connect(TXBarTimer_, &QTimer::timeout, &engine, &CommandEngine::TXBarTimer);
    connect(RXBarTimer_, &QTimer::timeout, &engine, &CommandEngine::RXBarTimer);
    connect(CRCFailedTimer_, &QTimer::timeout, &engine, &CommandEngine::CRCFailedTimer);
    connect(QerryTimer_, &QTimer::timeout, &core_, &Configurator::QerryTimerTimer);
    connect(TimerSendCMD52_, &QTimer::timeout, &core_, &Configurator::TimerSendCMD52Timer);
    // A command 52 request from the logic starts its timer, whose timeout calls
    // TimerSendCMD52Timer; qOverload<> selects the start() that takes no interval.
    connect(&core_, &Configurator::sendCmd52Requested, TimerSendCMD52_, qOverload<>(&QTimer::start));
    // Mode changes coming from the logic, not only from the menu, keep the two check marks
    // opposite and run the query timer only in query mode.
    connect(&core_, &Configurator::queryModeChanged, this, [this](bool query) {
        MenuItem(QStringLiteral("MMBOActive"))->setChecked(!query);
        MenuItem(QStringLiteral("MMQerryReg"))->setChecked(query);
        if (query) {
            QerryTimer_->start();
        } else {
            QerryTimer_->stop();
        }
    });
    connect(CheckRSConnectOnStartProg_, &QTimer::timeout, &core_, &Configurator::CheckRSConnectOnStartProgTimer);
    // Each RestoreTimer timeout maximises the window.
    connect(RestoreTimer_, &QTimer::timeout, this, &QWidget::showMaximized);

    LiveView& live = core_.Live();
    connect(TimerNewDayCheck_, &QTimer::timeout, &live, &LiveView::TimerNewDayCheck);
    connect(TimerTableClear_, &QTimer::timeout, &live, &LiveView::TimerTableClear);
    // The live view can ask for a font fit on its own, without any resize of the tables.
    connect(&live, &LiveView::fontFitRequested, this, &TMainForm::FitTableFont);
    // Switching tabs lays both tables out again against their current sizes.
    connect(pages_, &QTabWidget::currentChanged, this, &TMainForm::LayoutTables);
}

void TMainForm::StartTimers() { ticks_->StartAtStart(); }

// The base handles the resize first; the tables may only get their new size afterwards, and
// eventFilter catches that second resize.
void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutTables();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the two tables are acted on; every event still goes on to the base filter.
    if (event->type() == QEvent::Resize && (watched == SmallTableInfo_ || watched == ChannelFullGrid_)) LayoutTables();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::LayoutTables() {
    // The tables are created by BuildSystemPage and BuildChannelPage during construction; until
    // both exist, layout requests do nothing.
    if (!SmallTableInfo_ || !ChannelFullGrid_) return;
    // Each column a tenth of the width, truncated; what that leaves goes to "Сигнализация".
    for (QTableView* view : {SmallTableInfo_, ChannelFullGrid_}) {
        const QScrollBar* bar = view->verticalScrollBar();
        // Usable width is the view width less 3 pixels and, only when it is shown, the vertical
        // scroll bar's width, never below zero.
        const int width = std::max(0, view->width() - 3 - (bar->isVisible() ? bar->width() : 0));
        int used = 0;
        for (int c = 0; c < kSystemColumns; ++c) {
            // Example: a usable width of 997 gives each of the kSystemColumns columns 99 pixels
            // (99.7 truncated); the lost fractions add up in used.
            const int w = static_cast<int>(width * 0.1);
            view->setColumnWidth(c, w);
            used += w;
        }
        // The truncation remainder, width minus used, is added to the kColAlarm column's current
        // width.
        view->setColumnWidth(kColAlarm, view->columnWidth(kColAlarm) + width - used);
    }
    // The header row 4 % of the height, each channel row 12 %, the rest to the header.
    const int height = std::max(0, SmallTableInfo_->height() - 3);
    const int rowHeight = static_cast<int>(height * 0.12);
    int header = static_cast<int>(height * 0.04);
    // The 4 % start cancels out: the header ends as height minus kUnitChannels rows, e.g. height
    // 497 gives rows of 59 and a header of 497 − 59·kUnitChannels.
    header += height - header - rowHeight * kUnitChannels;
    // The clamp to 1 keeps the header and each row above zero height on a very small table.
    SmallTableInfo_->horizontalHeader()->setFixedHeight(std::max(1, header));
    for (int r = 0; r < kUnitChannels; ++r) SmallTableInfo_->setRowHeight(r, std::max(1, rowHeight));
    // The column widths have just changed, so the font is fitted to them again.
    FitTableFont();
}

void TMainForm::FitTableFont() {
    if (!SmallTableInfo_) return;
    QFont font = SmallTableInfo_->font();
    // FitFontSize receives two callbacks, one measuring a text's width at a point size in the
    // table's font and one returning a column's current width; the logic picks the size.
    const int size = core_.Live().FitFontSize(
        [&font](const QString& text, int points) {
            font.setPointSize(points);
            return QFontMetrics(font).horizontalAdvance(text);
        },
        [this](int column) { return SmallTableInfo_->columnWidth(column); });
    font.setPointSize(size);
    // An unchanged font is not set again on either table.
    if (SmallTableInfo_->font() == font) return;
    // The per-channel table has the same columns: the same size keeps its headers whole.
    for (QTableView* view : {SmallTableInfo_, ChannelFullGrid_}) {
        view->setFont(font);
        view->horizontalHeader()->setFont(font);
    }
}

QAction* TMainForm::Item(QMenu* menu, const QString& text, const QString& name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

// findChild searches every child by object name and yields null when no action has that name;
// ShowFrom and Bind need a name created in BuildMenus.
QAction* TMainForm::MenuItem(const QString& name) const { return findChild<QAction*>(name); }

// The dialog is the connection's context, so the connection ends when the dialog is destroyed;
// raising and activating bring an already open dialog to the front.
void TMainForm::ShowFrom(const QString& name, QWidget* dialog) {
    QAction* item = MenuItem(name);
    item->setEnabled(true);
    connect(item, &QAction::triggered, dialog, [dialog] {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
}

// The action is moved into the lambda and lives as long as the connection, whose context is this
// window.
void TMainForm::Bind(const QString& name, std::function<void()> action) {
    QAction* item = MenuItem(name);
    item->setEnabled(true);
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
}

// The watch timer starts at once. busyChanged sets or restores the application-wide wait cursor;
// override cursors stack, so every busy true needs a matching false to restore the normal cursor.
void TMainForm::BindTransfer(SettingsTransfer& transfer) {
    connect(TimerTransferWatch_, &QTimer::timeout, &transfer, &SettingsTransfer::TimerTransferWatchTimer);
    TimerTransferWatch_->start();
    connect(&transfer, &SettingsTransfer::busyChanged, this, [](bool busy) {
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    });
}

void TMainForm::BuildMenus() {
    QMenu* system = menuBar()->addMenu(QStringLiteral("Система"));
    system->setObjectName(QStringLiteral("MMSystem"));
    // "Учет" always stays checked: re-checking it on trigger undoes the toggle made by the click.
    QAction* shortTable = Item(system, QStringLiteral("Учет"), QStringLiteral("MMShortTableVisible"));
    shortTable->setCheckable(true);
    shortTable->setChecked(true);
    connect(shortTable, &QAction::triggered, shortTable, [shortTable] { shortTable->setChecked(true); });  // no action
    // This item gets no check mark and no connection here.
    Item(system, QStringLiteral("Подробная таблица"), QStringLiteral("MMFullTableVisible"));
    system->addSeparator();
    // Disabled until ShowFrom or Bind connects it.
    Item(system, QStringLiteral("Мониторинг линии связи"), QStringLiteral("MMRSMonitor"))->setEnabled(false);
    system->addSeparator();
    QAction* active = Item(system, QStringLiteral("БО активен"), QStringLiteral("MMBOActive"));
    QAction* query = Item(system, QStringLiteral("Режим запроса информации"), QStringLiteral("MMQerryReg"));
    for (QAction* a : {active, query}) a->setCheckable(true);
    // Both items start from the logic's QerryMode, so exactly one of them is checked.
    active->setChecked(!core_.QerryMode());
    query->setChecked(core_.QerryMode());
    // The checks follow the logic's mode, whatever the click did to them.
    connect(active, &QAction::triggered, this, [this, active, query] {
        core_.MMBOActiveClick();
        active->setChecked(!core_.QerryMode());
        query->setChecked(core_.QerryMode());
    });
    connect(query, &QAction::triggered, this, [this, active, query] {
        core_.MMQerryRegClick();
        active->setChecked(!core_.QerryMode());
        query->setChecked(core_.QerryMode());
    });
    system->addSeparator();
    QAction* autoDefine = Item(system, QStringLiteral("Автоматическое определение адреса БО"), QStringLiteral("MMAutoDefineAdrBO"));
    autoDefine->setCheckable(true);
    autoDefine->setChecked(core_.AutoDefineAdrBO());
    // The click lets the logic toggle its own flag; the check mark then follows AutoDefineAdrBO.
    connect(autoDefine, &QAction::triggered, this, [this, autoDefine] {
        core_.MMAutoDefineAdrBOClick();
        autoDefine->setChecked(core_.AutoDefineAdrBO());
    });
    system->addSeparator();
    connect(Item(system, QStringLiteral("Выход"), QStringLiteral("MMExit")), &QAction::triggered, qApp, &QApplication::quit);

    // Items whose dialog is not built yet stay greyed until ShowFrom enables them.
    QMenu* settings = menuBar()->addMenu(QStringLiteral("Настройка"));
    settings->setObjectName(QStringLiteral("MMSettings"));
    auto later = [&](const QString& text, const QString& name) { Item(settings, text, name)->setEnabled(false); };
    later(QStringLiteral("Терминал"), QStringLiteral("MMTerminal"));
    settings->addSeparator();
    later(QStringLiteral("Адрес БО (для ПЭВМ)"), QStringLiteral("MMAdrBO"));
    later(QStringLiteral("Смена адреса БО "), QStringLiteral("MMChangeAdrBO"));
    later(QStringLiteral("Натройка выходов РЕЛЕ"), QStringLiteral("MMRelaySettings"));
    later(QStringLiteral("Константы БО"), QStringLiteral("MMConnstBO"));
    later(QStringLiteral("Градуировочные таблицы"), QStringLiteral("MMTarTab"));
    later(QStringLiteral("Дата и время"), QStringLiteral("MMDateTime"));
    settings->addSeparator();
    later(QStringLiteral("Константы датчиков"), QStringLiteral("MMConstSens"));
    settings->addSeparator();
    later(QStringLiteral("Прочитать все настройки"), QStringLiteral("mmReadAllSettings"));
    later(QStringLiteral("Записать все настройки"), QStringLiteral("mmWriteAllSettings"));
    later(QStringLiteral("Сигнатура всех настроек ЖТР"), QStringLiteral("mmSignaturesAllSettings"));

    QMenu* commands = menuBar()->addMenu(QStringLiteral("Команды"));
    commands->setObjectName(QStringLiteral("MMCommands"));
    // One row per command item: its text, its object name and the Configurator slot to call; a row
    // of nulls stands for a separator.
    const struct {
        const char* text;
        const char* name;
        void (Configurator::*click)();
    } items[] = {
        {"#50 Запрос состояния БО", "mmCMD50GetStatusBO", &Configurator::mmCMD50GetStatusBOClick},
        {"#51 Начать измерения", "MMStartMes", &Configurator::MMStartMesClick},
        {"#51 Прекратить измерения", "MMStopMes", &Configurator::MMStopMesClick},
        {"#76 Вкл активный режим", "MMActiveRegOn", &Configurator::MMActiveRegOnClick},
        {"#76 Выкл активный режим", "MMActiveRegOff", &Configurator::MMActiveRegOffClick},
        {"#81 Информация о БО", "MMBOInfo", &Configurator::MMBOInfoClick},
        {nullptr, nullptr, nullptr},
        {"#72 Сброс контроллера", "N721", &Configurator::N721Click},
    };
    for (const auto& item : items) {
        // A null text marks the separator row.
        if (!item.text) {
            commands->addSeparator();
            continue;
        }
        // fromUtf8 turns the narrow literals into QString; each item is connected straight to its
        // Configurator slot with core_ as context.
        connect(Item(commands, QString::fromUtf8(item.text), QString::fromUtf8(item.name)), &QAction::triggered, &core_,
                item.click);
    }
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    StatusPanels& status = core_.Status();
    // kPanelRx, kPanelTx and kPanelCrc become progress bars filled up to kBarFull, and every other
    // index becomes a label. Each array therefore holds null at the indices of the other kind,
    // which the two handlers below test before use.
    for (int panel = 0; panel < kPanelCount; ++panel) {
        if (panel == kPanelRx || panel == kPanelTx || panel == kPanelCrc) {
            auto* progress = new QProgressBar(bar);
            progress->setObjectName(QStringLiteral("StatusBar%1").arg(panel));
            progress->setRange(0, kBarFull);
            progress->setValue(status.Bar(panel));
            progress->setTextVisible(false);
            progress->setFixedSize(60, 14);
            // labels_ and bars_ have 12 slots, so the panel indices must stay below 12.
            bars_[static_cast<std::size_t>(panel)] = progress;
            bar->addWidget(progress);
            continue;
        }
        auto* label = new QLabel(status.Text(panel), bar);
        label->setObjectName(QStringLiteral("StatusBar%1").arg(panel));
        if (panel == kPanelMessage) label->setFixedWidth(300);
        if (panel == kPanelPort || panel == kPanelAddress) label->setMinimumWidth(50);
        labels_[static_cast<std::size_t>(panel)] = label;
        // Only kPanelEmpty gets stretch 1 and takes the spare width of the bar.
        bar->addWidget(label, panel == kPanelEmpty ? 1 : 0);
    }
    connect(&status, &StatusPanels::textChanged, this, [this](int panel, const QString& text) {
        // A text change for a bar panel finds no label and is ignored; a bar change for a label
        // panel is ignored the same way.
        if (QLabel* label = labels_[static_cast<std::size_t>(panel)]) label->setText(text);
    });
    connect(&status, &StatusPanels::barChanged, this, [this](int panel, int value) {
        if (QProgressBar* progress = bars_[static_cast<std::size_t>(panel)]) progress->setValue(value);
    });
}

QWidget* TMainForm::BuildSystemPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabSystem"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    SmallTableInfo_ = MakeTable(core_.Live().SmallTableInfo(), QStringLiteral("SmallTableInfo"), page);
    // The scroll bar is off because LayoutTables sizes the rows to fill the height.
    SmallTableInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Through eventFilter, the table's own resizes trigger a fresh layout.
    SmallTableInfo_->installEventFilter(this);
    layout->addWidget(SmallTableInfo_);
    return page;
}

QWidget* TMainForm::BuildChannelPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabChannel"));
    auto* selector = new QComboBox(page);
    selector->setObjectName(QStringLiteral("cbChannelSwitch"));
    for (int c = 1; c <= kUnitChannels; ++c) selector->addItem(QStringLiteral("Канал %1").arg(c));
    // Combo index i is channel i+1; the index comes from and goes to the live view 0-based.
    selector->setCurrentIndex(core_.Live().SelectedChannel());
    // Each change of selection sends the new index to cbChannelSwitchChange.
    connect(selector, &QComboBox::currentIndexChanged, &core_.Live(), &LiveView::cbChannelSwitchChange);
    auto* top = new QHBoxLayout;
    top->addWidget(selector);
    top->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    ChannelFullGrid_ = MakeTable(core_.Live().ChannelFullGrid(), QStringLiteral("ChannelFullGrid"), page);
    // The bar is always shown, so the width that LayoutTables subtracts for it stays the same as
    // rows come and go.
    ChannelFullGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChannelFullGrid_->installEventFilter(this);
    layout->addWidget(ChannelFullGrid_);
    return page;
}

}  // namespace qv8t::unitcfg
