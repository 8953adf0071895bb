#include "taboutbox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "trayicons.h"

namespace qv8t::pollsrv {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    // Non-modal: the box does not block the main window while it is up.
    setModal(false);

    // Cream, as the box has always been.
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(cream);
    setAutoFillBackground(true);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    // The same 150×80 as AboutPicture, so setScaledContents leaves the picture undistorted.
    ProgramIcon->setFixedSize(150, 80);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(AboutPicture());

    ProductName = new QLabel(QStringLiteral("Программа опроса блоков ЖТР системы QV8T "), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(QStringLiteral("Версия 1.0.1 Beta"), this);
    Version->setObjectName(QStringLiteral("Version"));
    QFont bold = Version->font();
    bold.setBold(true);
    Version->setFont(bold);
    QPalette blue = Version->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    // The blue is set through the label's palette, so only the version line is blue.
    Version->setPalette(blue);
    Copyright = new QLabel(QStringLiteral("QV8T, 2026"), this);
    Copyright->setObjectName(QStringLiteral("Copyright"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    auto* texts = new QVBoxLayout;
    texts->addStretch(1);
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Copyright);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The box takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent* event) {
    // The base class runs first; the box is then centred on the screen it appears on, or on the
    // primary screen when it has none yet, and stays put if neither is available.
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // The whole frame, title bar included, is centred, not only the client area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// close() only hides a box without Qt::WA_DeleteOnClose, so the same box can be shown again.
void TAboutBox::OKButtonClick() { close(); }

}  // namespace qv8t::pollsrv
