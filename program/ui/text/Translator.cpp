/*
 * Reads and writes the visible texts of Qt controls for the translation tables. SetLang finds each
 * table's top-level windows by object name. TranslateWindow resolves every row's control inside
 * that window and asks the tables for the row's text. ShowText then routes the text by property
 * and control type. Captions, hints and list items go straight to the Qt widget, while plot titles
 * and labels go through a hook registered on the plot or, without one, to a QCustomPlot's own
 * elements. Hooks and caption boards are kept as hidden child objects of their widget, so they
 * live as long as it does and are found by scanning its direct children.
 */
#include "text/Translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <qcustomplot.h>

#include <utility>

#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "text/ToolkitTranslation.h"

namespace prog {

namespace {

// A plot's hook, kept as the plot's child so that it goes with the plot.
class TPlotHookHolder final : public QObject {
public:
    // Parenting the holder to the plot hands ownership to Qt, so the hook is destroyed with the
    // plot and needs no separate bookkeeping.
    TPlotHookHolder(QObject& plot, TPlotTextHook h) : QObject(&plot), hook(std::move(h)) {}
    TPlotTextHook hook;
};

// Scans direct children only and returns the first holder found; RegisterPlotTexts keeps at most
// one holder per plot, so that one is the current hook.
const TPlotTextHook* HookOf(const QObject& plot) {
    for (QObject* child : plot.children())
        if (const auto* holder = dynamic_cast<const TPlotHookHolder*>(child)) return &holder->hook;
    return nullptr;
}

// A window's caption board, kept as the window's child in the same way.
class TCaptionBoardHolder final : public QObject {
public:
    TCaptionBoardHolder(QObject& window, std::function<TCaptionBoard()> b) : QObject(&window), board(std::move(b)) {}
    std::function<TCaptionBoard()> board;
};

// A holder whose function is empty is passed over, so the window falls back to the default board
// in TranslateWindow.
const std::function<TCaptionBoard()>* CaptionBoardOf(const QObject& window) {
    for (QObject* child : window.children())
        if (const auto* holder = dynamic_cast<const TCaptionBoardHolder*>(child); holder && holder->board)
            return &holder->board;
    return nullptr;
}

// The properties whose texts live on a plot; ShowText refuses every other property that reaches
// its default branch before touching the plot code.
bool IsPlotProperty(TTextProperty property) {
    return property == TTextProperty::Title || property == TTextProperty::XAxis ||
           property == TTextProperty::YAxis || property == TTextProperty::Levels;
}

// The window a control belongs to: pop-up menus count as part of the window that holds them.
const QWidget* OwningWindow(const QObject& control) {
    // Walks up the parent chain and stops at the first real window, skipping menus so that a
    // menu's actions count as controls of the window holding the menu.
    const QObject* o = &control;
    while (o) {
        if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow() && !qobject_cast<const QMenu*>(w))
            return w;
        o = o->parent();
    }
    return nullptr;
}

// The named control of this window (not of a window it holds), or nullptr.
QObject* FindControl(QWidget& window, const QString& name) {
    // findChildren searches the whole subtree, so a control with the same name inside a nested
    // window would also match; the owner test keeps only controls of this window, and the first in
    // Qt's search order wins.
    for (QObject* candidate : window.findChildren<QObject*>(name))
        if (OwningWindow(*candidate) == &window) return candidate;
    return nullptr;
}

// The tab widget that shows `page` as one of its pages, and the page's index.
std::pair<QTabWidget*, int> TabOf(QWidget& page) {
    // The page's direct parent is the tab widget's internal stack, not the tab widget, so
    // ancestors are searched; indexOf confirms the page is really one of its tabs and not merely a
    // descendant of one.
    for (QWidget* p = page.parentWidget(); p; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            const int index = tabs->indexOf(&page);
            if (index >= 0) return {tabs, index};
        }
    }
    return {nullptr, -1};
}

// elements(true) walks the layout recursively, so the first match in layout order is taken, e.g.
// the title text element even when it sits in a nested layout.
template <class T>
T* FirstElement(QCustomPlot& plot) {
    for (QCPLayoutElement* element : plot.plotLayout()->elements(true))
        if (auto* found = qobject_cast<T*>(element)) return found;
    return nullptr;
}

QCPAxis* AxisOf(QCustomPlot& plot, TTextProperty property) {
    switch (property) {
    case TTextProperty::XAxis: return plot.xAxis;
    case TTextProperty::YAxis: return plot.yAxis;
    // The level label is the axis of the plot's first colour scale; a plot without one gives
    // nullptr and the callers report failure.
    case TTextProperty::Levels: {
        QCPColorScale* scale = FirstElement<QCPColorScale>(plot);
        return scale ? scale->axis() : nullptr;
    }
    default: return nullptr;
    }
}

std::optional<QString> PlotText(QObject& control, TTextProperty property) {
    // A hook that only sets falls through here, so its text is read from the plain QCustomPlot
    // elements, if the control is one.
    if (const TPlotTextHook* hook = HookOf(control); hook && hook->get) return hook->get(property);
    auto* plot = qobject_cast<QCustomPlot*>(&control);
    if (!plot) return std::nullopt;
    if (property == TTextProperty::Title) {
        QCPTextElement* title = FirstElement<QCPTextElement>(*plot);
        if (!title) return std::nullopt;
        return title->text();
    }
    QCPAxis* axis = AxisOf(*plot, property);
    if (!axis) return std::nullopt;
    return axis->label();
}

bool SetPlotText(QObject& control, TTextProperty property, const QString& text) {
    if (const TPlotTextHook* hook = HookOf(control); hook && hook->set) {
        hook->set(property, text);
        return true;
    }
    auto* plot = qobject_cast<QCustomPlot*>(&control);
    if (!plot) return false;
    if (property == TTextProperty::Title) {
        QCPTextElement* title = FirstElement<QCPTextElement>(*plot);
        if (!title) return false;
        title->setText(text);
    } else {
        QCPAxis* axis = AxisOf(*plot, property);
        if (!axis) return false;
        axis->setLabel(text);
    }
    // A queued replot lets the several texts a table sets on one plot in one pass lead to one
    // redraw instead of one per text.
    plot->replot(QCustomPlot::rpQueuedReplot);
    return true;
}

// The order of the checks matters: a QMenu is also a window, so it is tested before the window
// case, and a tab page reports its tab's text rather than its own window title. Other objects fall
// back to a "text" or "title" property if they declare one.
std::optional<QString> CaptionOf(QObject& control) {
    if (auto* menu = qobject_cast<QMenu*>(&control)) return menu->title();
    if (auto* action = qobject_cast<QAction*>(&control)) return action->text();
    if (auto* label = qobject_cast<QLabel*>(&control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(&control)) return group->title();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&control)) return memo->toPlainText();
    if (auto* widget = qobject_cast<QWidget*>(&control)) {
        if (auto [tabs, index] = TabOf(*widget); tabs) return tabs->tabText(index);
        if (widget->isWindow()) return widget->windowTitle();
    }
    for (const char* name : {"text", "title"}) {
        const QVariant value = control.property(name);
        if (value.isValid()) return value.toString();
    }
    return std::nullopt;
}

bool SetCaption(QObject& control, const QString& text) {
    if (auto* menu = qobject_cast<QMenu*>(&control)) {
        menu->setTitle(text);
    } else if (auto* action = qobject_cast<QAction*>(&control)) {
        action->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
        group->setTitle(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(&control)) {
        memo->setPlainText(text);
    } else if (auto* widget = qobject_cast<QWidget*>(&control); widget && TabOf(*widget).first) {
        const auto [tabs, index] = TabOf(*widget);
        tabs->setTabText(index, text);
    } else if (widget && widget->isWindow()) {
        widget->setWindowTitle(text);
    } else {
        // Returns setProperty's own result, so a property that exists but cannot be written gives
        // false.
        for (const char* name : {"text", "title"})
            if (control.property(name).isValid()) return control.setProperty(name, text);
        return false;
    }
    return true;
}

}  // namespace

std::optional<QString> ShownText(QObject& control, TTextProperty property, int item) {
    switch (property) {
    case TTextProperty::Caption: return CaptionOf(control);
    case TTextProperty::Hint:
        if (auto* widget = qobject_cast<QWidget*>(&control)) return widget->toolTip();
        if (auto* action = qobject_cast<QAction*>(&control)) return action->toolTip();
        return std::nullopt;
    // Item means a combo box entry by index or a table's column header by column; an index out of
    // range gives nothing instead of touching Qt.
    case TTextProperty::Item:
        if (auto* box = qobject_cast<QComboBox*>(&control)) {
            if (item < 0 || item >= box->count()) return std::nullopt;
            return box->itemText(item);
        }
        if (auto* grid = qobject_cast<QTableWidget*>(&control)) {
            const QTableWidgetItem* header =
                item >= 0 && item < grid->columnCount() ? grid->horizontalHeaderItem(item) : nullptr;
            if (!header) return std::nullopt;
            return header->text();
        }
        return std::nullopt;
    // Every other property goes to the plot; for a non-plot property AxisOf yields nullptr, so
    // only a hook's getter can answer it.
    default: return PlotText(control, property);
    }
}

bool ShowText(QObject& control, TTextProperty property, int item, const QString& text) {
    switch (property) {
    case TTextProperty::Caption: return SetCaption(control, text);
    case TTextProperty::Hint:
        if (auto* widget = qobject_cast<QWidget*>(&control)) {
            widget->setToolTip(text);
            return true;
        }
        if (auto* action = qobject_cast<QAction*>(&control)) {
            action->setToolTip(text);
            return true;
        }
        return false;
    case TTextProperty::Item:
        if (auto* box = qobject_cast<QComboBox*>(&control)) {
            // In place: the list keeps its length, order and chosen item.
            if (item < 0 || item >= box->count()) return false;
            box->setItemText(item, text);
            // A list measures its items once by default, when first shown: in the language it had
            // then. It measures them again whenever they change, so that another language's
            // longer items are never cut.
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            return true;
        }
        if (auto* grid = qobject_cast<QTableWidget*>(&control)) {
            if (item < 0 || item >= grid->columnCount()) return false;
            // A column without a header item gets a new one, so a header set only through the
            // column count still receives its text.
            if (QTableWidgetItem* header = grid->horizontalHeaderItem(item))
                header->setText(text);
            else
                grid->setHorizontalHeaderItem(item, new QTableWidgetItem(text));  // the grid owns it
            return true;
        }
        return false;
    default: return IsPlotProperty(property) && SetPlotText(control, property, text);
    }
}

void RegisterPlotTexts(QWidget& plot, TPlotTextHook hook) {
    // The newest hook replaces the old one; the list of children is copied before any goes.
    const QObjectList children = plot.children();
    for (QObject* child : children)
        if (dynamic_cast<TPlotHookHolder*>(child)) delete child;
    new TPlotHookHolder(plot, std::move(hook));  // owned by the plot
}

void RegisterCaptionBoard(QWidget& window, std::function<TCaptionBoard()> board) {
    const QObjectList children = window.children();
    for (QObject* child : children)
        if (dynamic_cast<TCaptionBoardHolder*>(child)) delete child;
    new TCaptionBoardHolder(window, std::move(board));  // owned by the window
}

void TranslateWindow(QWidget& window, uint8_t language) {
    const TTranslationTable* table = FindTranslationTable(window.objectName().toStdString());
    if (!table || (language != kLangRussian && language != kLangEnglish)) return;
    // The default board used when the window registered no caption board or registered an empty
    // function.
    TCaptionBoard board{DeviceModel, 0, 0};
    if (const auto* hook = CaptionBoardOf(window)) board = (*hook)();
    for (const TTranslationRow& row : table->rows) {
        QObject* control =
            row.control.empty() ? &window
                                : FindControl(window, QString::fromUtf8(row.control.data(),
                                                                        static_cast<qsizetype>(row.control.size())));
        if (!control) continue;
        const std::optional<std::string> text = TranslatedText(row, language, board);
        if (!text) continue;
        // ShowText's result is ignored: a control that cannot show the property simply keeps its
        // old text.
        ShowText(*control, row.property, row.item, QString::fromStdString(*text));
    }
}

void SetLang(uint8_t language) {
    if (language != kLangRussian && language != kLangEnglish) return;
    // Qt's own texts switch first; a missing Russian file only leaves those in English and does
    // not stop the program's own windows from being translated.
    UseToolkitLanguage(language);  // Qt's own dialogs and menus too
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Tables drive the outer loop, so windows are translated in table order, every window sharing
    // a table's object name is translated, and windows without a table are left alone.
    for (const TTranslationTable& table : TranslationTables()) {
        const QString name = QString::fromUtf8(table.window.data(), static_cast<qsizetype>(table.window.size()));
        for (QWidget* window : windows)
            if (window->objectName() == name) TranslateWindow(*window, language);
    }
}

}  // namespace prog
