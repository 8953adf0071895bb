// "Загрузка графиков" and "Просмотр архива по каналу...": a calendar in Russian, weeks from
// Monday, weekends in red, and "Сегодня dd.mm.yyyy" that brings it back to today. Both dialogs
// are built once and remember the date picked last.
#pragma once

#include <QCalendarWidget>
#include <QDialog>

class QComboBox;
class QPushButton;

namespace qv8t::meterview {

class ArchiveViewers;

class ArchiveCalendar : public QWidget {
    Q_OBJECT
public:
    ArchiveCalendar(const QDate& today, QWidget* parent = nullptr);
    QCalendarWidget* Calendar() const { return calendar_; }
    QPushButton* TodayButton() const { return today_; }
    QDate SelectedDate() const { return calendar_->selectedDate(); }

private:
    void ShowMonthName();
    QCalendarWidget* calendar_;
    QPushButton* today_;
};

class TfrmLoadArchiveChart : public QDialog {
    Q_OBJECT
public:
    TfrmLoadArchiveChart(ArchiveViewers& viewers, QWidget* parent = nullptr);
    ArchiveCalendar* Calendar() const { return calendar_; }
    void btnOKClick();

private:
    ArchiveViewers& viewers_;
    ArchiveCalendar* calendar_;
};

class TfrmSingleChannelArchive : public QDialog {
    Q_OBJECT
public:
    TfrmSingleChannelArchive(ArchiveViewers& viewers, QWidget* parent = nullptr);
    ArchiveCalendar* Calendar() const { return calendar_; }
    QComboBox* cbChannelSelect() const { return cbChannelSelect_; }
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ArchiveViewers& viewers_;
    ArchiveCalendar* calendar_;
    QComboBox* cbChannelSelect_;
};

}  // namespace qv8t::meterview
