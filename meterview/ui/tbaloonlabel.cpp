#include "tbaloonlabel.h"

#include <QPainter>
#include <QPolygon>

namespace qv8t::meterview {

TBaloonLabel::TBaloonLabel(QWidget* parent) : QLabel(parent) {
    setText(QStringLiteral("Заголовок"));
    resize(70, 50);
    // Only the balloon is painted; the pointer's moves go on to the chart below.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
}

void TBaloonLabel::SetBaloonText(const QString& text) {
    baloonText_ = text;
    update();
}

int TBaloonLabel::FittingWidth() const {
    const QFontMetrics m(font());
    return std::max({70, m.horizontalAdvance(text()) + 10, m.horizontalAdvance(baloonText_) + 10});
}

void TBaloonLabel::paintEvent(QPaintEvent*) {
    const int w = width() - 1;  // the last pixel column and row still belong to the label
    const int h = height() - 1;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::yellow);
    // Body: a rounded rectangle with 10 x 10 corners above the tail.
    p.drawRoundedRect(QRect(0, 0, w, h - 10), 5, 5);
    // Tail: yellow inside, black sides from the body down to the tip in the corner.
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(w - 8, h - 11), QPoint(w, h), QPoint(w - 20, h - 11)}));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(w - 8, h - 11, w, h);
    p.drawLine(w, h, w - 20, h - 11);
    // Where the tail joins the body the body's outline is covered.
    p.setPen(QPen(Qt::yellow, 1));
    p.drawLine(w - 9, h - 10, w - 19, h - 10);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QFontMetrics m(font());
    p.drawText(4, 5 + m.ascent(), text());
    p.drawText(4, 20 + m.ascent(), baloonText_);
}

}  // namespace qv8t::meterview
