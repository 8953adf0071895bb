/*
 * Draws what the trend model holds onto a QCustomPlot. The constructor builds a title row, a
 * legend column beside the plot and one TrendGraph per series, then connects the model's
 * SeriesReset, PointAdded and LookChanged signals to ReloadSeries, AddPoint and SyncLook, each
 * followed by a queued replot. A mouse press stores its position, and the release compares against
 * it: a release within kClickSlack pixels becomes ClickAt, a leftward left-button drag becomes
 * UnZoom. Moves with the left button up feed MouseMoveAt for the value balloon. PrintTo renders
 * the same plot in vector mode onto a printer page.
 */
#include "trendchartview.h"

#include <QPrintDialog>
#include <QPrinter>

#include "tbaloonlabel.h"
#include "trendchart.h"

namespace qv8t::meterview {

namespace {
constexpr double kDaySeconds = 86400;
// Measured as Manhattan distance: a press at (10,10) and release at (12,11) give 3, a click; a
// release at (12,12) gives 4 and is treated as a drag.
constexpr int kClickSlack = 3;  // pixels the pointer may move and still click
}  // namespace

void TrendGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    const int width = mPen.width();
    // The base drawing is kept for vector output (printing), pens of width 1 or less, fewer than
    // two points, or no line style.
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || width <= 1 || lines.size() < 2 || mLineStyle == lsNone) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    QPen thin = mPen;
    thin.setWidth(1);
    painter->setPen(thin);
    painter->setBrush(Qt::NoBrush);
    // The passes are drawn without antialiasing so neighbouring one-pixel lines join into a solid
    // band.
    painter->setAntialiasing(false);
    // The offsets span exactly `width` pixels around the line: width 4 gives first -1 and last 2
    // (offsets -1, 0, 1, 2); width 3 gives -1 to 1; width 2 gives 0 to 1.
    const int first = -(width - 1) / 2;
    const int last = width / 2;
    for (int d = first; d <= last; ++d) {
        // Each shift is undone right after its pass so the next pass starts from the unshifted
        // painter; d = 0 gets no horizontal pass, which would redraw the same line.
        painter->translate(0, d);
        drawPolyline(painter, lines);
        painter->translate(0, -d);
        if (d != 0) {
            painter->translate(d, 0);
            drawPolyline(painter, lines);
            painter->translate(-d, 0);
        }
    }
}

namespace {

// A legend line with a dividing line under it.
class DividedLegendItem : public QCPPlottableLegendItem {
public:
    using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
    void draw(QCPPainter* painter) override {
        QCPPlottableLegendItem::draw(painter);
        // Pen width 0 is a cosmetic one-pixel line; it is drawn half a pixel below the item's
        // rectangle.
        painter->setPen(QPen(QColor(200, 200, 200), 0));
        const QRect r = mRect;
        painter->drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right(), r.bottom() + 0.5));
    }
};

}  // namespace

TrendChartView::TrendChartView(TrendChart& chart, QWidget* parent) : QCustomPlot(parent), chart_(chart) {
    setBackground(Qt::white);
    setNoAntialiasingOnDrag(true);
    // Zoom by dragging a rectangle; no panning.
    setSelectionRectMode(QCP::srmZoom);
    // With no interactions there is no wheel zoom or panning; zooming comes only from the
    // selection rectangle.
    setInteractions(QCP::Interactions());

    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    title_ = new QCPTextElement(this, QString(), titleFont);
    title_->setTextColor(Qt::black);
    // Inserting row 0 moves the axis rect to row 1, so the title sits above it and the legend goes
    // at (1, 1) beside it.
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title_);

    // Legend to the right of the plot, one line per series with dividing lines.
    legend->setVisible(true);
    legend->setIconSize(18, 8);
    // Thirty lines that fit beside the plot in the smallest window.
    QFont legendFont = font();
    legendFont.setPointSize(8);
    legend->setFont(legendFont);
    legend->setRowSpacing(0);
    legend->setBorderPen(QPen(Qt::gray));
    // The legend is taken out of the axis rect's inset layout before it is added to the main
    // layout.
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(1, 1, legend);
    // A near-zero stretch keeps the legend column at its minimum width and gives the rest to the
    // plot.
    plotLayout()->setColumnStretchFactor(1, 0.001);
    legend->setMargins(QMargins(5, 3, 5, 3));
    plotLayout()->setMargins(QMargins(0, 0, 8, 0));
    // Room for the last time label at the right end of the axis.
    axisRect()->setMinimumMargins(QMargins(0, 0, 30, 0));
    // Each graph gets its own DividedLegendItem below; automatic adding would give it a second,
    // plain legend line as well.
    setAutoAddPlottableToLegend(false);

    // Whole day on the time axis, whatever time the points have.
    auto timeTicker = QSharedPointer<QCPAxisTickerTime>::create();
    timeTicker->setTimeFormat(QStringLiteral("%h:%m:%s"));
    timeTicker->setTickCount(8);
    xAxis->setTicker(timeTicker);
    xAxis->setLabel(QStringLiteral("Время"));
    // The axis covers seconds 0 to 86399 of a day, labelled as h:m:s by the time ticker.
    xAxis->setRange(0, kDaySeconds - 1);

    for (int i = 0; i < kTrendSeries; ++i) {
        auto* g = new TrendGraph(xAxis, yAxis);
        legend->addItem(new DividedLegendItem(legend, g));
        g->setAdaptiveSampling(true);
        g->setLineStyle(QCPGraph::lsLine);
        graphs_[static_cast<std::size_t>(i)] = g;
    }
    lblHintSeriesValue = new TBaloonLabel(this);
    lblHintSeriesValue->hide();

    connect(&chart_, &TrendChart::SeriesReset, this, [this](int i) {
        ReloadSeries(i);
        replot(rpQueuedReplot);
    });
    connect(&chart_, &TrendChart::PointAdded, this, [this](int i, int index) {
        AddPoint(i, index);
        replot(rpQueuedReplot);
    });
    connect(&chart_, &TrendChart::LookChanged, this, [this] {
        SyncLook();
        replot(rpQueuedReplot);
    });
    // The initial load draws whatever the model already holds before any signal arrives.
    for (int i = 0; i < kTrendSeries; ++i) ReloadSeries(i);
    SyncLook();
}

void TrendChartView::ReloadSeries(int i) {
    const std::vector<TrendPoint>& points = chart_.Series(i).points;
    QVector<QCPGraphData> data;
    data.reserve(static_cast<qsizetype>(points.size()));
    for (const TrendPoint& p : points) data.append(QCPGraphData(p.x, p.y));
    // Passing true tells the container the data is already sorted by key, so the model's points
    // must be in ascending time order.
    graphs_[static_cast<std::size_t>(i)]->data()->set(data, true);
}

void TrendChartView::AddPoint(int i, int index) {
    const std::vector<TrendPoint>& points = chart_.Series(i).points;
    const TrendPoint& p = points[static_cast<std::size_t>(index)];
    // The container keeps its points sorted by time, as the logic does.
    graphs_[static_cast<std::size_t>(i)]->data()->add(QCPGraphData(p.x, p.y));
}

void TrendChartView::SyncLook() {
    title_->setText(chart_.Title());
    for (int i = 0; i < kTrendSeries; ++i) {
        const TrendSeriesState& s = chart_.Series(i);
        QCPGraph* g = graphs_[static_cast<std::size_t>(i)];
        g->setName(s.title);
        g->setPen(QPen(s.color, s.width));
        g->setVisible(s.visible);
        // Markers are 5-pixel squares in the series colour; an empty scatter style draws none.
        g->setScatterStyle(s.markers ? QCPScatterStyle(QCPScatterStyle::ssSquare, s.color, s.color, 5) : QCPScatterStyle());
    }
    const ValueAxis& a = chart_.Axis();
    // Only a new axis set-up resets the value range; titles and clicks keep the user's zoom.
    if (shownAxis_ != a) {
        shownAxis_ = a;
        yAxis->setRange(a.minimum, a.maximum);
    }
    yAxis->setLabel(a.title);
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(a.step);
    // With ssMultiples the ticker may use integer multiples of the step when the plain step would
    // crowd the axis.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    yAxis->setTicker(ticker);
    yAxis->setNumberFormat(QStringLiteral("f"));
    yAxis->setNumberPrecision(a.decimals);
    QLocale numbers;
    // A default locale formats the tick labels; OmitGroupSeparator drops thousands separators when
    // the axis asks for none.
    if (!a.groupThousands) numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(numbers);
    // Without a hint series, a balloon or pointing cursor left from earlier is cleared.
    if (chart_.HintSeries() < 0) {
        HideHint();
        unsetCursor();
    }
}

void TrendChartView::UnZoom() {
    xAxis->setRange(0, kDaySeconds - 1);
    yAxis->setRange(chart_.Axis().minimum, chart_.Axis().maximum);
    replot(rpQueuedReplot);
}

void TrendChartView::HideHint() { lblHintSeriesValue->hide(); }

void TrendChartView::MouseMoveAt(const QPoint& pos) {
    const int hint = chart_.HintSeries();
    if (hint < 0) {
        HideHint();
        return;
    }
    QCPGraph* g = graphs_[static_cast<std::size_t>(hint)];
    QVariant details;
    // A hidden graph counts as missed; selectTest returns the pixel distance and fills `details`
    // with the nearest data point.
    const double distance = g->visible() ? g->selectTest(pos, false, &details) : -1;
    if (distance < 0 || distance > selectionTolerance()) {
        HideHint();
        unsetCursor();
        return;
    }
    const QCPDataSelection selection = details.value<QCPDataSelection>();
    if (selection.isEmpty()) {
        HideHint();
        unsetCursor();
        return;
    }
    // The selection's first index names the nearest point, whose value becomes the balloon text.
    const double value = g->data()->at(selection.dataRange().begin())->value;
    lblHintSeriesValue->setText(chart_.HintCaption());
    lblHintSeriesValue->SetBaloonText(chart_.HintText(value));
    lblHintSeriesValue->resize(lblHintSeriesValue->FittingWidth(), 50);
    // The balloon's tail tip, its lower right corner, at the pointer.
    lblHintSeriesValue->move(pos - QPoint(lblHintSeriesValue->width() - 1, lblHintSeriesValue->height() - 1));
    lblHintSeriesValue->show();
    lblHintSeriesValue->raise();
    setCursor(Qt::PointingHandCursor);
}

void TrendChartView::ClickAt(const QPoint& pos) {
    // The legend is tested first; a click anywhere in its outer rectangle toggles markers through
    // the model.
    if (legend->visible() && legend->outerRect().contains(pos)) {
        chart_.ClickLegend();
        return;
    }
    QCPAbstractPlottable* hit = plottableAt(pos, false);
    for (int i = 0; i < kTrendSeries; ++i) {
        if (hit != nullptr && hit == graphs_[static_cast<std::size_t>(i)]) {
            chart_.ClickSeries(i);
            // The balloon is refreshed at once because the click may have changed the model's hint
            // series.
            MouseMoveAt(pos);
            return;
        }
    }
}

void TrendChartView::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->pos();
    QCustomPlot::mousePressEvent(event);
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    // While the left button is held a zoom rectangle is being dragged, so the balloon is not
    // updated.
    if (!(event->buttons() & Qt::LeftButton)) MouseMoveAt(event->pos());
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    // The click test runs before the base handler, which finishes the rectangle zoom; after a
    // leftward drag UnZoom sets the full ranges whatever that zoom did.
    const bool click = left && (event->pos() - pressPos_).manhattanLength() <= kClickSlack;
    QCustomPlot::mouseReleaseEvent(event);
    if (click) {
        ClickAt(event->pos());
    } else if (left && event->pos().x() < pressPos_.x()) {
        UnZoom();
    }
}

void TrendChartView::PrintTo(QPrinter& printer) {
    printer.setFullPage(true);
    // The chart's fonts are sized for the screen; at the screen's resolution the page keeps their
    // proportions (the output stays vector graphics).
    printer.setResolution(logicalDpiX());
    QCPPainter painter;
    // If the printer cannot be opened, nothing is printed.
    if (!painter.begin(&printer)) return;
    // Vectorized mode makes TrendGraph draw with the real wide pen.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    const QRectF page = printer.paperRect(QPrinter::DevicePixel);
    // A 1100x850 page gives a target at (11, 85) sized 1078x756.5.
    const QRectF target(page.width() * 0.01, page.height() * 0.10, page.width() * 0.98, page.height() * 0.89);
    // Drawn at the window's size and stretched to the page (not proportionally), so lines and
    // texts keep their weight on paper.
    const int w = width() > 100 ? width() : 1000;
    const int h = height() > 100 ? height() : 700;
    painter.translate(target.topLeft());
    painter.scale(target.width() / w, target.height() / h);
    // The balloon's visibility is read before rendering and put back afterwards.
    const bool hintShown = lblHintSeriesValue->isVisible();
    toPainter(&painter, w, h);
    painter.end();
    lblHintSeriesValue->setVisible(hintShown);
}

void TrendChartView::PrintWithDialog() {
    QPrinter printer;
    // Landscape is only the dialog's starting orientation; printing happens only when the dialog
    // is accepted.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

}  // namespace qv8t::meterview
