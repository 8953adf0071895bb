// The trends page's chart: draws what TrendChart holds (30 line series over the whole day, the
// value axis of the chosen quantity, legend, title), zooms to a dragged rectangle, forwards clicks
// on a series and on the legend, shows the value balloon over the selected series, and prints.
#pragma once

#include <qcustomplot.h>

#include <array>
#include <optional>

#include "trendchart.h"

class QPrinter;

namespace qv8t::meterview {

class TBaloonLabel;

// A series line. Wide lines on screen are drawn as one-pixel lines side by side: the painter's
// stroking of a wide line through a day of points costs a second per frame, the thin passes a few
// milliseconds. Printing draws the real wide pen.
class TrendGraph : public QCPGraph {
    Q_OBJECT
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

class TrendChartView : public QCustomPlot {
    Q_OBJECT
public:
    explicit TrendChartView(TrendChart& chart, QWidget* parent = nullptr);

    TBaloonLabel* HintLabel() const { return lblHintSeriesValue; }
    QCPGraph* Graph(int i) const { return graphs_[static_cast<std::size_t>(i)]; }

    // The pointer at `pos` (widget pixels): value balloon of the selected series, or none.
    void MouseMoveAt(const QPoint& pos);
    // A click at `pos`: a series selects it (or clears the selection), the legend toggles markers.
    void ClickAt(const QPoint& pos);
    // The chart on the printer's page, stretched into the page less 1 % left, right and bottom and
    // 10 % at the top.
    void PrintTo(QPrinter& printer);
    // "Печать...": the print dialog, then PrintTo when confirmed.
    void PrintWithDialog();
    // Back from a zoom to the whole day and the quantity's range; a rectangle dragged to the left
    // does this too.
    void UnZoom();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ReloadSeries(int i);
    void AddPoint(int i, int index);
    void SyncLook();
    void HideHint();

    TrendChart& chart_;
    std::array<QCPGraph*, 30> graphs_{};
    QCPTextElement* title_ = nullptr;
    TBaloonLabel* lblHintSeriesValue = nullptr;
    QPoint pressPos_;
    std::optional<ValueAxis> shownAxis_;  // the value axis as last set up
};

}  // namespace qv8t::meterview
