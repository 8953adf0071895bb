/*
 * Builds the non-modal calibration table dialog over a TarTab core: a table view edits the core's
 * model, the combo box and check box pass the channel and the volume flag to the core, and five
 * buttons start a write, a read, a signature request and a text-file save or load. Each button
 * first commits any open cell editor, so the core acts on what was typed. Two timers taken from
 * TickTimers pace transfers: the core asks for the next command through sendNextRequested, which
 * restarts TimerSendNextCMD59, and that timer's timeout calls back into the core. The core's
 * changed signal redraws the check box, the progress line and the Close button through FromCore.
 */
#include "ttartabform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/tartab.h"
#include "core/ticktimers.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::unitcfg {

namespace {
// Shared by the save and the open dialog.
const QString kTextFilter = QStringLiteral("Градуировочная таблица в текстовом формате (*.txt)");
}

TTarTabForm::TTarTabForm(TarTab& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      core_(core),
      TarTable_(new QTableView(this)),
      cbTarTabChannelSelector_(new QComboBox(this)),
      VolMore65535_(new QCheckBox(QStringLiteral("Объем резервуара превышает 50 000 литров"), this)),
      TarTabProgress_(new QProgressBar(this)),
      ActionName_(new QLabel(this)),
      transferDisplay_(new QWidget(this)),
      btnClose_(new QPushButton(QStringLiteral("Закрыть"), this)),
      ticks_(new TickTimers(TickOwner::TarTabDialog, this)),
      TimerSendNextCMD59_(ticks_->Timer(Tick::TimerSendNextCMD59)),
      TimerTarTabWatch_(ticks_->Timer(Tick::TimerTarTabWatch)) {
    setObjectName(QStringLiteral("TTarTabForm"));
    setWindowTitle(QStringLiteral("Градуировочные таблицы"));
    setModal(false);

    TarTable_->setObjectName(QStringLiteral("TarTable"));
    TarTable_->setModel(core_.Table());
    TarTable_->verticalHeader()->hide();
    // Any click or keystroke opens an editor, which is why each button calls CommitEdits first.
    TarTable_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    TarTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    TarTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The point column fits its contents; the other columns share the remaining width.
    TarTable_->horizontalHeader()->setSectionResizeMode(TarTab::kColPoint, QHeaderView::ResizeToContents);
    TarTable_->setMinimumSize(340, 420);

    cbTarTabChannelSelector_->setObjectName(QStringLiteral("cbTarTabChannelSelector"));
    // Entries are numbered from 1 while currentIndexChanged passes a zero-based index: picking
    // "Канал 3" calls SetChannel(2).
    for (int c = 1; c <= static_cast<int>(protocol::kUnitChannelCount); ++c) cbTarTabChannelSelector_->addItem(QStringLiteral("Канал %1").arg(c));
    // Connected after the items are added, so filling the list does not call SetChannel.
    connect(cbTarTabChannelSelector_, &QComboBox::currentIndexChanged, &core_, &TarTab::SetChannel);
    VolMore65535_->setObjectName(QStringLiteral("VolMore65535"));
    connect(VolMore65535_, &QCheckBox::toggled, &core_, &TarTab::SetVolMore65535);

    auto* buttons = new QVBoxLayout;
    const struct {
        const char* text;
        const char* name;
        std::function<void()> click;
    } actions[] = {
        {"Запись таблицы в ЖТР", "btnWriteTarTab", [this] { core_.btnWriteTarTabClick(); }},
        {"Чтение таблицы из ЖТР", "btnReadTarTab", [this] { core_.btnReadTarTabClick(); }},
        {"Сигнатура", "btnSignTarTab", [this] { core_.btnSignTarTabClick(); }},
        {"Сохранить в ТХТ файл", "bntSaveTarTabToTXT", [this] { SaveToText(); }},
        {"Прочитать из ТХТ файла", "btnReatTarTabFromTXT", [this] { LoadFromText(); }},
    };
    for (const auto& a : actions) {
        auto* button = new QPushButton(QString::fromUtf8(a.text), this);
        button->setObjectName(QString::fromUtf8(a.name));
        // The click is copied into the lambda, because the actions array only lives until the end
        // of the constructor.
        connect(button, &QPushButton::clicked, this, [this, click = a.click] {
            CommitEdits();
            click();
        });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(btnClose_);

    TarTabProgress_->setObjectName(QStringLiteral("TarTabProgress"));
    // The bar runs from 0 to kCalibrationBlockCount, and FromCore sets it from
    // core_.TransferPosition().
    TarTabProgress_->setRange(0, static_cast<int>(protocol::kCalibrationBlockCount));
    ActionName_->setObjectName(QStringLiteral("ActionName"));
    // The action name and the bar share one widget, so FromCore shows or hides both with a single
    // setVisible.
    auto* transfer = new QHBoxLayout(transferDisplay_);
    transfer->setContentsMargins(0, 0, 0, 0);
    transfer->addWidget(ActionName_);
    transfer->addWidget(TarTabProgress_, 1);

    auto* top = new QVBoxLayout;
    top->addWidget(cbTarTabChannelSelector_);
    top->addWidget(VolMore65535_);
    top->addLayout(buttons);
    auto* body = new QHBoxLayout;
    body->addWidget(TarTable_, 1);
    body->addLayout(top);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(transferDisplay_);

    connect(TimerSendNextCMD59_, &QTimer::timeout, &core_, &TarTab::TimerSendNextCMD59Timer);
    // qOverload picks the parameterless start(), which reuses the interval already set. Each
    // request restarts the timer.
    connect(&core_, &TarTab::sendNextRequested, TimerSendNextCMD59_, qOverload<>(&QTimer::start));
    connect(TimerTarTabWatch_, &QTimer::timeout, &core_, &TarTab::TimerTarTabWatchTimer);
    // Started only after both timeouts are connected.
    ticks_->StartAtStart();

    connect(&core_, &TarTab::changed, this, &TTarTabForm::FromCore);
    FromCore();
}

void TTarTabForm::FromCore() {
    // Blocked so that setting the box from the core does not send toggled back into
    // SetVolMore65535.
    const QSignalBlocker block(VolMore65535_);
    VolMore65535_->setChecked(core_.VolMore65535());
    transferDisplay_->setVisible(core_.TransferVisible());
    TarTabProgress_->setValue(core_.TransferPosition());
    ActionName_->setText(core_.ActionName());
    btnClose_->setVisible(core_.CloseVisible());
}

// Moving the current index off the edited cell makes the view commit the open editor's text to the
// model and close the editor.
void TTarTabForm::CommitEdits() { TarTable_->setCurrentIndex(QModelIndex()); }

void TTarTabForm::SaveToText() {
    // The overwrite question is the dialog's own ("Файл уже существует. Перезаписать его?").
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), kTextFilter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    core_.bntSaveTarTabToTXTClick(name);
}

void TTarTabForm::LoadFromText() {
    // Here too, cancelling passes an empty name to the core.
    core_.btnReatTarTabFromTXTClick(QFileDialog::getOpenFileName(this, QString(), QString(), kTextFilter));
}

void TTarTabForm::Open() {
    core_.Open();
    show();
    // Moved after show so that rect() has the dialog's real size. For example, an owner at
    // (100,100) sized 800×600 has its centre at (499,399); a 400×300 dialog has its centre at
    // (199,149) and so is moved to (300,250).
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    raise();
    activateWindow();
}

}  // namespace qv8t::unitcfg
