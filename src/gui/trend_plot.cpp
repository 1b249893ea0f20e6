/*
 * Draws each trend line's points, given as seconds before now (zero or negative) and a value, into
 * the area left between a text row at the top and one at the bottom. The value range spans every
 * point of every line, and the time span runs from the oldest first point, between 10 and 600
 * seconds. Lines are drawn from last to first, so the first lies on top, and each line's name goes
 * into a legend that builds leftward from the right edge.
 */
#include "gui/trend_plot.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>

namespace gui {
namespace {

constexpr double kSpanSeconds = 600;
constexpr double kLeastSpanSeconds = 10;
constexpr int kMargin = 4;
constexpr std::array<QRgb, 6> kColours{0x1f77b4, 0xd62728, 0x2ca02c, 0x9467bd, 0xff7f0e, 0x17becf};

}  // namespace

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TrendPlot::SetLines(std::vector<window::TrendLine> lines) {
    if (lines == lines_) return;
    lines_ = std::move(lines);
    update();
}

void TrendPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().mid().color());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int textHeight = fontMetrics().height();
    const QRect area = rect().adjusted(kMargin, kMargin + textHeight, -kMargin, -kMargin - textHeight);
    // An empty line list, or an area under two pixels either way, shows only the prompt text.
    if (lines_.empty() || area.width() < 2 || area.height() < 2) {
        painter.setPen(palette().text().color());
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("Select rows of numbers to draw their last ten minutes"));
        return;
    }
    double low = lines_.front().points.front().second;
    double high = low;
    for (const auto& line : lines_)
        for (const auto& [time, value] : line.points) low = std::min(low, value), high = std::max(high, value);
    // Flat values are widened by one on each side, so the scale never divides by zero: values all
    // at 5 plot from 4 to 6, along the middle.
    if (high - low < 1e-9) low -= 1, high += 1;
    // At most ten minutes; less while the values do not reach back that far.
    double span = kLeastSpanSeconds;
    for (const auto& line : lines_)
        if (!line.points.empty()) span = std::max(span, -line.points.front().first);
    span = std::min(span, kSpanSeconds);
    const auto x = [&](double seconds) {
        // Maps -span..0 onto the area's width: with span 100 and width 200, time -25 lands 150
        // pixels from the left.
        return area.left() + (std::clamp(seconds, -span, 0.0) + span) / span * area.width();
    };
    // The lowest value sits on the area's bottom and the highest on its top.
    const auto y = [&](double value) { return area.bottom() - (value - low) / (high - low) * area.height(); };
    painter.setPen(palette().text().color());
    painter.drawText(kMargin, kMargin + fontMetrics().ascent(), QString::number(high, 'g', 6));
    painter.drawText(kMargin, height() - kMargin - fontMetrics().descent(),
                     QString::number(low, 'g', 6) + QStringLiteral("   (last %1 s)").arg(std::lround(span)));
    // Names are placed right to left, each one its width plus two margins left of the last, so the
    // legend reads in line order.
    int legend = width() - kMargin;
    QPolygonF polyline;  // reused for every line
    for (std::size_t n = lines_.size(); n-- > 0;) {
        const auto& line = lines_[n];
        // The six colours repeat from the seventh line on.
        const QColor colour(kColours[n % kColours.size()]);
        // One point per pixel column is all the plot can show (steps keep both
        // corners); a full trend holds many more, so the rest are left out.
        polyline.clear();
        for (const auto& [time, value] : line.points) {
            // Points older than the span are skipped; this happens only when the span is capped at
            // ten minutes.
            if (time < -span) continue;
            const QPointF at(std::round(x(time)), std::round(y(value)));
            if (polyline.isEmpty()) {
                polyline << at;
                continue;
            }
            const QPointF last = polyline.back();
            // A step line gains a corner at the new column, level with the old value, and then the
            // new value; equal values add nothing.
            if (line.steps && at.y() != last.y()) polyline << QPointF(at.x(), last.y()) << at;
            if (!line.steps && at != last) {
                // When the last two points already share this column, the last is replaced, so a
                // column keeps at most its first and latest values. Example: columns 10, 11, 11,
                // 11 with values 5, 6, 7, 8 keep (10,5), (11,6), (11,8).
                if (at.x() == last.x() && polyline.size() > 1 && polyline[polyline.size() - 2].x() == at.x())
                    polyline.back() = at;  // same column: keep its latest value
                else
                    polyline << at;
            }
        }
        if (!polyline.isEmpty()) polyline << QPointF(area.right(), polyline.back().y());  // the value holds until now
        painter.setPen(QPen(colour, 1));
        painter.drawPolyline(polyline);
        const QString name = QString::fromStdString(line.name);
        legend -= fontMetrics().horizontalAdvance(name) + 2 * kMargin;
        painter.drawText(legend, kMargin + fontMetrics().ascent(), name);
    }
}

}  // namespace gui
