/*
 * Builds the two archive dialogs around a calendar that restyles Qt's calendar widget in Russian,
 * and a button that returns it to a fixed today. Each dialog stacks the calendar, an optional
 * channel combo and an OK/Cancel row. OK hands the selected date, and the channel index where
 * there is one, to ArchiveViewers, then hides the dialog. The calendar reaches Qt's internal child
 * widgets by object name and leaves them as they are when a name is not found.
 */
#include "archivedialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/archiveviewers.h"
#include "core/schema.h"
#include "settingsdialogs.h"

namespace qv8t::meterview {

namespace {

constexpr Qt::WindowFlags kToolWindow = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint;

const char* const kDayNames[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
const char* const kMonthNames[] = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};

// The calendar's row of day names, written as the dialogs name them (Qt's Russian locale has
// them in lower case). Weeks start on Monday and the week numbers are hidden, so column c is
// day c + 1.
class DayNamesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base fills the item from the model first, so this override replaces only the text
        // and the alignment. Columns outside 0..6 keep Qt's own text.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() >= 0 && index.column() < 7) option->text = QString::fromUtf8(kDayNames[index.column()]);
        option->displayAlignment = Qt::AlignCenter;
    }
};

// Adds a right-aligned OK/Cancel row. onOk is a plain function pointer, so callers pass
// captureless lambdas that cast the dialog back to its own type. Cancel goes to reject, which
// hides the dialog.
QHBoxLayout* OkCancel(QDialog* dialog, void (*onOk)(QDialog*)) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* ok = AddButton(row, dialog, "btnOK", QStringLiteral("ОК"));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(row, dialog, "btnCancel", QStringLiteral("Отмена"));
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, onOk] { onOk(dialog); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

}  // namespace

ArchiveCalendar::ArchiveCalendar(const QDate& today, QWidget* parent) : QWidget(parent) {
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("Calendar"));
    calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar_->setGridVisible(false);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(255, 0, 0));
    calendar_->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar_->setWeekdayTextFormat(Qt::Sunday, weekend);
    calendar_->setSelectedDate(today);
    // Finds the calendar's internal table by Qt's object name. Row 0 is the day-name header, so
    // only that row gets the delegate; if the table is not found, the header keeps the locale's
    // names.
    if (auto* view = calendar_->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        view->setItemDelegateForRow(0, new DayNamesDelegate(view));
    }
    if (auto* month = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))) {
        if (QMenu* menu = month->menu()) {
            const QList<QAction*> actions = menu->actions();
            // Relabels the month drop-down's entries in order, so March is action 2. The bound of
            // 12 keeps the index inside kMonthNames even if the menu holds more actions.
            for (int m = 0; m < actions.size() && m < 12; ++m) actions[m]->setText(QString::fromUtf8(kMonthNames[m]));
        }
    }
    // Qt writes the full month name whenever the page changes; ours follows it.
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this] { ShowMonthName(); }, Qt::QueuedConnection);
    ShowMonthName();

    today_ = new QPushButton(QStringLiteral("Сегодня ") + today.toString(QStringLiteral("dd.MM.yyyy")), this);
    today_->setObjectName(QStringLiteral("btnToday"));
    today_->setFlat(true);
    today_->setAutoDefault(false);
    // today is captured by value, so the button always returns to the date given at construction.
    // showSelectedDate then turns the page to that date.
    connect(today_, &QPushButton::clicked, this, [this, today] {
        calendar_->setSelectedDate(today);
        calendar_->showSelectedDate();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendar_);
    layout->addWidget(today_, 0, Qt::AlignLeft);
}

void ArchiveCalendar::ShowMonthName() {
    auto* month = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    // monthShown is 1-based, so March (3) reads kMonthNames[2]. A missing button or an
    // out-of-range month leaves the label alone.
    const int m = calendar_->monthShown();
    if (month && m >= 1 && m <= 12) month->setText(QString::fromUtf8(kMonthNames[m - 1]));
}

TfrmLoadArchiveChart::TfrmLoadArchiveChart(ArchiveViewers& viewers, QWidget* parent)
    : QDialog(parent, kToolWindow), viewers_(viewers) {
    setObjectName(QStringLiteral("frmLoadArchiveChart"));
    setWindowTitle(QStringLiteral("Загрузка графиков"));
    calendar_ = new ArchiveCalendar(viewers.Today(), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    // The cast recovers this dialog, which is the one passed to OkCancel.
    layout->addLayout(OkCancel(this, [](QDialog* d) { static_cast<TfrmLoadArchiveChart*>(d)->btnOKClick(); }));
}

// Hides instead of closing, so the calendar keeps its selected date for the next opening.
void TfrmLoadArchiveChart::btnOKClick() {
    viewers_.LoadArchiveChartOk(calendar_->SelectedDate());
    hide();
}

TfrmSingleChannelArchive::TfrmSingleChannelArchive(ArchiveViewers& viewers, QWidget* parent)
    : QDialog(parent, kToolWindow), viewers_(viewers) {
    setObjectName(QStringLiteral("frmSingleChannelArchive"));
    setWindowTitle(QStringLiteral("Просмотр архива по каналу..."));
    calendar_ = new ArchiveCalendar(viewers.Today(), this);
    cbChannelSelect_ = new QComboBox(this);
    cbChannelSelect_->setObjectName(QStringLiteral("cbChannelSelect"));
    // Items run from "Канал 1" to kChannelCount, so the combo's index is the channel number minus
    // one.
    for (int n = 1; n <= kChannelCount; ++n) cbChannelSelect_->addItem(QStringLiteral("Канал %1").arg(n));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    layout->addWidget(cbChannelSelect_);
    layout->addLayout(OkCancel(this, [](QDialog* d) { static_cast<TfrmSingleChannelArchive*>(d)->btnOKClick(); }));
}

void TfrmSingleChannelArchive::showEvent(QShowEvent* event) {
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

void TfrmSingleChannelArchive::btnOKClick() {
    // Passes the 0-based combo index, so picking "Канал 3" sends 2.
    viewers_.SingleChannelOk(calendar_->SelectedDate(), cbChannelSelect_->currentIndex());
    hide();
}

}  // namespace qv8t::meterview
