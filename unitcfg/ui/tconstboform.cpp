/*
 * Builds the dialog of the unit's common constants: three check boxes that mirror ConstBO's boxes,
 * and write, read and signature buttons that call ConstBO. Each toggle sends all three states to
 * ConstBO, and each boxesChanged signal redraws the boxes from ConstBO.
 */
#include "tconstboform.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "buttonrow.h"
#include "core/constbo.h"

namespace qv8t::unitcfg {

TConstBOForm::TConstBOForm(ConstBO& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      core_(core),
      ActiveReg_(new QCheckBox(QStringLiteral("Активный режим (ЖТР выдает CMD52 без запроса)"), this)),
      ChkUseOBEH_(new QCheckBox(QStringLiteral("Выдача информации для ОВЕН СМИ-1"), this)),
      ChkUseCalendar_(new QCheckBox(QStringLiteral("Использовать встроенный календарь"), this)) {
    setObjectName(QStringLiteral("TConstBOForm"));
    setWindowTitle(QStringLiteral("Константы блока обработки"));
    setModal(false);
    ActiveReg_->setObjectName(QStringLiteral("ActiveReg"));
    ChkUseOBEH_->setObjectName(QStringLiteral("ChkUseOBEH"));
    ChkUseCalendar_->setObjectName(QStringLiteral("ChkUseCalendar"));

    auto* group = new QGroupBox(QStringLiteral("Режим работы ЖТР"), this);
    auto* boxes = new QVBoxLayout;
    for (QCheckBox* box : {ActiveReg_, ChkUseOBEH_, ChkUseCalendar_}) {
        boxes->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TConstBOForm::ToCore);
    }
    auto* buttons = new QHBoxLayout;
    // The buttons are parented to the group and call the ConstBO handlers directly, with no step
    // run before them.
    AddButtons<ConstBO>(buttons, group, core_,
                        {{"Записать", "btnWriteCommonSettings", &ConstBO::btnWriteCommonSettingsClick},
                         {"Прочитать", "btnReadCommonSettings", &ConstBO::btnReadCommonSettingsClick},
                         {"Сигнатура", "btnCheckSignaturesCommonSettings", &ConstBO::btnCheckSignaturesCommonSettingsClick}});
    auto* inner = new QVBoxLayout(group);
    inner->addLayout(boxes);
    inner->addLayout(buttons);

    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);

    connect(&core_, &ConstBO::boxesChanged, this, &TConstBOForm::FromCore);
    // Fills the boxes once at creation, before any boxesChanged arrives.
    FromCore();
}

void TConstBOForm::Open() {
    // The logic's Open runs before show(); raise and activateWindow bring an already open dialog
    // to the front.
    core_.Open();
    show();
    raise();
    activateWindow();
}

void TConstBOForm::FromCore() {
    const auto& boxes = core_.Boxes();
    // Without these blockers each setChecked would fire ToCore and send a half-updated set of
    // boxes back in the middle of the redraw.
    const QSignalBlocker a(ActiveReg_), b(ChkUseOBEH_), c(ChkUseCalendar_);
    ActiveReg_->setChecked(boxes.activeMode);
    ChkUseOBEH_->setChecked(boxes.smiOutput);
    ChkUseCalendar_->setChecked(boxes.calendar);
}

void TConstBOForm::ToCore() {
    // The order activeMode, smiOutput, calendar follows the fields of the boxes struct; all three
    // are sent even when only one changed.
    core_.SetBoxes({ActiveReg_->isChecked(), ChkUseOBEH_->isChecked(), ChkUseCalendar_->isChecked()});
}

}  // namespace qv8t::unitcfg
