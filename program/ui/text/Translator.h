// Puts the translation tables (Translations.h) on the program's windows: each row reaches its
// control by object name and overwrites one visible text in place. GUI thread only.
#ifndef PROGRAM_UI_TRANSLATOR_H
#define PROGRAM_UI_TRANSLATOR_H

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "text/Translations.h"

class QObject;
class QWidget;

namespace prog {

// Translates every window of the program that exists now and has a table, found among the
// application's top-level windows by object name, in the tables' order, and has Qt's own texts
// (file dialogs, context menus) follow (UseToolkitLanguage). A language other than 0 and 1
// changes nothing. The main window's caption takes its board from the window
// (RegisterCaptionBoard).
void SetLang(uint8_t language);

// Applies the table of `window` (chosen by its object name; none: nothing happens) to it and its
// children. A row whose control or list item the window lacks is passed over.
void TranslateWindow(QWidget& window, uint8_t language);

// Gives `window` the board its caption names, read each time the window is translated (the main
// window: the model, its device and slot number); the hook lives as long as the window. A window
// without one names DeviceModel, device 0, slot 0.
void RegisterCaptionBoard(QWidget& window, std::function<TCaptionBoard()> board);

// How a plot shows its title, axis labels and level label, for a plot that is not a plain
// QCustomPlot (or draws these texts itself). `set` shows a text; `get` gives the one shown.
struct TPlotTextHook {
    std::function<void(TTextProperty, const QString&)> set;
    std::function<QString(TTextProperty)> get;
};

// Gives `plot` its hook; the hook lives as long as the plot. Without a hook a QCustomPlot takes
// the axis labels on its x and y axes, the title on its first text element and the level label on
// its first colour scale (a plot without that element keeps nothing).
void RegisterPlotTexts(QWidget& plot, TPlotTextHook hook);

// The text `control` shows for a property (the window itself when `control` is the window);
// nothing when the control cannot show it (no such list item, no title element).
std::optional<QString> ShownText(QObject& control, TTextProperty property, int item = 0);

// Sets what ShownText reads; false when the control cannot show it.
bool ShowText(QObject& control, TTextProperty property, int item, const QString& text);

}  // namespace prog

#endif
