// The program's windows in either language: a walk over every translated window finds each
// visible text (captions, hints, list items, grid titles, plot labels) and asks that none is
// missing and none is left in the other language, back and forth; Russian after English gives
// the main window's built-in texts again with its settings kept; the caption and the About box's
// version line; a language other than 0 and 1 changes nothing; and the language the
// configuration file holds is the language the windows show. Windows that other parts of the
// program have not yet created are stood in for by minimal windows of the same names.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "board/DecoderUnit.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "settings/StorClassUnit.h"
#include "text/StringsClassUnit.h"
#include "text/Translator.h"
#include "board_wrapper_support.h"
#include "window_test_support.h"

using prog::TTextProperty;
using program_test::HasCyrillic;

namespace {

// What a window shows, keyed by window, control, property and item; `required`: a caption that
// a control of its kind cannot do without (buttons, menus, pages, the window itself).
using TKey = std::tuple<std::string, std::string, TTextProperty, int>;
struct TText {
    QString text;
    bool required = false;
    bool operator==(const TText&) const = default;
};
using TShown = std::map<TKey, TText>;

// The exceptions the program's own rules make to "every text in the chosen language".
// - the start menu (fmRun) and the device-parameter window (fmDevParam) are never translated;
// - the settings dialog's language list reads "Russian" and "English" in both languages;
// - items 0 to 6 of the filter list read the same in both languages;
// - the record file name has no hint in English;
// - the main window's caption keeps "Dev.№" and "Slot №" in Russian, and its About item reads
//   "About ZANDO-M" in English whatever the model (checked in the caption test).
const std::set<std::string> kUntranslatedWindows = {"fmRun", "fmDevParam"};
bool Excepted(const TKey& key) {
    const auto& [window, control, property, item] = key;
    if (window == "fmOptions" && control == "cbLang" && property == TTextProperty::Item) return true;
    if (window == "fmMain" && control == "cbFilter" && property == TTextProperty::Item && item <= 6) return true;
    if (window == "fmMain" && control.empty() && property == TTextProperty::Caption) return true;
    return false;
}
bool MayLackText(const TKey& key) {
    const auto& [window, control, property, item] = key;
    return window == "fmMain" && control == "edRecFileName" && property == TTextProperty::Hint;
}

// English left in a Russian window: a Latin word with two lower-case letters in a row. Upper-case
// abbreviations (IQ, DVB-RCS, ZANDO) belong to both languages, as do the filter family's name
// and the name of the key that enters a value.
bool HasEnglishWord(const QString& text) {
    static const std::set<QString> kBothLanguages = {"Nyq", "Enter"};
    auto latin = [](QChar c) { return (c.unicode() >= u'a' && c.unicode() <= u'z') || (c.unicode() >= u'A' && c.unicode() <= u'Z'); };
    for (qsizetype i = 0; i < text.size();) {
        if (!latin(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        bool lowerPair = false;
        for (; end < text.size() && latin(text[end]); ++end)
            if (end > i && text[end].isLower() && text[end - 1].isLower()) lowerPair = true;
        if (lowerPair && !kBothLanguages.count(text.mid(i, end - i))) return true;
        i = end;
    }
    return false;
}

const QWidget* OwningWindow(const QObject* o) {
    for (; o; o = o->parent())
        if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow() && !qobject_cast<const QMenu*>(w))
            return w;
    return nullptr;
}

// A tab bar's own scroll buttons belong to Qt, not to the form.
bool InsideTabBar(const QObject* o) {
    for (o = o->parent(); o; o = o->parent())
        if (qobject_cast<const QTabBar*>(o)) return true;
    return false;
}

QObject* FindOwn(QWidget& window, std::string_view name) {
    for (QObject* o : window.findChildren<QObject*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))))
        if (OwningWindow(o) == &window) return o;
    return nullptr;
}

// Every text one window shows: its caption, and for each named control of it the caption, the
// hint, the list items, the grid's column titles and the plot's labels.
void WalkWindow(QWidget& window, TShown& shown) {
    const std::string w = window.objectName().toStdString();
    auto put = [&](const QString& control, TTextProperty property, int item, const QString& text, bool required) {
        shown[{w, control.toStdString(), property, item}] = {text, required};
    };
    put({}, TTextProperty::Caption, 0, window.windowTitle(), true);
    for (QObject* o : window.findChildren<QObject*>()) {
        const QString name = o->objectName();
        if (name.isEmpty() || name.startsWith("qt_") || OwningWindow(o) != &window || InsideTabBar(o)) continue;
        if (auto* action = qobject_cast<QAction*>(o)) {
            if (!action->isSeparator()) put(name, TTextProperty::Caption, 0, action->text(), true);
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(o);
        if (!widget) continue;
        put(name, TTextProperty::Hint, 0, widget->toolTip(), false);
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            put(name, TTextProperty::Caption, 0, menu->title(), true);
        } else if (auto* label = qobject_cast<QLabel*>(o)) {
            // A label that shows nothing in either language is a value display.
            if (label->pixmap().isNull()) put(name, TTextProperty::Caption, 0, label->text(), false);
        } else if (auto* tool = qobject_cast<QToolButton*>(o); tool && tool->arrowType() != Qt::NoArrow) {
            // an arrow button shows no text
        } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
            put(name, TTextProperty::Caption, 0, button->text(), button->icon().isNull());
        } else if (auto* group = qobject_cast<QGroupBox*>(o)) {
            put(name, TTextProperty::Caption, 0, group->title(), false);  // may be a bare frame
        } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            for (int i = 0; i < tabs->count(); ++i)
                put(tabs->widget(i)->objectName(), TTextProperty::Caption, 0, tabs->tabText(i), true);
        } else if (auto* box = qobject_cast<QComboBox*>(o)) {
            for (int i = 0; i < box->count(); ++i) put(name, TTextProperty::Item, i, box->itemText(i), true);
        } else if (auto* grid = qobject_cast<QTableWidget*>(o)) {
            for (int i = 0; i < grid->columnCount(); ++i)
                if (const QTableWidgetItem* header = grid->horizontalHeaderItem(i))
                    put(name, TTextProperty::Item, i, header->text(), true);
        }
        if (qobject_cast<QCustomPlot*>(o)) {
            for (const TTextProperty p :
                 {TTextProperty::Title, TTextProperty::XAxis, TTextProperty::YAxis, TTextProperty::Levels})
                if (const auto text = prog::ShownText(*o, p)) put(name, p, 0, *text, false);
        }
    }
}

// The windows a language change reaches: the top-level windows of the program with a table.
std::vector<QWidget*> TranslatedWindows() {
    std::vector<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (prog::FindTranslationTable(w->objectName().toStdString())) windows.push_back(w);
    return windows;
}

TShown Walk() {
    TShown shown;
    for (QWidget* w : TranslatedWindows()) WalkWindow(*w, shown);
    return shown;
}

std::string Where(const TKey& key) {
    const auto& [window, control, property, item] = key;
    static const char* const kProperty[] = {"caption", "hint", "item", "title", "x axis", "y axis", "levels"};
    return window + "." + (control.empty() ? "(window)" : control) + " " + kProperty[static_cast<int>(property)] +
           (property == TTextProperty::Item ? " " + std::to_string(item) : std::string());
}

// What does not belong to the language: Cyrillic in English, English words in Russian.
std::vector<std::string> ForeignTexts(const TShown& shown, uint8_t language) {
    std::vector<std::string> foreign;
    for (const auto& [key, shownText] : shown) {
        if (Excepted(key)) continue;
        const QString& text = shownText.text;
        const bool wrong = language == prog::kLangEnglish ? HasCyrillic(text) : HasEnglishWord(text);
        if (wrong) foreign.push_back(Where(key) + ": " + text.toStdString());
    }
    return foreign;
}

// Texts one language shows and the other does not, and required captions missing in both.
std::vector<std::string> MissingTexts(const TShown& russian, const TShown& english) {
    std::vector<std::string> missing;
    for (const auto& [key, ru] : russian) {
        const auto en = english.find(key);
        if (en == english.end()) {
            missing.push_back(Where(key) + " is shown in Russian only");
            continue;
        }
        if (MayLackText(key)) continue;
        if (ru.text.isEmpty() != en->second.text.isEmpty())
            missing.push_back(Where(key) + " has a text in one language only");
        else if (ru.text.isEmpty() && ru.required)
            missing.push_back(Where(key) + " has no text");
    }
    for (const auto& [key, en] : english)
        if (!russian.count(key)) missing.push_back(Where(key) + " is shown in English only");
    return missing;
}

// The keys whose texts differ between two walks.
std::vector<std::string> Differences(const TShown& a, const TShown& b) {
    std::vector<std::string> differ;
    for (const auto& [key, text] : a) {
        const auto other = b.find(key);
        if (other == b.end())
            differ.push_back(Where(key) + " missing");
        else if (!(other->second == text))
            differ.push_back(Where(key) + ": " + text.text.toStdString() + " / " + other->second.text.toStdString());
    }
    for (const auto& [key, text] : b)
        if (!a.count(key)) differ.push_back(Where(key) + " added");
    return differ;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Minimal windows of the names the program gives the windows not yet built, each holding the
// controls their tables name (buttons, labels, lists, pages, plots), so that a language change
// is seen to reach every window as it appears.
class TStandIns {
public:
    TStandIns() {
        for (const prog::TTranslationTable& table : prog::TranslationTables()) {
            const QString name = QString::fromUtf8(table.window.data(), static_cast<qsizetype>(table.window.size()));
            bool exists = false;
            for (QWidget* w : QApplication::topLevelWidgets()) exists = exists || w->objectName() == name;
            if (!exists) Build(table, name);
        }
    }
    std::vector<std::string> names;

private:
    void Build(const prog::TTranslationTable& table, const QString& name) {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(name);
        window->setWindowTitle(QStringLiteral("—"));
        auto* layout = new QVBoxLayout(window.get());
        QTabWidget* tabs = nullptr;
        std::map<std::string, QObject*> made;
        for (const prog::TTranslationRow& row : table.rows) {
            if (row.control.empty()) continue;
            const std::string control(row.control);
            const QString controlName = QString::fromStdString(control);
            if (made.count(control)) {
                if (auto* box = qobject_cast<QComboBox*>(made[control]); box && row.item >= box->count())
                    while (box->count() <= row.item) box->addItem(QStringLiteral("—"));
                continue;
            }
            QWidget* made_ = nullptr;
            switch (row.property) {
            case TTextProperty::Item: {
                auto* box = new QComboBox;
                while (box->count() <= row.item) box->addItem(QStringLiteral("—"));
                made_ = box;
                break;
            }
            case TTextProperty::Title: case TTextProperty::XAxis: case TTextProperty::YAxis:
            case TTextProperty::Levels: {
                auto* plot = new QCustomPlot;
                plot->plotLayout()->insertRow(0);
                plot->plotLayout()->addElement(0, 0, new QCPTextElement(plot, QStringLiteral("—")));
                auto* scale = new QCPColorScale(plot);
                plot->plotLayout()->addElement(1, 1, scale);
                made_ = plot;
                break;
            }
            case TTextProperty::Caption:
                // Names of pages in these tables begin with "tb"/"ts" and name no button.
                if (control.rfind("tbHard", 0) == 0 || control.rfind("tbSoft", 0) == 0 || control == "tbWaterFall" ||
                    (table.window == "fmOptions" && control.rfind("tb", 0) == 0)) {
                    if (!tabs) {
                        layout->addWidget(tabs = new QTabWidget);
                        tabs->setObjectName(QStringLiteral("pages"));
                    }
                    auto* page = new QWidget;
                    page->setObjectName(controlName);
                    tabs->addTab(page, QStringLiteral("—"));
                    made[control] = page;
                    continue;
                }
                made_ = control.rfind("Label", 0) == 0 || control.rfind("StaticText", 0) == 0 || control == "Panel"
                            ? static_cast<QWidget*>(new QLabel(QStringLiteral("—")))
                            : control.rfind("gb", 0) == 0 || control == "GroupBox1"
                                  ? static_cast<QWidget*>(new QGroupBox(QStringLiteral("—")))
                                  : static_cast<QWidget*>(new QPushButton(QStringLiteral("—")));
                break;
            case TTextProperty::Hint: {
                auto* button = new QToolButton;
                button->setText(QStringLiteral("·"));
                button->setToolTip(QStringLiteral("—"));
                made_ = button;
                break;
            }
            }
            made_->setObjectName(controlName);
            layout->addWidget(made_);
            made[control] = made_;
        }
        names.push_back(name.toStdString());
        windows_.push_back(std::move(window));
    }
    std::vector<std::unique_ptr<QWidget>> windows_;
};

class WindowTranslations : public program_test::ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        savedModel_ = prog::DeviceModel;
    }
    void TearDown() override {
        prog::DeviceModel = savedModel_;
        ProgramWindowTest::TearDown();
    }
    // Runs the main window on the first model E board, so that the displays, which exist while
    // a board is up, are the program's own windows rather than stand-ins.
    void StartProgram() {
        mainWindow().DevNum = 0;
        prog::DeviceModel = 18;
        prog::CmdLineValid = 1;
        mainWindow().show();
        ASSERT_TRUE(mainWindow().Running());
        ASSERT_NE(windows->fmSpectr, nullptr);
    }
    uint8_t savedModel_ = 0;
};

TEST_F(WindowTranslations, EveryWindowShowsOneLanguageBackAndForth) {
    StartProgram();
    TStandIns standIns;
    EXPECT_TRUE(standIns.names.empty());  // every table's window is the program's own
    // Every window of the program (its names begin with "fm") has a table, or is one of the two
    // that are never translated.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const std::string name = w->objectName().toStdString();
        if (name.rfind("fm", 0) == 0 && !kUntranslatedWindows.count(name)) {
            EXPECT_NE(prog::FindTranslationTable(name), nullptr) << name << " has no translation table";
        }
    }
    ASSERT_EQ(TranslatedWindows().size(), prog::TranslationTables().size());

    prog::SetLang(prog::kLangEnglish);
    const TShown english = Walk();
    prog::SetLang(prog::kLangRussian);
    const TShown russian = Walk();
    prog::SetLang(prog::kLangEnglish);
    const TShown englishAgain = Walk();
    prog::SetLang(prog::kLangRussian);
    const TShown russianAgain = Walk();

    EXPECT_EQ(Lines(ForeignTexts(english, prog::kLangEnglish)), "") << "left in Russian";
    EXPECT_EQ(Lines(ForeignTexts(russian, prog::kLangRussian)), "") << "left in English";
    EXPECT_EQ(Lines(MissingTexts(russian, english)), "");
    EXPECT_EQ(Lines(Differences(english, englishAgain)), "");
    EXPECT_EQ(Lines(Differences(russian, russianAgain)), "");
    // The walk sees the main window's texts of every kind.
    const std::tuple<TKey, const char*, const char*> seen[] = {
        {{"fmMain", "tsRec", TTextProperty::Caption, 0}, "Запись", "Recording"},
        {{"fmMain", "mExit", TTextProperty::Caption, 0}, "Выход", "Exit"},
        {{"fmMain", "mView", TTextProperty::Caption, 0}, "Просмотр", "Viewing"},
        {{"fmMain", "CategoryPanel3", TTextProperty::Caption, 0}, "Общие настройки", "Common options"},
        {{"fmMain", "ValueListEditor1", TTextProperty::Item, 1}, "Длина", "Length"},
        {{"fmMain", "cbModKind", TTextProperty::Item, 1}, "ФМ4", "QPSK"},
        {{"fmMain", "sbRRU2", TTextProperty::Hint, 0}, "Ручная регулировка второй ступени усиления",
         "Manual gain control of the second stage"},
    };
    for (const auto& [key, ru, en] : seen) {
        ASSERT_TRUE(russian.count(key) && english.count(key)) << Where(key);
        EXPECT_EQ(russian.at(key).text.toStdString(), ru);
        EXPECT_EQ(english.at(key).text.toStdString(), en);
    }
}

// Every row of every table reaches its control, which then shows the row's text.
TEST_F(WindowTranslations, EveryRowReachesItsControl) {
    StartProgram();
    TStandIns standIns;
    for (const uint8_t language : {prog::kLangEnglish, prog::kLangRussian}) {
        prog::SetLang(language);
        for (QWidget* window : TranslatedWindows()) {
            const prog::TTranslationTable* table = prog::FindTranslationTable(window->objectName().toStdString());
            for (const prog::TTranslationRow& row : table->rows) {
                if (row.built != prog::TBuiltText::None) continue;
                QObject* control = row.control.empty() ? window : FindOwn(*window, row.control);
                ASSERT_NE(control, nullptr) << table->window << "." << row.control;
                const auto text = prog::ShownText(*control, row.property, row.item);
                ASSERT_TRUE(text.has_value()) << table->window << "." << row.control;
                EXPECT_EQ(text->toStdString(), language == prog::kLangRussian ? row.ru : row.en)
                    << table->window << "." << row.control;
            }
        }
    }
}

TEST_F(WindowTranslations, RussianAfterEnglishIsTheBuiltInMainWindowWithItsSettings) {
    TShown builtIn;
    WalkWindow(mainWindow(), builtIn);
    auto* filter = control<QComboBox>(mainWindow(), "cbFilter");
    auto* source = control<QComboBox>(mainWindow(), "cbRecSource");
    auto* paket = control<QCheckBox>(mainWindow(), "cbPaket");
    auto* tabs = control<QTabWidget>(mainWindow(), "MainPageControl");
    ASSERT_TRUE(filter && source && paket && tabs);
    filter->setCurrentIndex(8);
    source->setCurrentIndex(3);
    paket->setChecked(true);
    tabs->setCurrentIndex(2);

    prog::SetLang(prog::kLangEnglish);
    EXPECT_EQ(filter->currentText().toStdString(), "Nyq - 0.6 n.f.");
    EXPECT_TRUE(control<QLineEdit>(mainWindow(), "edRecFileName")->toolTip().isEmpty());
    for (int i = 0; i <= 6; ++i)  // the first seven filters read the same in both languages
        EXPECT_EQ(filter->itemText(i), builtIn.at({"fmMain", "cbFilter", TTextProperty::Item, i}).text);
    prog::SetLang(prog::kLangRussian);
    TShown after;
    WalkWindow(mainWindow(), after);

    // The Russian column is the form's own, apart from the caption (built from the board) and the
    // first record source, which the form names with its sample width.
    const TKey caption{"fmMain", "", TTextProperty::Caption, 0};
    const TKey adc{"fmMain", "cbRecSource", TTextProperty::Item, 0};
    EXPECT_EQ(builtIn.at(adc).text.toStdString(), "АЦП - 16 бит");
    EXPECT_EQ(after.at(adc).text.toStdString(), "АЦП");
    for (const TKey& key : {caption, adc}) {
        builtIn.erase(key);
        after.erase(key);
    }
    EXPECT_EQ(Lines(Differences(builtIn, after)), "");
    // The settings the window showed stay as they were: the lists keep their length and choice.
    EXPECT_EQ(filter->count(), 10);
    EXPECT_EQ(filter->currentIndex(), 8);
    EXPECT_EQ(source->currentIndex(), 3);
    EXPECT_EQ(source->count(), 4);
    EXPECT_TRUE(paket->isChecked());
    EXPECT_EQ(tabs->currentIndex(), 2);
}

// Every list and label of the main window shows its text whole at the window's fixed size in
// either language, also in the language it changed to after its page had been shown.
TEST_F(WindowTranslations, EveryListAndLabelOfTheMainWindowShowsItsTextWhole) {
    StartProgram();
    auto* tabs = control<QTabWidget>(mainWindow(), "MainPageControl");
    auto* pages = control<QStackedWidget>(mainWindow(), "Notebook1");
    auto* panel2 = control<QGroupBox>(mainWindow(), "CategoryPanel2");
    ASSERT_TRUE(tabs && pages && panel2);
    panel2->setChecked(true);
    // Each page shown (so that each list has measured its items) in `language`.
    auto showAll = [&](const std::function<void()>& onEachPage) {
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                QApplication::processEvents();
                if (onEachPage) onEachPage();
            }
        }
    };
    for (const uint8_t first : {prog::kLangEnglish, prog::kLangRussian}) {
        prog::SetLang(first);
        showAll({});
        for (const uint8_t language : {prog::kLangRussian, prog::kLangEnglish}) {
            SCOPED_TRACE(::testing::Message() << "shown in " << int{first} << ", then in " << int{language});
            prog::SetLang(language);
            showAll([&] {
                for (QComboBox* box : mainWindow().findChildren<QComboBox*>()) {
                    if (!box->isVisible()) continue;
                    // What a list of the same items needs to show each whole.
                    QComboBox probe;
                    probe.setFont(box->font());
                    for (int i = 0; i < box->count(); ++i) probe.addItem(box->itemText(i));
                    probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
                    EXPECT_GE(box->width(), probe.sizeHint().width())
                        << box->objectName().toStdString() << ": " << box->currentText().toStdString();
                }
                for (QLabel* label : mainWindow().findChildren<QLabel*>()) {
                    if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
                    const int needed = label->fontMetrics().horizontalAdvance(label->text());
                    EXPECT_GE(label->contentsRect().width(), needed)
                        << label->objectName().toStdString() << ": " << label->text().toStdString();
                }
            });
        }
    }
}

TEST_F(WindowTranslations, MainCaptionAndAboutVersionLine) {
    TStandIns standIns;
    mainWindow().DevNum = 2;
    mainWindow().SlotNum = 11;
    prog::DeviceModel = 18;
    prog::SetLang(prog::kLangEnglish);
    EXPECT_EQ(mainWindow().windowTitle().toStdString(), "ZANDO-E TDMA (1CH)  Dev.№ 2 / Slot № 11  v1.00");
    EXPECT_EQ(control<QAction>(mainWindow(), "mAbout")->text().toStdString(), "About ZANDO-M");  // whatever the model
    QWidget* about = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "fmVerInf") about = w;
    ASSERT_NE(about, nullptr);
    QObject* panel = FindOwn(*about, "Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(prog::ShownText(*panel, TTextProperty::Caption).value_or("").toStdString(), "Version :  v1.00");

    prog::DeviceModel = 77;
    prog::SetLang(prog::kLangRussian);
    EXPECT_EQ(mainWindow().windowTitle().toStdString(), "ЗАНДО МДВР (1К)  Dev.№ 2 / Slot № 11  v1.00");
    EXPECT_EQ(prog::ShownText(*panel, TTextProperty::Caption).value_or("").toStdString(), "Версия программы :  v1.00");
}

// A language other than 0 and 1 leaves every window exactly as it is, never half translated.
TEST_F(WindowTranslations, AnotherLanguageChangesNothing) {
    TStandIns standIns;
    const TShown builtIn = Walk();
    for (const uint8_t other : {uint8_t{2}, uint8_t{255}}) {
        prog::SetLang(other);
        EXPECT_EQ(Lines(Differences(builtIn, Walk())), "") << int{other};
    }
    prog::SetLang(prog::kLangEnglish);
    const TShown english = Walk();
    prog::SetLang(2);
    for (QWidget* w : TranslatedWindows()) prog::TranslateWindow(*w, 7);
    EXPECT_EQ(Lines(Differences(english, Walk())), "");
}

// A plot that draws its texts itself registers a hook, which then takes every plot row.
TEST_F(WindowTranslations, PlotHookTakesThePlotTexts) {
    QWidget window;
    window.setObjectName("fmHistogramm");
    auto* plot = new QWidget(&window);
    plot->setObjectName("SLScope1");
    std::map<TTextProperty, QString> replaced;
    prog::RegisterPlotTexts(*plot, {[&](TTextProperty p, const QString& t) { replaced[p] = t; },
                                    [&](TTextProperty p) { return replaced[p]; }});
    std::map<TTextProperty, QString> texts;  // the newer hook replaces the first
    prog::RegisterPlotTexts(*plot, {[&](TTextProperty p, const QString& t) { texts[p] = t; },
                                    [&](TTextProperty p) { return texts[p]; }});
    prog::TranslateWindow(window, prog::kLangEnglish);
    EXPECT_EQ(texts[TTextProperty::Title], "Q-channel");
    EXPECT_EQ(texts[TTextProperty::XAxis], "Value");
    EXPECT_EQ(prog::ShownText(*plot, TTextProperty::YAxis).value_or("").toStdString(), "Quantity of readout");
    EXPECT_EQ(window.windowTitle().toStdString(), "Histogram");
    EXPECT_TRUE(replaced.empty());
}

// The language the board's configuration file holds, and the one a change stores at exit, is the
// one the windows show; a value the program cannot use gives the default, English, throughout.
class WindowTranslationsStore : public program_test::BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        program_test::EnsureApplication();
        Open(program_test::kModelCases[1]);
        if (HasFatalFailure()) return;
        decoder = std::make_unique<prog::TDecoderClass>(*board);
        windows = std::make_unique<prog::TProgramWindows>();
        programDir = (dir_ / "").string();
    }
    void TearDown() override {
        windows.reset();
        decoder.reset();
        prog::DBaseDir.clear();
        BoardWrapperTest::TearDown();
    }
    void WriteLan(const std::string& value) {
        std::ofstream(programDir + "Config7.ini", std::ios::binary) << "[Options]\r\nLan=" << value << "\r\n";
    }
    std::string FileText() const {
        std::ifstream in(programDir + "Config7.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    QString MainText(const char* name) {
        auto* label = windows->fmMain->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }

    std::unique_ptr<prog::TDecoderClass> decoder;
    std::unique_ptr<prog::TProgramWindows> windows;
    prog::TStringsClass strings;
    prog::TProgramSettings settings;
    std::string programDir;
};

TEST_F(WindowTranslationsStore, LanguageOfTheFileIsTheLanguageShownAndStoredAgain) {
    WriteLan("0");
    {
        prog::TStoregeClass store({*board, *decoder, strings, settings}, programDir, 7);
        EXPECT_EQ(strings.Language, prog::kLangRussian);
        prog::SetLang(strings.Language);
        EXPECT_EQ(Lines(ForeignTexts(Walk(), prog::kLangRussian)), "");
        EXPECT_EQ(MainText("Label33"), "Режимы АРУ");
        // The settings dialog's switch: the language first, then the windows.
        strings.Language = prog::kLangEnglish;
        prog::SetLang(strings.Language);
        EXPECT_TRUE(store.Save());
    }
    EXPECT_NE(FileText().find("Lan=1\r\n"), std::string::npos) << FileText();
    strings.Language = prog::kLangRussian;
    prog::SetLang(strings.Language);
    {
        prog::TStoregeClass store({*board, *decoder, strings, settings}, programDir, 7);
        EXPECT_EQ(strings.Language, prog::kLangEnglish);
        prog::SetLang(strings.Language);
        EXPECT_EQ(Lines(ForeignTexts(Walk(), prog::kLangEnglish)), "");
        EXPECT_EQ(MainText("Label33"), "AGC mode");
    }
}

TEST_F(WindowTranslationsStore, UnusableLanguageInTheFileGivesWholeWindowsInOneLanguage) {
    // The language byte takes the low 8 bits first: 256 is Russian.
    const std::pair<const char*, uint8_t> cases[] = {{"2", prog::kLangEnglish}, {"256", prog::kLangRussian},
                                                     {"257", prog::kLangEnglish}, {"-1", prog::kLangEnglish},
                                                     {"x", prog::kLangEnglish}};
    for (const auto& [value, language] : cases) {
        // Start from the other language, so that a change that did not happen shows.
        prog::SetLang(language == prog::kLangRussian ? prog::kLangEnglish : prog::kLangRussian);
        WriteLan(value);
        {
            prog::TStoregeClass store({*board, *decoder, strings, settings}, programDir, 7);
            EXPECT_EQ(strings.Language, language) << value;
            prog::SetLang(strings.Language);
            EXPECT_EQ(Lines(ForeignTexts(Walk(), language)), "") << value;
            store.Save();
        }
        EXPECT_NE(FileText().find("Lan=" + std::to_string(language) + "\r\n"), std::string::npos) << value;
    }
}

}  // namespace
