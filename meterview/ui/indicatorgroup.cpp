/*
 * Draws one channel's indicator, a bar with colour bands inside a captioned group box. The private
 * BandBar keeps only a clamped position and paints itself; IndicatorGroup builds the bar and three
 * labels in one column. Show is the single way to update the indicator: it sets the bar, both
 * value texts and the text colour together. The getters read the same state back from the widgets.
 */
#include "indicatorgroup.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qv8t::meterview {

// The vertical bar: filled from the bottom; the part above 80 % of the range in the second band,
// above 85 % in the third, each band shading from its first colour to its second.
class BandBar : public QWidget {
public:
    // The minimum size keeps the bar visible when the layout is tight; IndicatorGroup later raises
    // the minimum width to 24.
    explicit BandBar(QWidget* parent) : QWidget(parent) { setMinimumSize(16, 40); }
    void SetPosition(int position) {
        // Out-of-range input is pinned, so -5 paints an empty bar and 130 paints a full one;
        // update() schedules a repaint instead of painting at once.
        position_ = std::clamp(position, 0, 100);
        update();
    }
    int Position() const { return position_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Shrinking by one pixel keeps the outline drawn at the end inside the widget.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        p.fillRect(frame, Qt::white);
        const int h = frame.height() - 1;
        // Maps a percentage to a y coordinate measured up from the bottom. Example: widget height
        // 101 gives frame bottom 99 and h 99, so yAt(0)=99, yAt(80)=99-7920/100=20 and yAt(100)=0.
        const auto yAt = [&](int percent) { return frame.bottom() - h * percent / 100; };
        struct Band {
            int from, to;
            QColor first, second;
        };
        // Windows colour values 0x00BBGGRR: 5483007 -> 0x53A9FF, 11064319 -> 0xA8D3FF, 13290239 -> 0xCACAFF.
        const Band bands[] = {{0, 80, QColor(0, 128, 0), QColor(128, 224, 128)},
                              {80, 85, QColor(0xFF, 0xA9, 0x53), QColor(0xFF, 0xD3, 0xA8)},
                              {85, 100, QColor(255, 0, 0), QColor(0xFF, 0xCA, 0xCA)}};
        // Bands are painted bottom-up, and the loop stops at the first band the position does not
        // reach. Example: position 83 fills 0..80 and 80..83, then breaks at the third band
        // because 83 <= 85.
        for (const Band& b : bands) {
            if (position_ <= b.from) break;
            const int top = yAt(std::min(position_, b.to));
            const int bottom = yAt(b.from);
            // The gradient runs horizontally, so each band shades from its first colour on the
            // left to its second on the right.
            QLinearGradient shade(frame.left(), 0, frame.right(), 0);
            shade.setColorAt(0, b.first);
            shade.setColorAt(1, b.second);
            // The fill is inset by one pixel on each side so it does not cover the grey outline.
            p.fillRect(QRect(QPoint(frame.left() + 1, top), QPoint(frame.right() - 1, bottom)), shade);
        }
        // The outline is drawn after the fills so it stays on top of them.
        p.setPen(QColor(128, 128, 128));
        p.drawRect(frame);
    }

private:
    int position_ = 0;
};

IndicatorGroup::IndicatorGroup(int number, QWidget* parent)
    : QGroupBox(QStringLiteral("Канал №") + QString::number(number), parent),
      bar_(new BandBar(this)),
      upper_(new QLabel(QStringLiteral("0%"), this)),
      caption_(new QLabel(QStringLiteral("Влажность"), this)),
      lower_(new QLabel(this)) {
    setObjectName(QStringLiteral("Indicator%1").arg(number));
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    // Setting the font on the group box makes the "Канал №N" title bold; the labels inherit that
    // font, so the loop below switches them back to plain.
    setFont(bold);
    for (QLabel* label : {upper_, caption_, lower_}) {
        label->setAlignment(Qt::AlignCenter);
        QFont plain = label->font();
        plain.setBold(false);
        label->setFont(plain);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(upper_);
    // Stretch 1 gives the bar all spare height, and the bar stays centred across the group's
    // width.
    layout->addWidget(bar_, 1, Qt::AlignHCenter);
    bar_->setMinimumWidth(24);
    layout->addWidget(caption_);
    layout->addWidget(lower_);
}

void IndicatorGroup::Show(int position, const QString& upper, const QString& lower, const QColor& textColor) {
    bar_->SetPosition(position);
    upper_->setText(upper);
    lower_->setText(lower);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColor);
    // The text colour is applied to the group, which covers its title, and then to each label as
    // well.
    setPalette(colours);
    for (QLabel* label : {upper_, caption_, lower_}) label->setPalette(colours);
}

int IndicatorGroup::Position() const { return bar_->Position(); }
QString IndicatorGroup::UpperText() const { return upper_->text(); }
QString IndicatorGroup::LowerText() const { return lower_->text(); }

}  // namespace qv8t::meterview
