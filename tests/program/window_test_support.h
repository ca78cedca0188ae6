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
#include <string>

#include "ProgramWindows.h"
#include "program_test_support.h"

namespace program_test {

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

}  // namespace program_test

#endif
