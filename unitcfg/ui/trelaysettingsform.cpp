/*
 * Edits the relay table of a RelaySettings in a non-modal dialog whose grid shows the logic's
 * model. The assignment and active columns edit through pick lists from GridDelegate, and the
 * other columns use the default editor. CommitEdits moves focus and the current cell so that a
 * pending edit reaches the model; it runs on close and on background clicks, and AddButtons
 * receives it with the write, read and signature slots. Open loads through core_.Open, then shows
 * the dialog centred on the primary screen.
 */
#include "trelaysettingsform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "buttonrow.h"
#include "core/relaysettings.h"
#include "qv8t/widgets/griddelegate.h"

namespace qv8t::unitcfg {

using widgets::GridDelegate;

TRelaySettingsForm::TRelaySettingsForm(RelaySettings& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      core_(core),
      RelaySettingsGrid_(new QTableView(this)) {
    setObjectName(QStringLiteral("TRelaySettingsForm"));
    setWindowTitle(QStringLiteral("Настройка РЕЛЕ"));
    setModal(false);

    QTableView* grid = RelaySettingsGrid_;
    grid->setObjectName(QStringLiteral("RelaySettingsGrid"));
    grid->setModel(core_.Grid());
    grid->verticalHeader()->hide();
    grid->setItemDelegate(new GridDelegate(
        [](int, int col) {
            // The row is ignored and the editor depends only on the column; an empty CellEditor
            // leaves the delegate's default editor.
            if (col == RelaySettings::kColAssignment) return GridDelegate::CellEditor{GridDelegate::Editor::PickList, RelaySettings::AssignmentTexts()};
            if (col == RelaySettings::kColActive) return GridDelegate::CellEditor{GridDelegate::Editor::PickList, RelaySettings::ActiveStateTexts()};
            return GridDelegate::CellEditor{};
        },
        grid));
    // AllEditTriggers lets any click, key or double click open a cell's editor.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The assignment column as wide as its longest text, so that no choice is cut.
    int widest = 0;
    // The widest assignment text is measured in the dialog's font.
    for (const QString& text : RelaySettings::AssignmentTexts()) widest = std::max(widest, fontMetrics().horizontalAdvance(text));
    grid->setColumnWidth(RelaySettings::kColRelay, 60);
    grid->setColumnWidth(RelaySettings::kColDescription, 120);
    // The extra 40 pixels are margin beyond the widest assignment text.
    grid->setColumnWidth(RelaySettings::kColAssignment, widest + 40);
    grid->horizontalHeader()->setStretchLastSection(true);
    const int rows = core_.Grid()->rowCount();
    // The fixed height covers the header, every row at default height and both frame edges, so all
    // rows show without a scroll bar.
    grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() + rows * grid->verticalHeader()->defaultSectionSize() +
                         2 * grid->frameWidth());
    // The minimum width is the three set columns plus 150 for the stretched last column.
    grid->setMinimumWidth(60 + 120 + widest + 40 + 150);

    auto* buttons = new QHBoxLayout;
    // AddButtons receives CommitEdits together with the three slots of the core.
    AddButtons<RelaySettings>(buttons, this, core_,
                              {{"Записать", "btnWriteRelaySettings", &RelaySettings::btnWriteRelaySettingsClick},
                               {"Прочитать", "btnReadRelaySettings", &RelaySettings::btnReadRelaySettingsClick},
                               {"Сигнатура", "btnReadSignaturesRelaySettings", &RelaySettings::btnReadSignaturesRelaySettingsClick}},
                              [this] { CommitEdits(); });
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnCancel"));
    // Close commits pending edits, tells the logic, then only hides, so the dialog stays built for
    // the next Open.
    connect(close, &QPushButton::clicked, this, [this] {
        CommitEdits();
        core_.btnCancelClick();
        hide();
    });
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(buttons);
}

void TRelaySettingsForm::CommitEdits() {
    // Focus comes first, then the current cell moves to (0, 0); leaving an edited cell makes the
    // view commit and close its editor.
    RelaySettingsGrid_->setFocus();
    RelaySettingsGrid_->setCurrentIndex(core_.Grid()->index(0, 0));
}

void TRelaySettingsForm::mousePressEvent(QMouseEvent* event) {
    CommitEdits();
    QDialog::mousePressEvent(event);
}

void TRelaySettingsForm::Open() {
    core_.Open();
    show();
    // The dialog is centred after show, so rect() has its shown size; with no primary screen the
    // move is skipped.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
}

}  // namespace qv8t::unitcfg
