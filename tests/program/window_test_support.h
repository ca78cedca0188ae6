// Offscreen window tests: one QApplication per test process and every window of the program.
#ifndef TESTS_PROGRAM_WINDOW_TEST_SUPPORT_H
#define TESTS_PROGRAM_WINDOW_TEST_SUPPORT_H

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "record/RecordChannel.h"

#include "displays/DisplayCapture.h"
#include "displays/DisplayHandover.h"
#include "record/IQRWThreadUnit.h"
#include "app/ProgramWindows.h"
#include "base/QtGuiPoster.h"
#include "board_wrapper_support.h"
#include "program_test_support.h"

namespace program_test {

// Whether a window text holds a Cyrillic letter (the Russian interface's mark).
inline bool HasCyrillic(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x400 && c.unicode() <= 0x4FF) return true;
    return false;
}

// What a record thread shows, kept for the test: the texts of its boxes and of the recordings
// that stopped by themselves.
class TCollectingRecordView : public prog::TRecordView {
public:
    void ShowRecordStatus(uint32_t, const prog::TRecordStatus&) override {}
    void RecordStopped(uint32_t, const std::string& message) override { errors.push_back(message); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> errors;
};

// The one QApplication of the test process (made at the first call, lives as long as the process).
void EnsureApplication();

// Hands `buffer` over to the displays as the IQ record thread does: once a display asks for one,
// from a thread of its own, served on this thread's event loop. False when no display asked or
// the hand-over was not served within a generous bound.
bool HandOver(prog::TDisplayHandover& handover, std::span<const std::byte> buffer);

// Sends `widget` one mouse event at `at` (its own coordinates), as a pointer held over it gives
// them: QTest's clicks cannot move with a button held.
void SendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons);

class ProgramWindowTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    prog::TfmRun& run() { return *windows->fmRun; }
    prog::TfmMain& mainWindow() { return *windows->fmMain; }
    prog::TfmDevParam& devParam() { return *windows->fmDevParam; }

    template <class T>
    T* control(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableWidget* grid() { return control<QTableWidget>(run(), "asgRunDevGrid"); }
    std::string cell(int row, int col);
    QColor background(int row, int col);
    QRadioButton* radio(int row);
    void doubleClick(int row, int col);
    void click(QWidget& window, const char* button);

    std::unique_ptr<prog::TProgramWindows> windows;
};

// A board brought up with its IQ record thread and the displays' shared capture, for the tests
// of one display window (the window is the test's own; it goes before the thread). The thread
// runs (Resume) only for the tests of the live board's buffers; the others hand synthetic
// buffers over through its hand-over (HandOver).
class LiveDisplayTest : public BoardWrapperTest {
protected:
    // Makes the IQ record thread of the opened board (slot: the board's), not yet running, and
    // the capture.
    void StartIQ(uint8_t slot);
    // Ends the thread's work; the test's window goes after this and before TearDown.
    void StopIQ();
    void TearDown() override;

    prog::TQtGuiPoster poster;
    TCollectingRecordView view;
    std::unique_ptr<prog::TRWThread_IQ> iq;
    std::unique_ptr<prog::TDisplayCapture> capture;
    bool settingsEnabled = true;  // what the capture said of the settings item
    bool showEn = false;          // and of the main window's ShowEn
};

}  // namespace program_test

#endif
