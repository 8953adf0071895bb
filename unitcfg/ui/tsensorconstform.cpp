/*
 * Shows the four constant tables of a SensorConst for one of eight channels. The channel combo
 * calls SetChannel, and core_.Table gives each view its model. The tables stack under their
 * headings in one grid, with their caption columns set to a single width. The write, read and
 * signature buttons reach the core through AddButtons, which also receives CommitEdits. Close only
 * hides, and Open shows the dialog centred over its owner before core_.Open loads.
 */
#include "tsensorconstform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "buttonrow.h"
#include "core/sensorconst.h"

namespace qv8t::unitcfg {

TSensorConstForm::TSensorConstForm(SensorConst& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), core_(core), cbChannelSelector_(new QComboBox(this)) {
    setObjectName(QStringLiteral("TSensorConstForm"));
    setWindowTitle(QStringLiteral("Константы датчиков"));
    setModal(false);
    cbChannelSelector_->setObjectName(QStringLiteral("cbChannelSelector"));
    // Indices 0 to 7 are labelled channels 1 to 8; the 0-based index goes to SetChannel.
    for (int c = 1; c <= 8; ++c) cbChannelSelector_->addItem(QStringLiteral("Канал %1").arg(c));
    connect(cbChannelSelector_, &QComboBox::currentIndexChanged, &core_, &SensorConst::SetChannel);

    // One object name per table, taken by position t.
    const QString names[SensorConst::kTableCount] = {QStringLiteral("tblNetSettings"), QStringLiteral("tblElectricSettings"),
                                                     QStringLiteral("tblExtendedConstTable"), QStringLiteral("tblSignalisationConst")};
    auto* grid = new QGridLayout;
    for (int t = 0; t < SensorConst::kTableCount; ++t) {
        auto* view = new QTableView(this);
        view->setObjectName(names[t]);
        view->setModel(core_.Table(t));
        view->verticalHeader()->hide();
        view->horizontalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        view->setEditTriggers(QAbstractItemView::AllEditTriggers);
        const int rows = core_.Table(t)->rowCount();
        // With both headers hidden, the fixed height is just every row at default height plus both
        // frame edges.
        view->setFixedHeight(rows * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth());
        view->setMinimumWidth(560);
        tables_[static_cast<std::size_t>(t)] = view;
        // Heading in grid row 2t and table in row 2t+1: for t = 2 the heading is row 4 and the
        // table row 5.
        grid->addWidget(new QLabel(SensorConst::TableHeading(t), this), 2 * t, 0);
        grid->addWidget(view, 2 * t + 1, 0);
    }

    // The caption columns line up: all as wide as the longest caption.
    int captions = 0;
    for (QTableView* view : tables_) {
        // Each caption column first fits its own contents; then every table gets the widest of
        // them plus 8 pixels.
        view->resizeColumnToContents(0);
        captions = std::max(captions, view->columnWidth(0));
    }
    for (QTableView* view : tables_) view->setColumnWidth(0, captions + 8);

    auto* buttons = new QHBoxLayout;
    AddButtons<SensorConst>(buttons, this, core_,
                            {{"Запись", "btnWriteConst", &SensorConst::btnWriteConstClick},
                             {"Чтение", "btnReadConst", &SensorConst::btnReadConstClick},
                             {"Сигнатура", "btnCheckSignatures", &SensorConst::btnCheckSignaturesClick}},
                            [this] { CommitEdits(); });
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(cbChannelSelector_);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TSensorConstForm::CommitEdits() {
    // Clearing the current index leaves any cell being edited, so the view commits that editor to
    // the model.
    for (QTableView* view : tables_) view->setCurrentIndex(QModelIndex());
}

void TSensorConstForm::Open() {
    show();
    // The dialog is centred on its owner's geometry after show; with no parent widget it is not
    // moved.
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    raise();
    activateWindow();
    // The core is opened only after the dialog is shown, unlike the relay dialog, which opens its
    // core first.
    core_.Open();
}

}  // namespace qv8t::unitcfg
