// The number and hex fields' key filter driven through a real line edit: every editing key and
// shortcut does what it does in any line edit; a character the field cannot hold is dropped with
// the field's message; the typing limit binds typing, never a value set by the program.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/FieldKeyFilter.h"
#include "window_test_support.h"

using namespace prog;

namespace {

// Counts the key presses that reach the edit past the field's filter (installed before it, so
// it runs after it).
class TKeySpy final : public QObject {
public:
    // Key codes of the presses that got past the field's filter, in arrival order; each case
    // clears them.
    std::vector<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
        // Returning false passes every event on to the edit, so the spy only watches.
        return false;
    }
};

// One key click: a key and the modifiers held with it, none by default.
struct TPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct TKeyCase {
    const char* what;
    std::vector<TPress> presses;
    std::string text;  // the edit's text after the presses ("12345" with the cursor after "1" before)
    bool reached;      // the last press reached the edit
    int messages;      // the field's message shown
};

class FieldKeyFilterTest : public ::testing::Test {
protected:
    // Makes the application before the edit, since no widget can be built without one. It installs
    // the spy ahead of the filter, because Qt runs an object's filters newest first. The
    // classifier takes digits, drops '+' and refuses anything else. The typing limit is 6.
    void SetUp() override {
        program_test::EnsureApplication();
        edit_ = std::make_unique<QLineEdit>();
        QLineEdit& edit = *edit_;
        edit.installEventFilter(&spy);
        keys = new TFieldKeyFilter(
            &edit,
            [](char32_t c) {
                // Digits are taken; with the cursor after "1" in "12345", Key_7 gives "172345".
                if (c >= U'0' && c <= U'9') return TKeyVerdict::Take;
                // '+' is dropped and gives no message. Any other character, such as 'x' or a
                // blank, is refused and calls the message callback once.
                return c == U'+' ? TKeyVerdict::Drop : TKeyVerdict::Refuse;
            },
            [this] { ++messages; }, 6);
        keys->Watch(&edit);
    }

    // Declared before edit_ so that it is destroyed after the edit it filters, as members are
    // destroyed in reverse order.
    TKeySpy spy;
    std::unique_ptr<QLineEdit> edit_;  // made once the application exists
    TFieldKeyFilter* keys = nullptr;
    // Counts calls to the field's message callback; each case resets it.
    int messages = 0;
};

TEST_F(FieldKeyFilterTest, EditingKeysAndShortcutsWorkAndOnlyForeignCharactersAreRefused) {
    QLineEdit& edit = *edit_;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const TKeyCase cases[] = {
        {"Delete deletes forward", {{Qt::Key_Delete}}, "1345", true, 0},
        {"Backspace", {{Qt::Key_Backspace}}, "2345", true, 0},
        {"a digit is typed", {{Qt::Key_7}}, "172345", true, 0},
        {"arrows and Home, End", {{Qt::Key_Right}, {Qt::Key_Home}, {Qt::Key_End}, {Qt::Key_Left}, {Qt::Key_9}},
         "123495", true, 0},
        {"Tab", {{Qt::Key_Tab}}, "12345", true, 0},
        {"Backtab", {{Qt::Key_Backtab, Qt::ShiftModifier}}, "12345", true, 0},
        {"Escape", {{Qt::Key_Escape}}, "12345", true, 0},
        {"Enter", {{Qt::Key_Return}}, "12345", true, 0},
        {"Ctrl+A, Ctrl+X cuts all", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, "", true, 0},
        {"Ctrl+Z undoes the cut", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}, {Qt::Key_Z, ctrl}}, "12345", true, 0},
        {"Ctrl+C, Ctrl+V pastes",
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_C, ctrl}, {Qt::Key_End}, {Qt::Key_V, ctrl}},
         "123452", true, 0},
        {"Shift+End, Delete", {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Delete}}, "1", true, 0},
        {"a letter is refused with the message", {{Qt::Key_X}}, "12345", false, 1},
        {"a blank is refused", {{Qt::Key_Space}}, "12345", false, 1},
        {"a sign the field ignores is dropped silently", {{Qt::Key_Plus}}, "12345", false, 0},
    };
    // Every case starts from "12345" with the cursor at 1, so the cases do not depend on each
    // other. In the arrows case, Right, Home, End and Left leave the cursor at 4, and 9 then gives
    // "123495". In the paste case, Shift+Right selects "2" and End pastes it, reaching exactly six
    // characters.
    for (const TKeyCase& c : cases) {
        edit.setText(QStringLiteral("12345"));
        edit.setCursorPosition(1);
        spy.keys.clear();
        messages = 0;
        for (const TPress& p : c.presses) QTest::keyClick(&edit, p.key, p.modifiers);
        EXPECT_EQ(edit.text().toStdString(), c.text) << c.what;
        // A refused or dropped press never reaches the spy, so after the clear the key list stays
        // empty or ends with another key, and reached is false.
        EXPECT_EQ(!spy.keys.empty() && spy.keys.back() == c.presses.back().key, c.reached) << c.what;
        EXPECT_EQ(messages, c.messages) << c.what;
    }
}

// Typing past the limit is refused silently. Over a selection, the limit counts what is left after
// the replacement. Selecting "12" in "123456" and typing 9 leaves five characters, so only one 7
// of "77" fits.
TEST_F(FieldKeyFilterTest, TheLimitBindsTypingAndAValueSetByTheProgramIsShownWhole) {
    QLineEdit& edit = *edit_;
    edit.setText(QStringLiteral("12345678"));
    EXPECT_EQ(edit.text(), QStringLiteral("12345678"));
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_9);
    EXPECT_EQ(edit.text(), QStringLiteral("12345678"));
    EXPECT_EQ(messages, 0);
    // A selection is replaced, so typing over it is within the limit.
    edit.setText(QStringLiteral("123456"));
    edit.setSelection(0, 2);
    QTest::keyClick(&edit, Qt::Key_9);
    EXPECT_EQ(edit.text(), QStringLiteral("93456"));
    QTest::keyClicks(&edit, QStringLiteral("77"));
    EXPECT_EQ(edit.text(), QStringLiteral("973456"));
    // A pasted text is not cut either: it is read whole on Enter.
    QApplication::clipboard()->setText(QStringLiteral("0123456789"));
    edit.clear();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("0123456789"));
}

// A text the program set longer than the limit raises the cap to its own length, so it can be
// edited without growing. A shorter or emptied text brings the limit of 6 back.
TEST_F(FieldKeyFilterTest, AValueLongerThanTheLimitIsEditedInPlace) {
    QLineEdit& edit = *edit_;
    const struct {
        const char* what;
        std::function<void()> act;
        const char* text;
    } steps[] = {
        {"the program shows eight digits in a field that types six", [&] { edit.setText("12345678"); }, "12345678"},
        {"the last digit selected and typed over",
         [&] {
             // Selects only the eighth digit, so typing over it keeps the length at eight.
             edit.setSelection(7, 1);
             QTest::keyClick(&edit, Qt::Key_9);
         },
         "12345679"},
        {"Backspace, then a digit typed again",
         [&] {
             QTest::keyClick(&edit, Qt::Key_Backspace);
             QTest::keyClick(&edit, Qt::Key_0);
         },
         "12345670"},
        {"but not one past what the field held", [&] { QTest::keyClick(&edit, Qt::Key_1); }, "12345670"},
        {"Delete in the middle, then typed again",
         [&] {
             // After Delete at position 2 the text has seven characters, so one digit may be typed
             // back.
             edit.setCursorPosition(2);
             QTest::keyClick(&edit, Qt::Key_Delete);
             QTest::keyClick(&edit, Qt::Key_5);
         },
         "12545670"},
        {"the same text set again by the program, then Backspace and a digit",
         [&] {
             edit.setText("12545670");
             edit.end(false);
             QTest::keyClick(&edit, Qt::Key_Backspace);
             QTest::keyClick(&edit, Qt::Key_3);
         },
         "12545673"},
        {"a shorter value set by the program brings the limit back",
         [&] {
             edit.setText("12");
             edit.end(false);
             QTest::keyClicks(&edit, "3456789");
         },
         "123456"},
        {"also after the program emptied the field",
         [&] {
             edit.setText("12345678");
             edit.clear();
             QTest::keyClicks(&edit, "1234567");
         },
         "123456"},
        {"a pasted text: what Backspace took is typed again, nothing more",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("0123456789"));
             edit.selectAll();
             QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
             QTest::keyClick(&edit, Qt::Key_Backspace);
             // Backspace left nine of the ten pasted characters, so of "12" only "1" fits.
             QTest::keyClicks(&edit, "12");
         },
         "0123456781"},
    };
    // The steps run in order on one edit, and each one starts from the text the previous step
    // left.
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(edit.text().toStdString(), step.text) << step.what;
    }
    EXPECT_EQ(messages, 0) << "a length is no wrong character";
}

}  // namespace
