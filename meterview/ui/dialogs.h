// The client's smaller windows: the event monitor, the two account dialogs, the about box, the
// shutdown banner and the help window. Each is built once at start and shown and hidden.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTextBrowser;

namespace qv8t::meterview {

class EventLog;
class MeterClient;
class UserTable;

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

// The six text fields of an account, labelled as both dialogs show them.
struct UserFields {
    QLineEdit *txtSurName, *txtName, *txtDadName, *txtPosition, *txtLogin, *txtPassword;
};

// "Новый пользователь".
class TfrmUsersCreate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUsersCreate(UserTable& users, QWidget* parent = nullptr);
    const UserFields& Fields() const { return fields_; }
    void btnCreateClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    UserTable& users_;
    UserFields fields_;
};

// "Изменения днанных пользователей": the list of accounts and the fields of the one selected.
class TfrmEditUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditUser(UserTable& users, QWidget* parent = nullptr);
    const UserFields& Fields() const { return fields_; }
    QTableWidget* gridUserList() const { return gridUserList_; }
    QLineEdit* txtID() const { return txtID_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnDelete() const { return btnDelete_; }

    void Refresh();
    void SelectRow(int row);
    void btnSaveClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ClearFields();

    UserTable& users_;
    UserFields fields_;
    QTableWidget* gridUserList_;
    QLineEdit* txtID_;
    QPushButton* btnSave_;
    QPushButton* btnDelete_;
    int selectedRow_ = 0;
};

// "О программе".
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// "ЗАВЕРШЕНИЕ РАБОТЫ, ЖДИТЕ...": borderless, transparent but for its text, over the main window.
class TfrmShowPleaseWait : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShowPleaseWait(QWidget* mainWindow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* mainWindow_;
};

// "Принятые данные": the frames received while monitoring is on.
class TDataRSForm : public QDialog {
    Q_OBJECT
public:
    TDataRSForm(MeterClient& core, QWidget* mainWindow);
    QPlainTextEdit* DataRS() const { return dataRS_; }
    QPushButton* RSDataReciv() const { return RSDataReciv_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Closed by its button, the title bar or Escape: monitoring stops.
    void hideEvent(QHideEvent* event) override;

private:
    MeterClient& core_;
    QWidget* mainWindow_;
    QPlainTextEdit* dataRS_;
    QPushButton* RSDataReciv_;
};

// "Помощь": the help shipped in the program's resources, opened at its contents.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return browser_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextBrowser* browser_;
};

}  // namespace qv8t::meterview
