/*
 * Paints boxes and single characters, given in dialog units, over the controls beneath it. Mouse
 * clicks pass through the surface, and it takes no focus. A factory installed on the first
 * construction hides it from screen readers. AddBox, AddCharacter and Clear change the lists and
 * ask for a repaint; paintEvent draws every box, then every character on top.
 */
#include "gui/surface_overlay.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace gui {
namespace {

/// The surface is seen only through what it draws around other controls: a
/// screen reader is not offered it.
class UnseenByReaders : public QAccessibleWidget {
public:
    explicit UnseenByReaders(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// Gives null for any object that is not a surface, so other widgets keep their usual accessible
// interface.
QAccessibleInterface* SurfaceAccessible(const QString&, QObject* object) {
    auto* surface = dynamic_cast<SurfaceOverlay*>(object);
    return surface != nullptr ? new UnseenByReaders(surface) : nullptr;
}

}  // namespace

SurfaceOverlay::SurfaceOverlay(const DialogUnits& units, QWidget* parent) : QWidget(parent), units_(units) {
    setObjectName(QStringLiteral("Surface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The comma expression runs installFactory once, on the first surface built, however many
    // surfaces follow.
    static const bool kFactoryInstalled = (QAccessible::installFactory(SurfaceAccessible), true);
    (void)kFactoryInstalled;
}

QColor SurfaceOverlay::ColourOf(int32_t colour) {
    const auto bgr = static_cast<uint32_t>(colour);
    // The low byte is red, the next green and the third blue: 0x0000FF gives red 255, and 0xFF0000
    // gives blue 255.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

void SurfaceOverlay::AddBox(const window::DrawnBox& box) {
    boxes_.push_back(box);
    // Only the box's pixels plus two on each side are repainted, so a border pen reaching past the
    // area's edge is repainted too.
    update(units_.ToPixels(box.area).adjusted(-2, -2, 2, 2));
}

void SurfaceOverlay::AddCharacter(const window::DrawnCharacter& character) {
    characters_.push_back(character);
    update();
}

void SurfaceOverlay::Clear() {
    // Clearing an empty surface skips the repaint.
    if (boxes_.empty() && characters_.empty()) return;
    boxes_.clear();
    characters_.clear();
    update();
}

void SurfaceOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const auto& box : boxes_) PaintBox(painter, box);
    for (const auto& character : characters_) PaintCharacter(painter, character);
}

void SurfaceOverlay::PaintBox(QPainter& painter, const window::DrawnBox& box) const {
    const QRect area = units_.ToPixels(box.area);
    if (box.fill != window::kNoColour) painter.fillRect(area, ColourOf(box.fill));
    if (box.border != window::kNoColour) {
        QPen pen(ColourOf(box.border));
        // A thickness of zero or less still draws a one-pixel border.
        pen.setWidth(std::max(box.thickness, 1));
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so a one-pixel border lies inside the area that fillRect covers.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void SurfaceOverlay::PaintCharacter(QPainter& painter, const window::DrawnCharacter& character) const {
    // With no colour the character keeps whatever pen the painter already holds, such as the last
    // box's border.
    if (character.colour != window::kNoColour) painter.setPen(ColourOf(character.colour));
    const QPoint at(units_.X(character.x), units_.Y(character.y));
    // Each character gets a cell 8 by 10 dialog units from its top-left corner.
    painter.drawText(QRect(at, QSize(units_.X(8), units_.Y(10))), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(character.character));
}

}  // namespace gui
