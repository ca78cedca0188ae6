// The main window. For now it opens the board it is given and shows it in its caption; the
// board's controls come with the main window's own work.
#ifndef PROGRAM_UI_MAIN_H
#define PROGRAM_UI_MAIN_H

#include <QMainWindow>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "StringsClassUnit.h"

namespace Ui {
class TfmMain;
}

namespace prog {

class TfmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    uint8_t DevNum = 0;   // enumeration index of the board (a command-line number until start-up)
    uint8_t SlotNum = 0;  // low byte of the board's slot number

    bool DeviceOpen() const { return deviceOpen_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    // Start-up cannot go on: the boxes in order, then the program ends with exit code 1.
    void StartupFailed(std::initializer_list<std::string> texts);
    void ReleaseDevice() noexcept;

    std::unique_ptr<Ui::TfmMain> ui;
    std::unique_ptr<TStringsClass> strings_;
    bool shown_ = false;
    bool deviceOpen_ = false;
};

}  // namespace prog

#endif
