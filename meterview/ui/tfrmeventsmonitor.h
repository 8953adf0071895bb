#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qv8t::meterview {

class EventLog;

// "Мониторинг событий": the event list, on top, resizable; "Закрыть" hides it.
class TfrmEventsMonitor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEventsMonitor(EventLog& events, QWidget* parent = nullptr);
    QPlainTextEdit* memoEventList() const { return memoEventList_; }

private:
    QPlainTextEdit* memoEventList_;
    QPushButton* btnClose_;
};

}  // namespace qv8t::meterview
