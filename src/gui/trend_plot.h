// A small plot of values over the last ten minutes: one coloured line per
// row, bits as steps, the time axis in seconds before now. Painted with
// QPainter from the points it is handed; no charting library is loaded for
// four lines.
//
// GUI thread only.
#pragma once

#include <QWidget>
#include <vector>

#include "window/host.h"

namespace gui {

class TrendPlot : public QWidget {
public:
    explicit TrendPlot(QWidget* parent);
    void SetLines(std::vector<window::TrendLine> lines);
    const std::vector<window::TrendLine>& Lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<window::TrendLine> lines_;
};

}  // namespace gui
