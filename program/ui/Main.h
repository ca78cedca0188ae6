// The main window. For now it opens the board it is given, brings it up through the board
// object and shows it in its caption; the board's controls come with the main window's own work.
#ifndef PROGRAM_UI_MAIN_H
#define PROGRAM_UI_MAIN_H

#include <QMainWindow>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "StringsClassUnit.h"
#include "ZandoHWClass.h"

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

    // The board object exists: it owns the open device until the window closes.
    bool DeviceOpen() const { return board_ != nullptr; }
    TZandoHWClass* Board() const { return board_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    // Start-up cannot go on: the boxes in order, then the program ends with exit code 1.
    void StartupFailed(std::initializer_list<std::string> texts);
    // Frees the board object (its destructor stops the master and releases the device once).
    void FreeBoard() noexcept;

    std::unique_ptr<Ui::TfmMain> ui;
    std::unique_ptr<TStringsClass> strings_;
    std::unique_ptr<TZandoHWClass> board_;
    bool shown_ = false;
};

}  // namespace prog

#endif
