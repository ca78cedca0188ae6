// The simulator dialog: loads a waveform file into the board's built-in test signal generator,
// sets its carrier and clock, and starts it; closing the dialog, whatever the way, stops it.
// Stays on top of the other windows. Modeless; created once at program start.
#ifndef PROGRAM_UI_IMITUNIT_H
#define PROGRAM_UI_IMITUNIT_H

#include <QWidget>

#include <memory>

#include "forms/DialogLinks.h"

namespace Ui {
class TfmImit;
}

namespace prog {

class TfmImit : public QWidget {
    Q_OBJECT

public:
    explicit TfmImit(TDialogLinks links, QWidget* parent = nullptr);
    ~TfmImit() override;

    // Shows the dialog without making it modal (brought to the front when already shown).
    void ShowDialog();
    // Shows the settings' file name, carrier and clock again (after a working-mode change held
    // the carrier).
    void ShowSettings();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void bPathClick();
    void BitBtn1Click();
    void FormCloseQuery();

    std::unique_ptr<Ui::TfmImit> ui;
    TDialogLinks links_;
};

}  // namespace prog

#endif
