/*
 * Builds the two 16x16 table pictures on transparent images. Each function draws its picture on
 * the first call, keeps it in a function-local static and returns that same picture on later
 * calls.
 */
#include "tablepictures.h"

#include <QPainter>

namespace qv8t::meterview {

QImage FlagIcon() {
    static const QImage flag = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(QPen(QColor(64, 64, 64), 2));
        // The pole is two pixels wide; the red flag hangs from it to the right.
        p.drawLine(3, 1, 3, 15);
        p.fillRect(QRect(4, 2, 10, 7), QColor(220, 0, 0));
        return image;
    }();
    return flag;
}

QImage imgSandClock() {
    static const QImage clock = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 60, 20), 1.5));
        p.drawLine(3, 1, 13, 1);
        p.drawLine(3, 15, 13, 15);
        // The glass outline pinches to a waist at y=8, forming the upper and lower bulbs.
        const QPointF glass[] = {{4, 2}, {12, 2}, {8.5, 8}, {12, 14}, {4, 14}, {7.5, 8}};
        p.setBrush(QColor(255, 240, 200));
        p.drawPolygon(glass, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 160, 40));
        // The sand is a small heap in the lower bulb.
        const QPointF sand[] = {{5.5, 13.5}, {10.5, 13.5}, {8, 10}};
        p.drawPolygon(sand, 3);
        return image;
    }();
    return clock;
}

}  // namespace qv8t::meterview
