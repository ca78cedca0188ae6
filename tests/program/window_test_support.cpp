/*
 * Builds the fixtures for the offscreen window tests: one QApplication for the whole process, a
 * fresh set of the program's windows for each test, and helpers that find the run window's grid,
 * cells and buttons by object name and drive them with QTest mouse input. HandOver answers a
 * display's request for a buffer by delivering it from a worker thread, while QTest::qWaitFor
 * keeps the test thread's event loop turning. LiveDisplayTest builds an IQ record thread and the
 * display capture on the fixture's board, and tears them down in a fixed order before the board
 * fixture.
 */
#include "window_test_support.h"

#include <QMouseEvent>

#include <atomic>
#include <stop_token>
#include <thread>

// LeakSanitizer: fontconfig, which Qt loads to find fonts, keeps a cache it never frees.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace program_test {

void EnsureApplication() {
    // These are static because QApplication keeps argc and argv by reference for its whole life,
    // and locals of this function would dangle once it returns.
    static int argc = 1;
    static char name[] = "test_program_windows";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);  // lives as long as the process
}

bool HandOver(prog::TDisplayHandover& handover, std::span<const std::byte> buffer) {
    constexpr int kBoundMs = 30000;
    // Nothing is delivered unless a display has asked first; if no request comes within 30 s, the
    // result is false and the buffer goes unused.
    if (!QTest::qWaitFor([&] { return handover.Requested(); }, kBoundMs)) return false;
    // The served count is taken before delivery so that the last check can tell this delivery's
    // service apart from an earlier one.
    const uint64_t served = handover.Served();
    std::atomic<bool> done{false};
    // Deliver runs on its own thread because the service happens on this thread's event loop,
    // which qWaitFor keeps turning while it polls done.
    std::jthread thread([&](std::stop_token stop) {
        handover.Deliver(buffer, stop);
        done = true;
    });
    // Past the bound the wait is abandoned (the thread's stop is requested as it is joined).
    return QTest::qWaitFor([&] { return done.load(); }, kBoundMs) && handover.Served() > served;
}

void ProgramWindowTest::SetUp() {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    EnsureApplication();
    windows = std::make_unique<prog::TProgramWindows>();
    // Every test starts with the run window's admin check answering 1.
    run().UserAdminCheck = [] { return 1; };
}

void ProgramWindowTest::TearDown() {
    windows.reset();
    ProgramTest::TearDown();
}

std::string ProgramWindowTest::cell(int row, int col) {
    const QTableWidgetItem* item = grid()->item(row, col);
    return item ? item->text().toStdString() : std::string("<none>");
}

QColor ProgramWindowTest::background(int row, int col) {
    const QTableWidgetItem* item = grid()->item(row, col);
    return item ? item->background().color() : QColor();
}

QRadioButton* ProgramWindowTest::radio(int row) {
    QWidget* cellWidget = grid()->cellWidget(row, 0);
    // The radio button sits inside the widget placed in column 0, not in a table item; the result
    // is null when the row has none.
    return cellWidget ? cellWidget->findChild<QRadioButton*>() : nullptr;
}

void ProgramWindowTest::doubleClick(int row, int col) {
    QTableWidget* table = grid();
    // visualRect is in viewport coordinates, so both clicks go to the viewport, where the table
    // takes its mouse input.
    const QRect rect = table->visualRect(table->model()->index(row, col));
    // As a mouse does it: the first click, then the second as a double click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void ProgramWindowTest::click(QWidget& window, const char* button) {
    QAbstractButton* b = control<QAbstractButton>(window, button);
    // control has already recorded a failure for a missing button, so the click is simply skipped.
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

void SendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &e);
}

void LiveDisplayTest::StartIQ(uint8_t slot) {
    iq = std::make_unique<prog::TRWThread_IQ>(prog::TRecordChannel::TSetup{*board, slot, poster, view});
    capture = std::make_unique<prog::TDisplayCapture>(
        *board, prog::TDisplayHost{{}, [this](bool on) { settingsEnabled = on; }, [this](bool on) { showEn = on; }});
}

void LiveDisplayTest::StopIQ() {
    if (iq) iq->Terminate();
}

void LiveDisplayTest::TearDown() {
    // The thread is stopped and the poster closed before either object is destroyed, and the board
    // fixture goes last.
    StopIQ();
    poster.Close();
    iq.reset();
    capture.reset();
    BoardWrapperTest::TearDown();
}

}  // namespace program_test
