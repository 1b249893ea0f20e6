/*
 * Keeps the whole status text in text_ and shows the label a copy cut at a word to fit beside the
 * counts. Elide recomputes that copy whenever the text, the counts or the bar's width change, so
 * SetText, SetCounts and resizeEvent all end in it. ElideAtWord tries each space from the last one
 * backward and returns the first prefix that fits with an ellipsis.
 */
#include "gui/status_line.h"

#include <QAccessible>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace gui {

QString ElideAtWord(const QFontMetrics& metrics, const QString& text, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString ellipsis(QChar(0x2026));
    // Searching backward from cut - 1 moves to the next earlier space; a space at index 0 is never
    // a cut, so the text is never cut down to nothing before the ellipsis. Example: "Sent 12,
    // answered 11" tries "Sent 12, answered", then "Sent 12," which loses its comma below.
    for (qsizetype cut = text.lastIndexOf(u' '); cut > 0; cut = text.lastIndexOf(u' ', cut - 1)) {
        QString shown = text.left(cut);
        while (shown.endsWith(u',') || shown.endsWith(u';') || shown.endsWith(u':')) shown.chop(1);
        if (metrics.horizontalAdvance(shown + ellipsis) <= width) return shown + ellipsis;
    }
    // No word fits, so only the ellipsis is shown.
    return ellipsis;
}

StatusLine::StatusLine(QWidget* window) : QStatusBar(window), label_(new QLabel(this)), counts_(new QLabel(this)) {
    setObjectName(QStringLiteral("StatusLine"));
    setAccessibleName(QStringLiteral("Status"));
    setSizeGripEnabled(false);
    label_->setObjectName(QStringLiteral("StatusText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setMinimumWidth(0);
    addWidget(label_, 1);
    counts_->setObjectName(QStringLiteral("Counts"));
    counts_->setTextFormat(Qt::PlainText);
    counts_->setToolTip(QStringLiteral("Counted since the last Open"));
    addPermanentWidget(counts_);
}

void StatusLine::SetCounts(const QString& text) {
    // An unchanged text returns early, so the line is not elided again for nothing.
    if (text == counts_->text()) return;
    counts_->setText(text);
    counts_->setAccessibleName("Since the last Open: " + text);
    Elide();  // the counts' width changed, and with it the line's room
}

void StatusLine::SetText(const QString& text) {
    // Returning on an unchanged text also keeps screen readers from hearing the same status again.
    if (text == text_) return;
    text_ = text;
    label_->setAccessibleName(text);
    label_->setToolTip(text);
    setAccessibleDescription(text);
    Elide();
    // Screen readers that follow the status bar hear the change.
    QAccessibleEvent changed(label_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    Elide();
}

void StatusLine::paintEvent(QPaintEvent* event) {
    QStatusBar::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
}

void StatusLine::Elide() {
    constexpr int kMargins = 12;  // the bar's layout margins around the label
    const int counts = counts_->text().isEmpty() ? 0 : counts_->sizeHint().width() + kMargins;
    // Clamped at zero, so a bar too narrow for the counts shows only the ellipsis rather than
    // measuring against a negative width.
    const int room = std::max(0, contentsRect().width() - kMargins - counts);
    label_->setText(ElideAtWord(label_->fontMetrics(), text_, room));
}

}  // namespace gui
