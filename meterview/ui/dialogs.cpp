/*
 * Builds the client's small windows, each a long-lived widget that is shown and hidden. The two
 * account dialogs share six line edits made by AddUserFields, read them into a UserRecord with
 * Typed and refill them with Fill. The edit dialog lists accounts by ID, loads the selected one
 * and saves or deletes it through UserTable, then rebuilds the list. The monitor and received-data
 * windows view documents held by EventLog and MeterClient. The received-data window also relays
 * its buttons to MeterClient and reports when it hides.
 */
#include "dialogs.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/eventlog.h"
#include "core/meterclient.h"
#include "core/users.h"
#include "qv8t/widgets/monitorview.h"

// The help lives in this library's resources, which a static library has to register itself.
static void InitResources() { Q_INIT_RESOURCE(meterview); }

namespace qv8t::meterview {

namespace {

constexpr Qt::WindowFlags kToolWindow = Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint;

QPushButton* AddButton(QBoxLayout* row, QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// The six fields in the dialogs' order; the password is shown as typed.
UserFields AddUserFields(QFormLayout* form, QWidget* parent) {
    // Each edit is parented to the dialog and is at least 220 pixels wide. The label is the UTF-8
    // Russian caption.
    const auto field = [&](const char* name, const char* label) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(220);
        form->addRow(QString::fromUtf8(label), edit);
        return edit;
    };
    UserFields f{};
    f.txtSurName = field("txtSurName", "Фамилия");
    f.txtName = field("txtName", "Имя");
    f.txtDadName = field("txtDadName", "Отчество");
    f.txtPosition = field("txtPosition", "Должность");
    f.txtLogin = field("txtLogin", "Логин");
    f.txtPassword = field("txtPassword", "Пароль");
    return f;
}

// The six texts are copied as they stand, untrimmed and unchecked.
UserRecord Typed(const UserFields& f) {
    UserRecord r;
    r.SurName = f.txtSurName->text();
    r.Name = f.txtName->text();
    r.DadName = f.txtDadName->text();
    r.Position = f.txtPosition->text();
    r.LogIn = f.txtLogin->text();
    r.Password = f.txtPassword->text();
    return r;
}

// A null record blanks all six fields; otherwise each field takes the record's matching member.
void Fill(const UserFields& f, const UserRecord* r) {
    f.txtSurName->setText(r ? r->SurName : QString());
    f.txtName->setText(r ? r->Name : QString());
    f.txtDadName->setText(r ? r->DadName : QString());
    f.txtPosition->setText(r ? r->Position : QString());
    f.txtLogin->setText(r ? r->LogIn : QString());
    f.txtPassword->setText(r ? r->Password : QString());
}

// The box's picture: the product's name on the teal of the shutdown banner, with a bar like the
// indicators'.
QPixmap AboutPicture() {
    QPixmap picture(150, 80);
    picture.fill(QColor(0, 128, 128));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The bar is 16 wide: white behind, green from y 30 to the bottom and an orange band just
    // above it, outlined in grey.
    p.fillRect(QRect(118, 12, 16, 56), Qt::white);
    p.fillRect(QRect(118, 30, 16, 38), QColor(0, 160, 0));
    p.fillRect(QRect(118, 22, 16, 8), QColor(255, 169, 83));
    p.setPen(QColor(128, 128, 128));
    p.drawRect(QRect(118, 12, 16, 56));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Arial"), 22, QFont::Bold));
    p.drawText(QRect(6, 8, 110, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QV8T"));
    p.setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
    p.drawText(QRect(6, 48, 110, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Влагомер\nПлотномер"));
    return picture;
}

// frameGeometry includes the title bar and borders, so the whole window, not just its client area,
// is centred on area.
void CentreOn(QWidget* window, const QRect& area) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TfrmEventsMonitor::TfrmEventsMonitor(EventLog& events, QWidget* parent) : QDialog(parent, kToolWindow | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("frmEventsMonitor"));
    setWindowTitle(QStringLiteral("Мониторинг событий"));
    // Modeless, so the rest of the application stays usable while this window is open.
    setModal(false);
    resize(760, 420);
    // The view is built over EventLog's document, so the list shows what the log holds.
    memoEventList_ = widgets::MakeMonitorView(events.Document(), this);
    memoEventList_->setObjectName(QStringLiteral("memoEventList"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnClose_ = AddButton(buttons, this, QStringLiteral("btnClose"), QStringLiteral("Закрыть"));
    // Hides instead of closing, which keeps the widget and its position for the next show.
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memoEventList_, 1);
    layout->addLayout(buttons);
}

// ---------------------------------------------------------------------------------------------

TfrmUsersCreate::TfrmUsersCreate(UserTable& users, QWidget* parent) : QDialog(parent, kToolWindow), users_(users) {
    setObjectName(QStringLiteral("frmUsersCreate"));
    setWindowTitle(QStringLiteral("Новый пользователь"));
    setModal(false);
    auto* form = new QFormLayout;
    fields_ = AddUserFields(form, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    connect(AddButton(buttons, this, QStringLiteral("Button1"), QStringLiteral("Создать")), &QPushButton::clicked, this,
            &TfrmUsersCreate::btnCreateClick);
    connect(AddButton(buttons, this, QStringLiteral("Button2"), QStringLiteral("Закрыть")), &QPushButton::clicked, this,
            &QWidget::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The window takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmUsersCreate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base handler on every show, so a reopened dialog starts empty. After
    // "Создать" the fields stay filled until then.
    Fill(fields_, nullptr);
}

// The result of Create is ignored, and the dialog stays open with the typed values.
void TfrmUsersCreate::btnCreateClick() { users_.Create(Typed(fields_)); }

// ---------------------------------------------------------------------------------------------

TfrmEditUser::TfrmEditUser(UserTable& users, QWidget* parent) : QDialog(parent, kToolWindow), users_(users) {
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowTitle(QStringLiteral("Изменения днанных пользователей"));
    setModal(false);

    // There are kUserCount rows, one per possible account. Refresh fills them from the top and
    // leaves the rest empty.
    gridUserList_ = new QTableWidget(kUserCount, 2, this);
    gridUserList_->setObjectName(QStringLiteral("gridUserList"));
    gridUserList_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Логин")});
    gridUserList_->verticalHeader()->hide();
    gridUserList_->setColumnWidth(0, 32);
    gridUserList_->setColumnWidth(1, 124);
    gridUserList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridUserList_->setSelectionMode(QAbstractItemView::SingleSelection);
    gridUserList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridUserList_->verticalHeader()->setDefaultSectionSize(22);
    // The width is both columns, plus the frame on each side, plus 2. With a 1-pixel frame that is
    // 32 + 124 + 2 + 2 = 160.
    gridUserList_->setFixedWidth(32 + 124 + 2 * gridUserList_->frameWidth() + 2);
    // The height fits the header and every row at 22 pixels. With the scroll bars off, the whole
    // list shows without scrolling.
    gridUserList_->setFixedHeight(gridUserList_->horizontalHeader()->sizeHint().height() + kUserCount * 22 +
                                  2 * gridUserList_->frameWidth());
    gridUserList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridUserList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only clicks load an account. Moving the selection with the keyboard highlights a row without
    // filling the fields.
    connect(gridUserList_, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });

    auto* form = new QFormLayout;
    fields_ = AddUserFields(form, this);
    txtID_ = new QLineEdit(this);
    txtID_->setObjectName(QStringLiteral("txtID"));
    // Read-only. Only SelectRow sets it and only ClearFields empties it, and save and delete act
    // on the ID it holds.
    txtID_->setReadOnly(true);
    txtID_->setMaximumWidth(60);
    form->addRow(QStringLiteral("ID"), txtID_);

    auto* buttons = new QHBoxLayout;
    btnSave_ = AddButton(buttons, this, QStringLiteral("btnSave"), QStringLiteral("Сохранить изменения"));
    btnDelete_ = AddButton(buttons, this, QStringLiteral("btnDelete"), QStringLiteral("Удалить пользователя"));
    buttons->addStretch(1);
    auto* close = AddButton(buttons, this, QStringLiteral("btnClose"), QStringLiteral("Закрыть"));
    connect(btnSave_, &QPushButton::clicked, this, &TfrmEditUser::btnSaveClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmEditUser::btnDeleteClick);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* top = new QHBoxLayout;
    top->addWidget(gridUserList_);
    top->addSpacing(8);
    top->addLayout(form);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmEditUser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every show reloads the list from UserTable and reselects the row that was selected last.
    Refresh();
}

void TfrmEditUser::ClearFields() {
    Fill(fields_, nullptr);
    txtID_->clear();
    // With no account loaded, save and delete are disabled.
    btnSave_->setEnabled(false);
    btnDelete_->setEnabled(false);
}

void TfrmEditUser::Refresh() {
    // clearContents keeps all kUserCount rows and drops only their items, so an unfilled row reads
    // as empty in SelectRow.
    gridUserList_->clearContents();
    int row = 0;
    for (int id = 0; id < kUserCount; ++id) {
        // Accounts that fail to load are skipped without advancing row, so the list is packed.
        // With only IDs 0 and 3 loaded, row 0 shows 0 and row 1 shows 3.
        if (!users_.LoadUser(id)) continue;
        gridUserList_->setItem(row, 0, new QTableWidgetItem(QString::number(id)));
        gridUserList_->setItem(row, 1, new QTableWidgetItem(users_.User(id).LogIn));
        ++row;
    }
    // Reselects by row index, not by ID, so after a delete the same row may hold the next account
    // or be empty.
    SelectRow(selectedRow_);
}

void TfrmEditUser::SelectRow(int row) {
    selectedRow_ = row;
    gridUserList_->selectRow(row);
    // The ID comes from the cell's text because rows are packed. In the example above, clicking
    // row 1 loads User(3).
    const QTableWidgetItem* idCell = gridUserList_->item(row, 0);
    // No item or blank text marks an empty row, so the fields are cleared and both buttons
    // disabled.
    if (!idCell || idCell->text().isEmpty()) {
        ClearFields();
        return;
    }
    const int id = idCell->text().toInt();
    txtID_->setText(QString::number(id));
    Fill(fields_, &users_.User(id));
    btnSave_->setEnabled(true);
    btnDelete_->setEnabled(true);
}

void TfrmEditUser::btnSaveClick() {
    bool ok = false;
    // ok is false on the empty text ClearFields leaves, so nothing is saved with no account
    // selected. The range check keeps id inside the table.
    const int id = txtID_->text().toInt(&ok);
    if (!ok || id < 0 || id >= kUserCount) return;
    // The list is rebuilt only when Save reports success, so a changed login shows up in the grid.
    if (users_.Save(id, Typed(fields_))) Refresh();
}

void TfrmEditUser::btnDeleteClick() {
    bool ok = false;
    const int id = txtID_->text().toInt(&ok);
    if (!ok || id < 0 || id >= kUserCount) return;
    // Delete receives the login as it now stands in the field, which may differ from the stored
    // one if it was edited.
    if (users_.Delete(id, fields_.txtLogin->text())) Refresh();
}

// ---------------------------------------------------------------------------------------------

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(false);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setFixedSize(150, 80);
    picture->setScaledContents(true);
    picture->setPixmap(AboutPicture());

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(16);
    QPalette blue = palette();
    // Only the window-text role changes, so the labels draw in blue while the rest of the palette
    // follows the dialog.
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    const auto line = [&](const char* name, const QString& text) {
        auto* label = new QLabel(text, panel);
        label->setObjectName(QLatin1String(name));
        label->setFont(font);
        label->setPalette(blue);
        label->setWordWrap(true);
        return label;
    };
    auto* product = line("ProductName", QStringLiteral("Отображение и регистрация данных QV8T:Влагомер/Плотномер (TCP/IP КЛИЕНТ) "));
    product->setMinimumWidth(330);
    auto* version = line("Version", QStringLiteral("Версия 1.03"));
    auto* third = line("Copyright", QStringLiteral("QV8T, 2026"));

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(version);
    texts->addWidget(third);
    texts->addStretch(1);
    auto* inner = new QHBoxLayout(panel);
    inner->addWidget(picture, 0, Qt::AlignTop);
    inner->addSpacing(10);
    inner->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    // close hides the box. This constructor does not set WA_DeleteOnClose, so the box is not
    // deleted.
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres on the available area of the dialog's own screen after the base handler runs. When
    // screen() returns null it uses the primary screen.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        CentreOn(this, screen->availableGeometry());
    }
}

// ---------------------------------------------------------------------------------------------

TfrmShowPleaseWait::TfrmShowPleaseWait(QWidget* mainWindow)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmShowPleaseWait"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(742, 136);
    auto* label = new QLabel(QStringLiteral("ЗАВЕРШЕНИЕ РАБОТЫ, ЖДИТЕ..."), this);
    label->setObjectName(QStringLiteral("lblPleaseWait"));
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Arial"), 30, QFont::Bold);
    label->setFont(font);
    QPalette teal = label->palette();
    teal.setColor(QPalette::WindowText, QColor(0, 128, 128));
    label->setPalette(teal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
}

void TfrmShowPleaseWait::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Recentred on the main window's frame on every show. A null main window leaves the banner
    // where the system puts it.
    if (mainWindow_) CentreOn(this, mainWindow_->frameGeometry());
}

// ---------------------------------------------------------------------------------------------

TDataRSForm::TDataRSForm(MeterClient& core, QWidget* mainWindow)
    : QDialog(nullptr, kToolWindow | Qt::WindowMaximizeButtonHint), core_(core), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("DataRSForm"));
    setWindowTitle(QStringLiteral("Принятые данные"));
    setModal(false);
    resize(720, 440);
    dataRS_ = widgets::MakeMonitorView(core_.DataRS(), this);
    dataRS_->setObjectName(QStringLiteral("DataRS"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clear = AddButton(buttons, this, QStringLiteral("ClearButton"), QStringLiteral("Очистить"));
    RSDataReciv_ = AddButton(buttons, this, QStringLiteral("RSDataReciv"), QStringLiteral("Начать прием"));
    // Both buttons act in MeterClient, and the dialog keeps no receiving state of its own.
    connect(clear, &QPushButton::clicked, &core_, &MeterClient::ClearButtonClick);
    connect(RSDataReciv_, &QPushButton::clicked, &core_, &MeterClient::RSDataRecivClick);
    // The caption follows the client's monitorReceivingChanged signal rather than the click, so it
    // shows what the client reports.
    connect(&core_, &MeterClient::monitorReceivingChanged, this, [this](bool on) {
        RSDataReciv_->setText(on ? QStringLiteral("Остановить прием") : QStringLiteral("Начать прием"));
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dataRS_, 1);
    layout->addLayout(buttons);
}

void TDataRSForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mainWindow_) CentreOn(this, mainWindow_->frameGeometry());
}

void TDataRSForm::hideEvent(QHideEvent* event) {
    // MeterClient is told first, then the base handler runs.
    core_.LinkMonitorClosed();
    QDialog::hideEvent(event);
}

// ---------------------------------------------------------------------------------------------

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    // The help resources must be registered before showEvent's first setSource. Q_INIT_RESOURCE
    // cannot be used inside a namespace, which is why InitResources sits at file scope.
    InitResources();
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Помощь - Отображение и регистрация данных QV8T"));
    resize(820, 640);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
}

void HelpWindow::showEvent(QShowEvent* event) {
    // The page is reset after the base handler, dropping whatever page was open when the window
    // last hid.
    QWidget::showEvent(event);
    // Always at the contents.
    browser_->setSource(QUrl(QStringLiteral("qrc:/meterview/help/index.html")));
}

}  // namespace qv8t::meterview
