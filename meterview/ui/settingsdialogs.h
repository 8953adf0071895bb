// The client's settings dialogs: "Параметры TCP/IP соединения", "Параметры области построения
// графиков", "Отображение графиков" and "Путь к файлам архива". Each is built once, stays on top, shows the running values when it opens and hands the confirmed ones
// to ClientSettings.
#pragma once

#include <QDialog>
#include <array>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv8t::meterview {

class ClientSettings;

// Centres a dialog on the screen it is on.
void CentreOnScreen(QWidget* window);
// A push button named `name` at the end of `row`; Enter does not press it unless it is the default.
QPushButton* AddButton(QBoxLayout* row, QWidget* parent, const char* name, const QString& text);

class TfrmTCIPSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTCIPSettings(ClientSettings& settings, QWidget* parent = nullptr);
    QLineEdit* Address(int i) const { return address_[static_cast<std::size_t>(i)]; }
    QLineEdit* txtTCPPort() const { return txtTCPPort_; }
    QLineEdit* txtTimeOutWaitData() const { return txtTimeOutWaitData_; }
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Port and time-out take digits only; every other key that types a character (Backspace
    // included) is dropped.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClientSettings& settings_;
    std::array<QLineEdit*, 4> address_{};
    QLineEdit* txtTCPPort_;
    QLineEdit* txtTimeOutWaitData_;
};

class TfrmGrafikSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGrafikSettings(ClientSettings& settings, QWidget* parent = nullptr);
    QLineEdit* txtMaxY() const { return txtMaxY_; }
    QLineEdit* txtMinY() const { return txtMinY_; }
    QComboBox* cbControlValue() const { return cbControlValue_; }
    // "Применить" keeps the dialog open; "ОК" closes it when the values were taken.
    bool btnApplyClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cbControlValueChange(int k);

    ClientSettings& settings_;
    QLineEdit* txtMaxY_;
    QLineEdit* txtMinY_;
    QComboBox* cbControlValue_;
};

class TfrmGraphicsVisiblty : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGraphicsVisiblty(ClientSettings& settings, QWidget* parent = nullptr);
    QCheckBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chkChannelClick();
    void TickAll(bool ticked);

    ClientSettings& settings_;
    std::array<QCheckBox*, 30> boxes_{};
    bool ignoreClicks_ = false;
};

class TfrmArchiveSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmArchiveSettings(ClientSettings& settings, QWidget* parent = nullptr);
    QLineEdit* txtArchivePath() const { return txtArchivePath_; }
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnSelectFolderClick();

    ClientSettings& settings_;
    QLineEdit* txtArchivePath_;
};

}  // namespace qv8t::meterview
