// Lists whose cells the user edits, entries whose Enter presses a button,
// and the plot with its saving.
//
// GUI thread only.
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <utility>

#include "gui/qt_window_host.h"
#include "gui/queue_model.h"
#include "gui/trend_plot.h"
#include "window/events.h"

namespace gui {
namespace {

/// Space toggles the current row and Delete presses the list's delete button;
/// every other key goes on to the view (F2, Enter and typing edit the cell).
class ListKeys : public QObject {
public:
    ListKeys(QTreeView& view, std::function<void(int)> toggle, std::function<void()> remove)
        : QObject(&view), view_(view), toggle_(std::move(toggle)), remove_(std::move(remove)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only an unmodified Space acts, and only when the view has a current row; Shift+Space and
        // similar keys reach the view as usual.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && view_.currentIndex().isValid()) {
            toggle_(view_.currentIndex().row());
            return true;
        }
        // With no remover set, Delete is not consumed and goes on to the view.
        if (key->key() == Qt::Key_Delete && remove_) {
            remove_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView& view_;
    std::function<void(int)> toggle_;
    std::function<void()> remove_;
};

}  // namespace

// The casts assume this control's widget is a QTreeView whose model is a QueueModel.
void QtWindowHost::ConnectEditable(const window::Control& control, QWidget* widget) {
    auto* view = static_cast<QTreeView*>(widget);
    auto* model = static_cast<QueueModel*>(view->model());
    const std::string name = control.name;
    // A finished cell edit is stored in cellEdit_ before kAccepted is queued under the list's
    // name, so the handler of that event can pick it up with TakeCellEdit.
    model->OnEdited([this, name](int row, const QString& text) {
        cellEdit_ = window::CellEdit{static_cast<std::size_t>(row), text.toStdString(), false};
        Enqueue(window::kAccepted, name);
    });
    const std::string remover = control.deletePresses;
    auto* keys = new ListKeys(
        *view,
        [this, name](int row) {
            // A Space toggle is reported as the same kind of cell edit, with empty text and the
            // flag set to true; a typed edit sets it to false.
            cellEdit_ = window::CellEdit{static_cast<std::size_t>(row), {}, true};
            Enqueue(window::kAccepted, name);
        },
        remover.empty() ? std::function<void()>{} : [this, remover] { Enqueue(window::kAccepted, remover); });
    view->installEventFilter(keys);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [this, name] { Enqueue(window::kNewSelection, name); });
    // The current cell stays in the edited column, so F2 or typing edits the row's value.
    const int column = control.editColumn;
    // setCurrentIndex fires currentChanged again, but the column then matches, so the handler
    // stops there. With editColumn 2, clicking row 3, column 0 moves the current cell to (3, 2);
    // NoUpdate leaves the selection as it was.
    QObject::connect(
        view->selectionModel(), &QItemSelectionModel::currentChanged, view, [view, column](const QModelIndex& current) {
            if (current.isValid() && current.column() != column)
                view->selectionModel()->setCurrentIndex(current.siblingAtColumn(column), QItemSelectionModel::NoUpdate);
        });
}

void QtWindowHost::ConnectEnterPresses(const window::Control& control, QWidget* widget) {
    auto* line = qobject_cast<QLineEdit*>(widget);
    // Widgets that are not line edits get no Enter handling.
    if (line == nullptr) return;
    const std::string button = control.enterPresses;
    QObject::connect(line, &QLineEdit::returnPressed, line, [this, button] { Enqueue(window::kAccepted, button); });
}

std::vector<std::size_t> QtWindowHost::SelectedRows(const window::Control& list) const {
    std::vector<std::size_t> rows;
    auto* view = qobject_cast<QTreeView*>(Widget(list.name));
    if (view == nullptr || view->selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    // selectedRows follows the order in which rows were selected, so the result is sorted
    // ascending. It is empty when the widget is not a tree view.
    std::ranges::sort(rows);
    return rows;
}

std::optional<window::CellEdit> QtWindowHost::TakeCellEdit(const window::Control&) {
    // Only one edit waits at a time, and a newer edit replaces an older one that was not taken. A
    // second call returns nullopt until the next edit arrives.
    return std::exchange(cellEdit_, std::nullopt);
}

void QtWindowHost::ShowTrend(const window::Control& plot, const std::vector<window::TrendLine>& lines) {
    // Nothing happens when the named widget is not a TrendPlot.
    if (auto* widget = dynamic_cast<TrendPlot*>(Widget(plot.name))) widget->SetLines(lines);
}

std::optional<std::string> QtWindowHost::AskSaveFile(std::string_view suffix) {
    const QString kind = QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size()));
    // For the suffix "csv", the default name is "trend.csv" and the filter is "CSV (*.csv)".
    const QString file =
        QFileDialog::getSaveFileName(Window(), QStringLiteral("Save the trend"), QStringLiteral("trend.") + kind,
                                     kind.toUpper() + QStringLiteral(" (*.") + kind + ")");
    // A cancelled dialog returns an empty name.
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

bool QtWindowHost::SavePicture(const window::Control& control, const std::string& file) {
    QWidget* widget = Widget(control.name);
    // The image is always written as PNG, whatever the file name's extension. The result is false
    // when the widget is missing or the save fails.
    return widget != nullptr && widget->grab().save(QString::fromStdString(file), "PNG");
}

}  // namespace gui
