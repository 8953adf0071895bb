/*
 * Paints the program's pictures at run time: a 16×16 tray icon whose colour follows a
 * LinkIndicator and carries a white bold "Ж", and the 150×80 about-box picture with a moisture
 * trace over a grid. Both put their text through DrawLabel, so they share its font and white pen.
 */
#include "trayicons.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qv8t::pollsrv {

namespace {

// Idle, and any value outside the enum, fall out of the switch to black.
QColor IndicatorColour(LinkIndicator indicator) {
    switch (indicator) {
    case LinkIndicator::Intact: return QColor(0, 160, 0);
    case LinkIndicator::Alert: return QColor(220, 0, 0);
    case LinkIndicator::Blue: return QColor(0, 0, 230);
    case LinkIndicator::Idle: break;
    }
    return QColor(0, 0, 0);
}

// White bold text in the middle of `box`, in the font the pictures share.
void DrawLabel(QPainter& p, const QRect& box, int pixelSize, const QString& text) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

QPixmap LinkIndicatorPixmap(LinkIndicator indicator) {
    QPixmap pixmap(16, 16);
    // Transparent first, so the corners outside the rounded square stay see-through in the tray.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(IndicatorColour(indicator));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    // The unit's letter, so the icon reads as "ours" among other tray icons.
    DrawLabel(p, QRect(0, 0, 16, 16), 12, QStringLiteral("Ж"));
    return pixmap;
}

QIcon LinkIndicatorIcon(LinkIndicator indicator) { return QIcon(LinkIndicatorPixmap(indicator)); }

QPixmap AboutPicture() {
    QPixmap pixmap(150, 80);
    // No fill is needed: the gradient below covers the whole pixmap.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 80);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(150, 200, 240));
    p.fillRect(pixmap.rect(), sky);

    // A moisture trace over a grid, like the displays the server feeds.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // The grid fills the band from y 34 down, under the label's box, which ends at y 32.
    for (int x = 10; x < 150; x += 20) p.drawLine(x, 34, x, 76);
    for (int y = 36; y < 80; y += 10) p.drawLine(4, y, 146, y);
    QPainterPath trace;
    trace.moveTo(4, 66);
    const int ys[] = {60, 63, 52, 55, 44, 49, 41, 46, 39, 43, 40, 45, 38, 42};
    // Fourteen points at x 14, 24, ... 144 follow the start at (4,66), so the trace spans the
    // grid's width.
    for (int i = 0; i < 14; ++i) trace.lineTo(14 + i * 10, ys[i]);
    p.setPen(QPen(QColor(255, 230, 80), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);

    DrawLabel(p, QRect(0, 2, 150, 30), 24, QStringLiteral("QV8T"));
    return pixmap;
}

}  // namespace qv8t::pollsrv
