/*
 * Builds the server's main window at a fixed size: a tab widget holding the query list page, the
 * COM port page with the link monitor, and an empty TCP/IP page that TcpIpTab::Install fills
 * later. Each grid is a view over one of the logic's models with a GridDelegate choosing its cell
 * editors, and each button or check box calls straight into the logic. A TickTimers child binds
 * the logic's timers; construction starts only the ticks the logic already has enabled, and
 * StartTimers asks the logic to start its ticks.
 */
#include "tformmain.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "../core/pollserver.h"
#include "../core/ticktimers.h"
#include "qv8t/widgets/griddelegate.h"
#include "qv8t/widgets/monitorview.h"

namespace qv8t::pollsrv {

using widgets::GridDelegate;

namespace {

// Used for setFixedSize, for centring, and for the room left to the query list's columns.
constexpr int kWindowWidth = 1274;
constexpr int kWindowHeight = 724;
// Every grid row is this high; the COM grid's fixed height is also counted from it.
constexpr int kRowHeight = 20;

// Both grids share this setup: no row header, fixed rows, a single cell selected at a time, and
// editing begins on a double click, a click on the selected cell, the edit key or any typed key.
QTableView* MakeGrid(QAbstractItemModel* model, const QString& name, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->horizontalHeader()->setHighlightSections(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->setWordWrap(false);
    return view;
}

}  // namespace

TFormMain::TFormMain(PollServer& core, QWidget* parent)
    : QWidget(parent),
      core_(core),
      MainPageControl_(new QTabWidget(this)),
      tabTcpIp_(new QWidget) {
    setObjectName(QStringLiteral("TFormMain"));
    setWindowTitle(QStringLiteral("Программа опроса блоков ЖТР v1.0.1"));
    setFixedSize(kWindowWidth, kWindowHeight);

    MainPageControl_->setObjectName(QStringLiteral("MainPageControl"));
    MainPageControl_->addTab(BuildQueryTab(), QStringLiteral("Порядок опроса"));
    MainPageControl_->addTab(BuildComTab(), QStringLiteral("Настройка COM портов"));
    tabTcpIp_->setObjectName(QStringLiteral("tabTcpIp"));
    MainPageControl_->addTab(tabTcpIp_, QStringLiteral("TCP/IP"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MainPageControl_);

    // The timers only bind: their periods, and when each runs, are the logic's.
    new TickTimers(core_, this);

    // Done last, once setFixedSize has set the window's size.
    CentreOnScreen();
}

void TFormMain::StartTimers() { core_.StartTicks(); }

void TFormMain::CentreOnScreen() {
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The fixed size is used, not the frame: on an available area of 1920×1040 at the origin,
        // the centre (959,519) less (637,362) puts the corner at (322,157). With no screen the
        // window stays where it is.
        move(area.center() - QPoint(kWindowWidth / 2, kWindowHeight / 2));
    }
}

QWidget* TFormMain::BuildQueryTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabQueryList"));

    tblQueryList_ = MakeGrid(core_.QueryList(), QStringLiteral("tblQueryList"), page);
    // The choice goes by column only: terminal and regime get pick lists; address, channel and
    // timeout get number editors; the rest get the default editor.
    tblQueryList_->setItemDelegate(new GridDelegate(
        [](int, int col) {
            using E = GridDelegate::Editor;
            switch (col) {
            case kColTerminal:
                return GridDelegate::CellEditor{E::PickList, TerminalChoices()};
            case kColRegime:
                return GridDelegate::CellEditor{E::PickList, RegimeChoices()};
            case kColAddress:
            case kColChannel:
            case kColTimeout:
                return GridDelegate::CellEditor{E::Number, {}};
            default:
                return GridDelegate::CellEditor{};
            }
        },
        tblQueryList_));
    // Each column as wide as its longest text in the font at hand; the free channel name gives
    // way when everything does not fit the fixed window.
    const QString longest[kQueryColumns] = {
        QStringLiteral("30"), QString(), QStringLiteral("Не подключен"), QStringLiteral("Активный БО"),
        QStringLiteral("255"), QString(), QString(), QStringLiteral("Нет сигнала от датчика (адрес 99)"),
        QStringLiteral("Ожидание ответа 99 сек"), QStringLiteral("ZEV.000.470.DTC.001")};
    const QFontMetrics metrics(tblQueryList_->font());
    const QFontMetrics headerMetrics(tblQueryList_->horizontalHeader()->font());
    int widths[kQueryColumns];
    int total = 0;
    for (int c = 0; c < kQueryColumns; ++c) {
        const QString header = core_.QueryList()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Each column is as wide as the wider of its sample and its header, plus 10 px of padding.
        widths[c] = std::max(metrics.horizontalAdvance(longest[c]), headerMetrics.horizontalAdvance(header)) + 10;
        total += widths[c];
    }
    const int room = kWindowWidth - 50;  // page margins, frame and the vertical scroll bar
    // Only the name column shrinks: if the columns total 1300 against a room of 1224, a 300 px
    // name column drops by 76 to 224, but never below 120, so the columns may still not fit.
    if (total > room) widths[kColName] = std::max(120, widths[kColName] - (total - room));
    for (int c = 0; c < kQueryColumns; ++c) tblQueryList_->setColumnWidth(c, widths[c]);
    // Any width left over goes to the last column.
    tblQueryList_->horizontalHeader()->setStretchLastSection(true);

    btnApplyQuerryList_ = new QPushButton(QStringLiteral("Применить"), page);
    btnApplyQuerryList_->setObjectName(QStringLiteral("btnApplyQuerryList"));
    connect(btnApplyQuerryList_, &QPushButton::clicked, this, [this] {
        // An editor still open holds text the user means to apply.
        tblQueryList_->setCurrentIndex(QModelIndex());
        core_.btnApplyQuerryListClick();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnApplyQuerryList_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tblQueryList_, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TFormMain::BuildComTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabComPorts"));

    tblRSSettings_ = MakeGrid(core_.RSSettings(), QStringLiteral("tblRSSettings"), page);
    // The settings grid is transposed: its rows are the settings and its columns the terminals, so
    // the editor goes by row and the column is ignored.
    tblRSSettings_->setItemDelegate(new GridDelegate(
        [](int row, int) {
            using E = GridDelegate::Editor;
            switch (row) {
            case kRowComName:
                return GridDelegate::CellEditor{E::PickList, ComNameChoices()};
            case kRowBaudRate:
                return GridDelegate::CellEditor{E::PickList, BaudRateChoices()};
            case kRowDataBits:
                return GridDelegate::CellEditor{E::PickList, DataBitsChoices()};
            case kRowStopBits:
                return GridDelegate::CellEditor{E::PickList, StopBitsChoices()};
            case kRowParity:
                return GridDelegate::CellEditor{E::PickList, ParityChoices()};
            default:
                return GridDelegate::CellEditor{};
            }
        },
        tblRSSettings_));
    // Column 0 holds the setting names; columns 1 to kTerminalCount hold one terminal each.
    tblRSSettings_->setColumnWidth(0, 120);
    for (int c = 1; c <= kTerminalCount; ++c) tblRSSettings_->setColumnWidth(c, 110);
    tblRSSettings_->horizontalHeader()->setStretchLastSection(true);
    tblRSSettings_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblRSSettings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header, kRsRows rows of kRowHeight and the frame at top and bottom: exactly the height that
    // shows every row, which is why both scroll bars are turned off.
    tblRSSettings_->setFixedHeight(tblRSSettings_->horizontalHeader()->sizeHint().height() + kRsRows * kRowHeight +
                                   2 * tblRSSettings_->frameWidth());

    btnApplyCOM_ = new QPushButton(QStringLiteral("Применить"), page);
    btnApplyCOM_->setObjectName(QStringLiteral("btnApplyCOM"));
    connect(btnApplyCOM_, &QPushButton::clicked, this, [this] {
        // Same reason as on the query list: an open editor's text reaches the model before the
        // handler runs.
        tblRSSettings_->setCurrentIndex(QModelIndex());
        core_.btnApplyCOMClick();
    });

    chkReciveToMemo_ = new QCheckBox(QStringLiteral("Включить  мониторинг линии связи"), page);
    chkReciveToMemo_->setObjectName(QStringLiteral("chkReciveToMemo"));
    // The check box starts from the monitor's current state rather than always unchecked; the core
    // is the connection's context, so it ends with the core.
    chkReciveToMemo_->setChecked(core_.Monitor().ReciveToMemo());
    connect(chkReciveToMemo_, &QCheckBox::toggled, &core_, [this](bool on) { core_.Monitor().SetReciveToMemo(on); });

    btnClearReciveMemo_ = new QPushButton(QStringLiteral("Очистить"), page);
    btnClearReciveMemo_->setObjectName(QStringLiteral("btnClearReciveMemo"));
    connect(btnClearReciveMemo_, &QPushButton::clicked, &core_.Monitor(), &LinkMonitor::btnClearReciveMemoClick);

    // The view shows the monitor's own document, so text the monitor adds appears without being
    // copied here.
    memoRSMonitor_ = widgets::MakeMonitorView(core_.Monitor().Document(), page);
    memoRSMonitor_->setObjectName(QStringLiteral("memoRSMonitor"));

    auto* applyRow = new QHBoxLayout;
    applyRow->addWidget(btnApplyCOM_);
    applyRow->addStretch();
    auto* monitorRow = new QHBoxLayout;
    monitorRow->addWidget(chkReciveToMemo_);
    monitorRow->addSpacing(24);
    monitorRow->addWidget(btnClearReciveMemo_);
    monitorRow->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tblRSSettings_);
    layout->addLayout(applyRow);
    layout->addLayout(monitorRow);
    // The monitor takes all the height the fixed-height grid and the two rows leave.
    layout->addWidget(memoRSMonitor_, 1);
    return page;
}

}  // namespace qv8t::pollsrv
