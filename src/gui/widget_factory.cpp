/*
 * Turns each declared control into its Qt widget; a Tab gives none. A list becomes a tree view
 * with a ListHeader, a QueueModel and a ColumnDelegate, and its column widths come from the
 * declared widths, the captions and the widest text. ListHeader keeps its size hint until the
 * sections, font or style change, and it lays itself out again only when the column count changes.
 * Spin boxes show and read values through their picture.
 */
#include "gui/widget_factory.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>

#include "gui/queue_model.h"
#include "gui/resources.h"
#include "gui/trend_plot.h"
#include "window/shown_names.h"

namespace gui {
namespace {

using window::ControlKind;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QWidget* MakeButton(const window::Control& control, QWidget* client, const DialogUnits& units) {
    auto* button = new QPushButton(Q(control.text), client);
    if (!control.icon.empty()) {
        button->setIcon(IconFor(control.icon));
        // The icon side is the button's smaller pixel side less six, never under eight: a 120 by
        // 28 pixel button gets a 22-pixel icon.
        const int side = std::min(units.X(control.width), units.Y(control.height)) - 6;
        button->setIconSize(QSize(std::max(side, 8), std::max(side, 8)));
    }
    // Keeps the button from becoming a default button that Return presses.
    button->setAutoDefault(false);
    return button;
}

QWidget* MakeSpinBox(const window::Control& control, QWidget* client) {
    auto* spin = new PictureSpinBox(control.picture, client);
    spin->setRange(static_cast<int>(control.range.low), static_cast<int>(control.range.high));
    // A step of zero or less becomes one.
    spin->setSingleStep(static_cast<int>(std::max<int64_t>(control.range.step, 1)));
    spin->setKeyboardTracking(false);  // the value counts when the entry is completed
    return spin;
}

QWidget* MakeEntry(const window::Control& control, QWidget* client) {
    auto* entry = new QLineEdit(client);
    const window::Picture picture = window::Picture::Of(control.picture);
    // Only a text picture with a width limits the entry's length; numeric pictures and zero widths
    // leave it unlimited.
    if (!picture.IsNumeric() && picture.Width() > 0) entry->setMaxLength(picture.Width());
    return entry;
}

// Never narrower than the layout's proportions, and wide enough for the
// header and the widest cell in the list's own font.
int ColumnWidth(const QTreeView& view, const window::ListColumn& column, int at, const DialogUnits& units) {
    int width = std::max(units.X(column.width), view.header()->sectionSizeHint(at));
    if (!column.widest.empty()) {
        // The focus frame's horizontal margin plus one, on each side of the cell.
        const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
        const int indent = column.indent * std::max(units.X(1), 1) + 3;  // as ColumnDelegate draws it
        width = std::max(width, view.fontMetrics().horizontalAdvance(Q(column.widest)) + margins + indent);
    }
    return width;
}

QWidget* MakeList(const window::Control& control, QWidget* client, const DialogUnits& units) {
    auto* view = new QTreeView(client);
    view->setHeader(new ListHeader(view));
    // The model belongs to the view and is deleted with it.
    auto* model = new QueueModel(control.columns, view, control.editColumn);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // At least one pixel per indent, even when a dialog unit rounds to zero pixels.
    view->setItemDelegate(new ColumnDelegate(*model, std::max(units.X(1), 1), view));
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    // Set before the widths below, which measure the widest texts in the view's font.
    if (!control.font.empty()) view->setFont(FontFor(control.font, control.fontSize));
    for (int c = 0; c < model->columnCount(); ++c) {
        view->header()->setSectionResizeMode(c, QHeaderView::Interactive);
        view->setColumnWidth(c, ColumnWidth(*view, control.columns[static_cast<std::size_t>(c)], c, units));
    }
    if (control.editColumn >= 0) {
        // Editing is enabled only for lists that declare an edit column; the others stay read-only
        // with the view's default selection.
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    return view;
}

}  // namespace

ListHeader::ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A new section count makes the next sizeHint measure the captions again.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { hint_ = QSize(); });
}

// Pays: Fusion measured every caption on every row layout, 2.7% of the busy window's samples (perf of
// `program_window --mode busy`; docs/benchmarks.md, "The lists at their own pace").
QSize ListHeader::sizeHint() const {
    if (!hint_.isValid()) hint_ = QHeaderView::sizeHint();
    return hint_;
}

void ListHeader::doItemsLayout() {
    // When the header already has as many sections as the model has columns, only rows changed and
    // the header's layout is kept.
    if (model() != nullptr && count() == model()->columnCount(rootIndex())) return;  // only rows changed
    QHeaderView::doItemsLayout();
}

void ListHeader::changeEvent(QEvent* event) {
    // A new font or style changes the captions' size, so the kept hint is dropped.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) hint_ = QSize();
    QHeaderView::changeEvent(event);
}

SheetWidget::SheetWidget(QWidget* parent) : QTabWidget(parent), bar_(new MultiRowTabBar(this)) { setTabBar(bar_); }

void SheetWidget::resizeEvent(QResizeEvent* event) {
    // Set before the tab widget lays itself out, so the bar wraps to the new width.
    bar_->SetWrapWidth(width() - 4);
    QTabWidget::resizeEvent(event);
}

PictureSpinBox::PictureSpinBox(const std::string& picture, QWidget* parent)
    : QSpinBox(parent), picture_(window::Picture::Of(picture)) {}

QString PictureSpinBox::textFromValue(int value) const { return Q(picture_.Format(int64_t{value})); }

int PictureSpinBox::valueFromText(const QString& text) const {
    // A parsed number outside the range is clamped to the nearest end.
    return static_cast<int>(std::clamp<int64_t>(picture_.ParseNumber(text.toStdString()), minimum(), maximum()));
}

QWidget* CreateWidget(const window::Control& control, QWidget* client, const DialogUnits& units) {
    switch (control.kind) {
        case ControlKind::Sheet:
            return new SheetWidget(client);
        case ControlKind::Tab:
            // Tabs get no widget of their own here.
            return nullptr;
        case ControlKind::Group:
            return new QGroupBox(Q(control.text), client);
        case ControlKind::Prompt:
            return new QLabel(Q(control.text), client);
        case ControlKind::Button:
            return MakeButton(control, client, units);
        case ControlKind::CheckBox:
            return new QCheckBox(Q(control.text), client);
        case ControlKind::SpinBox:
            return MakeSpinBox(control, client);
        case ControlKind::Entry:
        case ControlKind::TextBox:
            return MakeEntry(control, client);
        case ControlKind::List:
            return MakeList(control, client, units);
        case ControlKind::Plot:
            return new TrendPlot(client);
    }
    // Reached only for a kind outside the enumerators listed above.
    return nullptr;
}

QString AccessibleNameOf(const window::WindowDeclaration& declaration, const window::Control& control) {
    return Q(window::ShownName(declaration, control));
}

const window::Control* PromptOf(const window::WindowDeclaration& declaration, const window::Control& control) {
    return declaration.PromptOf(control);
}

}  // namespace gui
