// The status line at the window's foot: one line that says how the
// connection stands and names the last exception reply, and beside it the
// traffic counts since the last Open. The text is cut at a word with an
// ellipsis to the room it has; its whole text stays the label's accessible
// name and tooltip, and the line itself is the "Status" status bar a screen
// reader reads.
//
// GUI thread only.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>

namespace gui {

/// `text` cut after its last whole word that fits in `width` pixels, with an
/// ellipsis; whole when it fits.
QString ElideAtWord(const QFontMetrics& metrics, const QString& text, int width);

class StatusLine : public QStatusBar {
public:
    /// Dialog units the line takes below the declared client area: a line of
    /// text (8) with one unit above and below.
    static constexpr int kHeightUnits = 10;

    explicit StatusLine(QWidget* window);

    void SetText(const QString& text);
    /// The counts beside the line ("Sent 12, answered 11, ...").
    void SetCounts(const QString& text);
    QLabel* Counts() const { return counts_; }
    /// The whole text, as last set.
    const QString& Text() const { return text_; }
    QLabel* Label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// The bar, and a rule along its top that parts it from the controls.
    void paintEvent(QPaintEvent* event) override;

private:
    void Elide();

    QLabel* label_;
    QLabel* counts_;
    QString text_;
};

}  // namespace gui
