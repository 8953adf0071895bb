/*
 * Builds the non-modal "О программе" box. A painted picture and three bold blue wrapping lines sit
 * together in a sunken panel, with a centred OK button below that closes the box. The layout fixes
 * the dialog's size to what its contents need. Each time the box is shown, it is recentred on its
 * own screen, or on the primary screen when it has none.
 */
#include "taboutbox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "dialogparts.h"

namespace qv8t::meterview {

namespace {

// The box's picture: the product's name on the teal of the shutdown banner, with a bar like the
// indicators'.
QPixmap AboutPicture() {
    // The size matches the 150x80 label, so the scaled contents are never stretched.
    QPixmap picture(150, 80);
    picture.fill(QColor(0, 128, 128));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The bar is white 12..68; green fills it up from 30, and an orange band sits from 22 to 30,
    // leaving the top 12..22 empty.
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

}  // namespace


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
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    // The lambda captures the font and palette by reference, so every line shares the same bold
    // 16-pixel blue style.
    const auto line = [&](const char* name, const QString& text) {
        auto* label = new QLabel(text, panel);
        label->setObjectName(QLatin1String(name));
        label->setFont(font);
        label->setPalette(blue);
        label->setWordWrap(true);
        return label;
    };
    auto* product = line("ProductName", QStringLiteral("Отображение и регистрация данных QV8T:Влагомер/Плотномер (TCP/IP КЛИЕНТ) "));
    // The minimum width makes the long product line wrap at a fixed width instead of squeezing the
    // panel.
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
    // Closing hides the non-modal box without blocking other windows; it can be shown again later.
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The base showEvent runs first; the screen's available area is then passed to CentreOn.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        CentreOn(this, screen->availableGeometry());
    }
}

}  // namespace qv8t::meterview
