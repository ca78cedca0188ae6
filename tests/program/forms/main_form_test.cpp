// The main window's form: every control, page and menu item it must hold, named as the program
// and the translation tables name them, what each shows when the window is created, and that the
// whole form fits the window's fixed size. The window is created, never shown: no board is opened.
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <string>
#include <vector>

#include "window_test_support.h"

using program_test::ProgramWindowTest;

namespace {

using ProgramMainForm = ProgramWindowTest;

// An object name and the Qt class name it must inherit, as passed to QObject::inherits.
struct NamedKind {
    const char* name;
    const char* kind;
};

// The controls the window's code reaches by name, with the widget class each must be.
const NamedKind kControls[] = {
    // window frame
    {"MainPageControl", "QTabWidget"}, {"tsDem", "QWidget"}, {"tsDec", "QWidget"}, {"tsRec", "QWidget"},
    {"MeasurePanel", "QFrame"},
    // status panel
    {"iLedVN", "QFrame"}, {"iLedTH", "QFrame"}, {"Label1", "QLabel"}, {"Label2", "QLabel"},
    {"Label33", "QLabel"}, {"chbRru1", "QCheckBox"}, {"chbRru2", "QCheckBox"}, {"edAru1Hard", "QLineEdit"},
    {"edAru1Soft", "QLineEdit"}, {"edAru2", "QLineEdit"}, {"sbRRU1", "QWidget"}, {"sbRRU2", "QWidget"},
    {"edDecErrors", "QLineEdit"},
    // demodulator tab
    {"cbModKind", "QComboBox"}, {"edCarrFreq", "QLineEdit"}, {"sbCarrFreq", "QWidget"},
    {"edClockFreq", "QLineEdit"}, {"sbClockFreq", "QWidget"}, {"edPerStep", "QLineEdit"},
    {"cbFilter", "QComboBox"}, {"cbFapch", "QComboBox"}, {"cbClkFreqMon", "QCheckBox"},
    {"cbCarFreqMon", "QCheckBox"}, {"cbPaket", "QCheckBox"}, {"cbAPCH", "QCheckBox"},
    {"gbFreqMes", "QGroupBox"}, {"edCarrFreqMon", "QLineEdit"}, {"edClockFreqMon", "QLineEdit"},
    {"sbSetMesCarr", "QAbstractButton"}, {"sbSetMesClock", "QAbstractButton"}, {"GroupBox1", "QGroupBox"},
    {"Edit17", "QLineEdit"}, {"BitBtn2", "QAbstractButton"}, {"bSigParams", "QAbstractButton"},
    // decoder tab
    {"ComboBox5", "QComboBox"}, {"bDecLoad", "QAbstractButton"}, {"Notebook1", "QStackedWidget"},
    {"CategoryPanel1", "QGroupBox"}, {"CategoryPanel2", "QGroupBox"}, {"CategoryPanel3", "QGroupBox"},
    {"CategoryPanel5", "QGroupBox"}, {"ComboBox1", "QComboBox"}, {"ComboBox2", "QComboBox"},
    {"ComboBox3", "QComboBox"}, {"ComboBox4", "QComboBox"}, {"ComboBox6", "QComboBox"},
    {"ComboBox7", "QComboBox"}, {"Edit1", "QLineEdit"}, {"Edit2", "QLineEdit"}, {"Edit3", "QLineEdit"},
    {"Edit4", "QLineEdit"}, {"Edit5", "QLineEdit"}, {"Edit6", "QLineEdit"}, {"Edit7", "QLineEdit"},
    {"Edit8", "QLineEdit"}, {"Edit9", "QLineEdit"}, {"Edit10", "QLineEdit"}, {"Edit11", "QLineEdit"},
    {"Edit12", "QLineEdit"}, {"Edit13", "QLineEdit"}, {"Edit14", "QLineEdit"}, {"Edit15", "QLineEdit"},
    {"Edit16", "QLineEdit"}, {"CheckBox1", "QCheckBox"}, {"CheckBox2", "QCheckBox"},
    {"CheckBox3", "QCheckBox"}, {"CheckBox4", "QCheckBox"}, {"CheckBox5", "QCheckBox"},
    {"CheckBox6", "QCheckBox"}, {"ValueListEditor1", "QTableWidget"}, {"BitBtn1", "QAbstractButton"},
    // record tab
    {"cbRecSource", "QComboBox"}, {"cbRecDest", "QComboBox"}, {"edRecFileName", "QLineEdit"},
    {"bRecFeleName", "QAbstractButton"}, {"edRecFileSize", "QLineEdit"}, {"bRecStart", "QAbstractButton"},
    {"bRecStop", "QAbstractButton"}, {"bSignal", "QAbstractButton"}, {"bBitFlow", "QAbstractButton"},
};

// Controls whose caption the language switch replaces: each must exist and carry a caption.
const char* const kCaptioned[] = {
    "GroupBox1", "tsDem", "tsDec", "tsRec", "cbPaket", "StaticText1", "StaticText2", "StaticText3", "StaticText4",
    "StaticText5", "StaticText6", "cbClkFreqMon", "cbCarFreqMon", "gbFreqMes", "Label29", "CategoryPanel1",
    "CategoryPanel2", "CategoryPanel3", "Label4", "Label5", "Label6", "Label8", "Label10", "Label11", "Label12",
    "Label16", "Label17", "Label18", "Label19", "Label20", "Label21", "Label22", "Label28", "CheckBox1",
    "CheckBox2", "Label30", "cbAPCH", "Label15", "Label23", "Label31", "Label32", "Label33", "Label34",
    "Label35", "chbRru1", "chbRru2", "Label1", "Label2", "bDecLoad", "Label36", "StaticText23", "StaticText26",
    "StaticText27", "bSignal", "bBitFlow", "bRecStart", "bRecStop", "bSigParams", "CategoryPanel5", "Label39",
    "Label40", "Label41", "CheckBox5", "CheckBox6",
};

// Menu entries with a caption: the menus, then the items.
const char* const kMenus[] = {"mFile", "mView", "mCondition", "N4", "mInf"};

// Controls whose pop-up hint the language switch replaces.
const char* const kHinted[] = {
    "cbModKind",     "edCarrFreq",     "edClockFreq", "cbFilter",    "cbFapch",     "edPerStep",
    "sbCarrFreq",    "sbClockFreq",    "sbSetMesCarr", "sbSetMesClock", "edCarrFreqMon", "edClockFreqMon",
    "edAru1Hard",    "edAru1Soft",     "sbRRU1",      "sbRRU2",      "edAru2",      "edDecErrors",
    "iLedVN",        "iLedTH",         "cbRecSource", "bSignal",     "bBitFlow",    "bRecStart",
    "bRecStop",      "edRecFileName",  "edRecFileSize",
};

// A control's caption by its class: label or button text, group box or menu title, action text.
// Anything else gives an empty text, such as a plain page widget, whose caption the caller reads
// from its tab.
QString Caption(QObject* o) {
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    return {};
}

// The items' texts in order, as std::string so gtest can compare and print them.
std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

// Object names of a menu's entries in order, "-" for a separator.
std::vector<std::string> Entries(QMenu* menu) {
    std::vector<std::string> names;
    // Separators have no name worth comparing, so each is written as "-" to keep its place in the
    // order.
    for (QAction* a : menu->actions()) names.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
    return names;
}

// Each control must be found exactly once by name among all descendants and must inherit its
// class. A base class name such as QWidget or QAbstractButton accepts any subclass.
TEST_F(ProgramMainForm, HoldsEveryControlByNameAndKind) {
    QWidget& w = mainWindow();
    for (const NamedKind& c : kControls) {
        // findChildren searches recursively, so a name used twice anywhere in the window shows up
        // as two matches.
        const auto found = w.findChildren<QWidget*>(QString::fromLatin1(c.name));
        // ASSERT stops here because front() below needs a match.
        ASSERT_EQ(found.size(), 1) << c.name << " must exist exactly once";
        EXPECT_TRUE(found.front()->inherits(c.kind)) << c.name << " is a " << found.front()->metaObject()->className()
                                                     << ", not a " << c.kind;
    }
}

// Every name the language switch touches must resolve to an object with a non-empty caption. Every
// menu item needs a text, and every hinted control a tool tip.
TEST_F(ProgramMainForm, EveryTranslatedCaptionAndHintHasItsControl) {
    QWidget& w = mainWindow();
    auto* tabs = control<QTabWidget>(w, "MainPageControl");
    for (const char* name : kCaptioned) {
        QObject* o = w.findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(o, nullptr) << name;
        QString text = Caption(o);
        // A tab page has no caption of its own, so its tab's text is taken instead; indexOf is -1
        // for widgets that are not pages.
        if (auto* page = qobject_cast<QWidget*>(o); page && tabs->indexOf(page) >= 0)
            text = tabs->tabText(tabs->indexOf(page));
        EXPECT_FALSE(text.isEmpty()) << name << " has no caption";
    }
    for (const char* name : kMenus) {
        QMenu* menu = control<QMenu>(w, name);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->title().isEmpty()) << name;
        // Separators have no text and are skipped.
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
            }
        }
    }
    for (const char* name : kHinted) {
        QWidget* c = w.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_FALSE(c->toolTip().isEmpty()) << name << " has no hint";
    }
}

// Each list's items must match in order, text for text. The box must not be editable, so only
// listed values can be chosen.
TEST_F(ProgramMainForm, ListsHoldTheirItemsAndTakeNoTypedText) {
    struct List {
        const char* name;
        std::vector<std::string> items;
    };
    const List lists[] = {
        {"cbModKind", {"ФМ2", "ФМ4"}},
        {"cbFilter",
         {"IBS", "Nyq - 0.2", "Nyq - 0.25", "Nyq - 0.3", "Nyq - 0.4", "Nyq - 0.5", "Nyq - 0.6", "Nyq - 0.4 н.ф.",
          "Nyq - 0.6 н.ф.", "Широкий"}},
        {"cbFapch", {"1/12", "1/25", "1/50", "1/100"}},
        {"cbRecSource", {"АЦП - 16 бит", "I/Q - 8 бит", "I/Q - 16 бит", "Декодер"}},
        {"cbRecDest", {"Файл", "Общая память"}},
        {"ComboBox5", {"НСК К=7", "ССК 1/2 К=36 ФМ2", "DVB-RCS"}},
        {"ComboBox1", {"1/2", "3/4"}},
        {"ComboBox3", {"1/2", "3/4"}},
        {"ComboBox2", {"Аддитивный", "Мультипликативный"}},
        {"ComboBox4", {"12", "16", "53", "55", "57", "106", "108", "110", "212", "214", "216", "188"}},
        {"ComboBox6", {"1/2", "2/3", "3/4", "4/5", "6/7"}},
        {"ComboBox7", {"Прямой", "Обратный"}},
    };
    for (const List& list : lists) {
        QComboBox* box = control<QComboBox>(mainWindow(), list.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Items(box), list.items) << list.name;
        EXPECT_FALSE(box->isEditable()) << list.name;
    }
}

// Each menu's entries by object name, separators included, in order.
TEST_F(ProgramMainForm, MenusHoldTheirItemsInOrderWithShortcuts) {
    QWidget& w = mainWindow();
    using Names = std::vector<std::string>;
    EXPECT_EQ(Entries(control<QMenu>(w, "mFile")),
              (Names{"mOpenConf", "mSaveConf", "-", "N7", "N6", "-", "mOpenDec", "mSaveDec", "-", "mConfig", "-",
                     "mExit"}));
    EXPECT_EQ(Entries(control<QMenu>(w, "mView")),
              (Names{"mVectDiag", "-", "mPanorama", "mSpectr", "-", "mHistogramm"}));
    EXPECT_EQ(Entries(control<QMenu>(w, "mCondition")), (Names{"N8"}));
    EXPECT_EQ(Entries(control<QMenu>(w, "N4")), (Names{"mDBOpen", "mSaveCur"}));
    EXPECT_EQ(Entries(control<QMenu>(w, "mInf")), (Names{"mHelp", "-", "mAbout"}));
    // The menu bar in its order.
    QMenuBar* bar = mainWindow().menuBar();
    Names top;
    for (QAction* a : bar->actions()) top.push_back(a->menu() ? a->menu()->objectName().toStdString() : "?");
    EXPECT_EQ(top, (Names{"mFile", "mView", "mCondition", "N4", "mInf"}));

    // QKeySequence::toString uses the portable text form by default, so these texts compare the
    // same on every platform.
    const std::pair<const char*, const char*> shortcuts[] = {
        {"mOpenConf", "Ctrl+O"}, {"mSaveConf", "Ctrl+S"}, {"mOpenDec", "Ctrl+D"}, {"mSaveDec", "Ctrl+A"},
        {"mVectDiag", "F5"},     {"mPanorama", "F6"},     {"mSpectr", "F7"},     {"mHistogramm", "F8"},
        {"mHelp", "F1"},
    };
    for (const auto& [name, keys] : shortcuts) {
        QAction* a = control<QAction>(w, name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut().toString().toStdString(), keys) << name;
    }
}

// What the window holds right after it is built, before any board is opened.
TEST_F(ProgramMainForm, StateAtCreation) {
    QWidget& w = mainWindow();
    // Pages in order.
    auto* tabs = control<QTabWidget>(w, "MainPageControl");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->widget(0)->objectName(), "tsDem");
    EXPECT_EQ(tabs->widget(1)->objectName(), "tsDec");
    EXPECT_EQ(tabs->widget(2)->objectName(), "tsRec");
    // The demodulator page is the current one.
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* notebook = control<QStackedWidget>(w, "Notebook1");
    ASSERT_EQ(notebook->count(), 3);  // NSK, SSK, DVB-RCS
    // Each decoder page holds its own panels: three panels on page 0, the value list on page 1 and
    // one panel on page 2.
    EXPECT_TRUE(notebook->widget(0)->isAncestorOf(control<QWidget>(w, "CategoryPanel1")));
    EXPECT_TRUE(notebook->widget(0)->isAncestorOf(control<QWidget>(w, "CategoryPanel2")));
    EXPECT_TRUE(notebook->widget(0)->isAncestorOf(control<QWidget>(w, "CategoryPanel3")));
    EXPECT_TRUE(notebook->widget(1)->isAncestorOf(control<QWidget>(w, "ValueListEditor1")));
    EXPECT_TRUE(notebook->widget(2)->isAncestorOf(control<QWidget>(w, "CategoryPanel5")));
    // Where each timer's display lives.
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(control<QWidget>(w, "Edit17")));
    // The measured carrier display sits on the demodulator page as well, and Edit16 on the decoder
    // page.
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(control<QWidget>(w, "edCarrFreqMon")));
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(control<QWidget>(w, "Edit16")));
    // The status displays and the first gain spin sit inside MeasurePanel.
    for (const char* name : {"iLedVN", "iLedTH", "edAru1Hard", "edAru1Soft", "edAru2", "edDecErrors", "sbRRU1"})
        EXPECT_TRUE(control<QWidget>(w, "MeasurePanel")->isAncestorOf(control<QWidget>(w, name))) << name;

    // Displays take no typed text; the tuning edits do.
    for (const char* name : {"edCarrFreqMon", "edClockFreqMon", "edAru1Hard", "edAru1Soft", "edAru2", "edDecErrors",
                             "Edit16", "Edit17", "edRecFileSize", "edRecLost"})
        EXPECT_TRUE(control<QLineEdit>(w, name)->isReadOnly()) << name;
    // The three tuning edits take typing and start enabled.
    for (const char* name : {"edCarrFreq", "edClockFreq", "edPerStep"}) {
        EXPECT_FALSE(control<QLineEdit>(w, name)->isReadOnly()) << name;
        EXPECT_TRUE(control<QLineEdit>(w, name)->isEnabled()) << name;
    }
    // The decoder fields cut no value they are given: their lengths bind typing only (the key
    // filters, tested with the running window).
    for (const char* name : {"Edit1", "Edit2", "Edit4", "Edit10", "Edit12", "Edit13", "Edit14", "Edit15"})
        EXPECT_EQ(control<QLineEdit>(w, name)->maxLength(), QLineEdit().maxLength()) << name;

    // Manual gain spins hidden until their stage is manual; the measurement buttons never work.
    EXPECT_TRUE(control<QWidget>(w, "sbRRU1")->isHidden());
    // isHidden reports only an explicit hide, which is what counts while the window is never
    // shown. isVisible is false for every control then.
    EXPECT_TRUE(control<QWidget>(w, "sbRRU2")->isHidden());
    // The measurement buttons start disabled, and so does the stop-recording button.
    EXPECT_FALSE(control<QWidget>(w, "sbSetMesCarr")->isEnabled());
    EXPECT_FALSE(control<QWidget>(w, "sbSetMesClock")->isEnabled());
    EXPECT_FALSE(control<QWidget>(w, "bRecStop")->isEnabled());
    // The database menu can never be chosen.
    EXPECT_FALSE(control<QMenu>(w, "N4")->menuAction()->isEnabled());
    // Both items of the database menu are disabled as well as the menu itself, while Exit stays
    // enabled.
    EXPECT_FALSE(control<QAction>(w, "mDBOpen")->isEnabled());
    EXPECT_FALSE(control<QAction>(w, "mSaveCur")->isEnabled());
    EXPECT_TRUE(control<QAction>(w, "mExit")->isEnabled());
    // The spin buttons: an up and a down button each.
    for (const char* name : {"sbCarrFreq", "sbClockFreq", "sbRRU1", "sbRRU2"}) {
        // Each spin widget's buttons are named after it with Up and Down appended, such as
        // sbCarrFreqUp and sbCarrFreqDown.
        const std::string up = std::string(name) + "Up", down = std::string(name) + "Down";
        EXPECT_NE(control<QToolButton>(w, up.c_str()), nullptr);
        EXPECT_NE(control<QToolButton>(w, down.c_str()), nullptr);
    }
}

TEST_F(ProgramMainForm, FitsTheFixedWindowSize) {
    // What the layouts need at least, menu bar and status panel included, within 607 x 575.
    const QSize least = mainWindow().layout()->minimumSize();
    EXPECT_LE(least.width(), 607);
    EXPECT_LE(least.height(), 575);
}

// Triggering the Exit item must close the window exactly once.
TEST_F(ProgramMainForm, ExitItemClosesTheWindow) {
    // An event filter that counts the Close events reaching the window.
    struct CloseCount : QObject {
        int closes = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close) ++closes;
            // Returning false lets the event go on to the window, so the close still happens and
            // is only counted.
            return false;
        }
    } counter;
    mainWindow().installEventFilter(&counter);
    control<QAction>(mainWindow(), "mExit")->trigger();
    // The filter is removed before counter, a local, goes out of scope.
    mainWindow().removeEventFilter(&counter);
    EXPECT_EQ(counter.closes, 1);
}

}  // namespace
