/*
 * Implements the four settings dialogs and two helpers they share. Each dialog keeps a reference
 * to ClientSettings. It loads that object's current values in showEvent, so edits the user
 * discarded are gone the next time the dialog opens. Confirming hands the edited texts back
 * through a ClientSettings call. The TCP/IP and graph dialogs close only when that call returns
 * true; the archive dialog closes in every case. The visibility dialog has no confirm step and
 * reports every change as soon as it happens.
 */
#include "settingsdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/clientsettings.h"

namespace qv8t::meterview {

namespace {

// These flags make a dialog with a title bar and a close button only, kept above other windows.
constexpr Qt::WindowFlags kToolWindow = Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint;

QLineEdit* AddEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

QPushButton* AddButton(QBoxLayout* row, QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// adjustSize runs first so the frame has its laid-out size before it is centred. A widget that has
// no screen yet is left where it is.
void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    window->adjustSize();
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

TfrmTCIPSettings::TfrmTCIPSettings(ClientSettings& settings, QWidget* parent)
    : QDialog(parent, kToolWindow), settings_(settings) {
    setObjectName(QStringLiteral("frmTCIPSettings"));
    setWindowTitle(QStringLiteral("Параметры TCP/IP соединения"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("IP Адрес сервера"), this), 0, 0);
    auto* addressRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        QLineEdit* box = AddEdit(this, ("TCP_ADR_" + std::to_string(i + 1)).c_str());
        // Three optional digits, blanks shown as spaces.
        box->setInputMask(QStringLiteral("000; "));
        // Each box is as wide as four zeros plus 12 pixels of padding, enough for the three masked
        // digits.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        box->setAlignment(Qt::AlignCenter);
        address_[static_cast<std::size_t>(i)] = box;
        if (i > 0) addressRow->addWidget(new QLabel(QStringLiteral("."), this));
        addressRow->addWidget(box);
    }
    addressRow->addStretch(1);
    grid->addLayout(addressRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Порт"), this), 1, 0);
    txtTCPPort_ = AddEdit(this, "txtTCPPort");
    grid->addWidget(txtTCPPort_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Таймаут ожидания"), this), 2, 0);
    txtTimeOutWaitData_ = AddEdit(this, "txtTimeOutWaitData");
    grid->addWidget(txtTimeOutWaitData_, 2, 1);
    // Only the port and time-out boxes are filtered; the address boxes rely on their input mask.
    for (QLineEdit* edit : {txtTCPPort_, txtTimeOutWaitData_}) edit->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = AddButton(buttons, this, "btnOK", QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(buttons, this, "btnCancel", QStringLiteral("Отмена"));
    connect(ok, &QPushButton::clicked, this, &TfrmTCIPSettings::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool TfrmTCIPSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type nothing (arrows, Delete, Home...) and shortcuts such as pasting pass.
        const bool typesCharacter = !text.isEmpty() && key->key() != Qt::Key_Delete &&
                                    !(key->modifiers() & Qt::ControlModifier) && key->key() != Qt::Key_Escape &&
                                    key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Tab;
        // A key that would type something is swallowed unless it is a single character 0..9.
        // Returning true stops it reaching the edit box.
        if (typesCharacter && !(text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTCIPSettings::showEvent(QShowEvent* event) {
    // The boxes are refilled from the settings on every show, so edits made before a cancel are
    // not carried over.
    const TcpIpFields fields = settings_.TcpIpShow();
    for (int i = 0; i < 4; ++i) address_[static_cast<std::size_t>(i)]->setText(fields.address[static_cast<std::size_t>(i)]);
    txtTCPPort_->setText(fields.port);
    txtTimeOutWaitData_->setText(fields.timeOut);
    // The dialog is centred before the base showEvent, which is the point where it appears on
    // screen.
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

void TfrmTCIPSettings::btnOKClick() {
    TcpIpFields fields;
    // The boxes as shown: a blank between two digits is dropped by the logic, joining them.
    for (int i = 0; i < 4; ++i) fields.address[static_cast<std::size_t>(i)] = address_[static_cast<std::size_t>(i)]->displayText();
    fields.port = txtTCPPort_->text();
    fields.timeOut = txtTimeOutWaitData_->text();
    // When TcpIpOk rejects the fields, the dialog stays open with the entered text intact.
    if (settings_.TcpIpOk(fields)) hide();
}

TfrmGrafikSettings::TfrmGrafikSettings(ClientSettings& settings, QWidget* parent)
    : QDialog(parent, kToolWindow), settings_(settings) {
    setObjectName(QStringLiteral("frmGrafikSettings"));
    setWindowTitle(QStringLiteral("Параметры области построения графиков"));
    auto* scale = new QGroupBox(QStringLiteral("Масштаб оси Y"), this);
    auto* scaleGrid = new QGridLayout(scale);
    txtMaxY_ = AddEdit(scale, "txtMaxY");
    txtMinY_ = AddEdit(scale, "txtMinY");
    scaleGrid->addWidget(new QLabel(QStringLiteral("Максимум"), scale), 0, 0);
    scaleGrid->addWidget(txtMaxY_, 0, 1);
    scaleGrid->addWidget(new QLabel(QStringLiteral("Минимум"), scale), 1, 0);
    scaleGrid->addWidget(txtMinY_, 1, 1);
    auto* quantity = new QGroupBox(QStringLiteral("Контролируемая величина"), this);
    auto* quantityRow = new QVBoxLayout(quantity);
    cbControlValue_ = new QComboBox(quantity);
    cbControlValue_->setObjectName(QStringLiteral("cbControlValue"));
    cbControlValue_->addItems({QStringLiteral("Влажность, %"), QStringLiteral("Плотность, кг/м3"),
                               QStringLiteral("Температура, град. С")});
    quantityRow->addWidget(cbControlValue_);
    // activated fires only on the user's choice, not on setCurrentIndex, so showEvent calls the
    // handler itself.
    connect(cbControlValue_, &QComboBox::activated, this, &TfrmGrafikSettings::cbControlValueChange);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = AddButton(buttons, this, "btnOK", QStringLiteral("ОК"));
    QPushButton* apply = AddButton(buttons, this, "btnApply", QStringLiteral("Применить"));
    QPushButton* close = AddButton(buttons, this, "btnClose", QStringLiteral("Закрыть"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (btnApplyClick()) hide();
    });
    connect(apply, &QPushButton::clicked, this, &TfrmGrafikSettings::btnApplyClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scale);
    layout->addWidget(quantity);
    layout->addLayout(buttons);
}

void TfrmGrafikSettings::showEvent(QShowEvent* event) {
    cbControlValue_->setCurrentIndex(settings_.ControlValue());
    // The explicit call loads the Y limits for the stored quantity, because setting the index
    // above does not emit activated.
    cbControlValueChange(settings_.ControlValue());
    QDialog::showEvent(event);
}

void TfrmGrafikSettings::cbControlValueChange(int k) {
    // An index outside the axis range, such as -1 for an empty combo box, leaves both boxes
    // unchanged.
    if (k < 0 || k >= kAxisCount) return;
    txtMaxY_->setText(settings_.MaxYText(k));
    // Choosing a quantity always resets the minimum to 0, whatever the settings hold.
    txtMinY_->setText(QStringLiteral("0"));
}

bool TfrmGrafikSettings::btnApplyClick() {
    const int k = cbControlValue_->currentIndex();
    // The index, maximum and minimum texts go to GrafikApply unparsed; its result decides whether
    // OK closes the dialog.
    return settings_.GrafikApply(k, txtMaxY_->text(), txtMinY_->text());
}

TfrmGraphicsVisiblty::TfrmGraphicsVisiblty(ClientSettings& settings, QWidget* parent)
    : QDialog(parent, kToolWindow), settings_(settings) {
    setObjectName(QStringLiteral("frmGraphicsVisiblty"));
    setWindowTitle(QStringLiteral("Отображение графиков"));
    auto* grid = new QGridLayout;
    for (int i = 0; i < kChannelCount; ++i) {
        auto* box = new QCheckBox(QStringLiteral("Канал №%1").arg(i + 1), this);
        box->setObjectName(QStringLiteral("chkChannel%1").arg(i + 1));
        // Boxes fill columns of ten. Example: i=13 (channel 14) lands in row 3, column 1.
        grid->addWidget(box, i % 10, i / 10);
        connect(box, &QCheckBox::toggled, this, [this] {
            // While ignoreClicks_ is set, programmatic changes do not report to the settings one
            // box at a time.
            if (!ignoreClicks_) chkChannelClick();
        });
        boxes_[static_cast<std::size_t>(i)] = box;
    }
    auto* buttons = new QHBoxLayout;
    QPushButton* all = AddButton(buttons, this, "btnShowAll", QStringLiteral("Показать все"));
    QPushButton* none = AddButton(buttons, this, "btnHideAll", QStringLiteral("Скрыть все"));
    buttons->addStretch(1);
    QPushButton* close = AddButton(buttons, this, "btnClose", QStringLiteral("Закрыть"));
    connect(all, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TfrmGraphicsVisiblty::showEvent(QShowEvent* event) {
    const std::array<bool, kChannelCount> ticked = settings_.VisibilityShow();
    // Ticks loaded from the settings are only displayed; the flag keeps them from being sent
    // straight back.
    ignoreClicks_ = true;
    for (int i = 0; i < kChannelCount; ++i) boxes_[static_cast<std::size_t>(i)]->setChecked(ticked[static_cast<std::size_t>(i)]);
    ignoreClicks_ = false;
    QDialog::showEvent(event);
}

void TfrmGraphicsVisiblty::chkChannelClick() {
    // The state of every box is sent at once, not just the box that changed.
    std::array<bool, kChannelCount> ticked{};
    for (int i = 0; i < kChannelCount; ++i) ticked[static_cast<std::size_t>(i)] = boxes_[static_cast<std::size_t>(i)]->isChecked();
    settings_.VisibilityClick(ticked);
}

void TfrmGraphicsVisiblty::TickAll(bool ticked) {
    ignoreClicks_ = true;
    // Without the flag, each box whose state changed would trigger its own VisibilityClick.
    for (QCheckBox* box : boxes_) box->setChecked(ticked);
    ignoreClicks_ = false;
    // One report is made after all boxes are set, even if no box changed.
    chkChannelClick();
}

TfrmArchiveSettings::TfrmArchiveSettings(ClientSettings& settings, QWidget* parent)
    : QDialog(parent, kToolWindow), settings_(settings) {
    setObjectName(QStringLiteral("frmArchiveSettings"));
    setWindowTitle(QStringLiteral("Путь к файлам архива"));
    txtArchivePath_ = AddEdit(this, "txtArchivePath");
    txtArchivePath_->setMinimumWidth(360);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtArchivePath_, 1);
    QPushButton* select = AddButton(pathRow, this, "btnSelectFolder", QStringLiteral("..."));
    // The width fits four dots plus padding, leaving room for the "..." caption.
    select->setFixedWidth(select->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = AddButton(buttons, this, "btnOK", QStringLiteral("ОК"));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(buttons, this, "btnCancel", QStringLiteral("Отмена"));
    connect(select, &QPushButton::clicked, this, &TfrmArchiveSettings::btnSelectFolderClick);
    connect(ok, &QPushButton::clicked, this, &TfrmArchiveSettings::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);
}

void TfrmArchiveSettings::showEvent(QShowEvent* event) {
    txtArchivePath_->setText(settings_.ArchiveShow());
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

void TfrmArchiveSettings::btnSelectFolderClick() {
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), txtArchivePath_->text());
    // An empty result means the folder chooser was cancelled, so the current path is kept; a
    // chosen folder is shown with native separators.
    if (!folder.isEmpty()) txtArchivePath_->setText(QDir::toNativeSeparators(folder));
}

void TfrmArchiveSettings::btnOKClick() {
    settings_.ArchiveOk(txtArchivePath_->text());
    // The dialog hides whatever ArchiveOk does with the path.
    hide();
}

}  // namespace qv8t::meterview
