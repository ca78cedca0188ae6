// The signal-parameter dialog: the two unique words the correlator searches for (one symbol per
// grid cell), the unique-word length, the start phase, the packet delay and the second gain's two
// time constants. Shown, it reads them from the board object; applied, it writes them back, has
// the board reload its tables, correlator and second gain, and closes. Closed by its frame, it
// changes nothing. Modeless; created once at program start.
#ifndef PROGRAM_UI_SIGPUNIT_H
#define PROGRAM_UI_SIGPUNIT_H

#include <QWidget>

#include <memory>

#include "forms/DialogLinks.h"
#include "forms/UniqueWordGrid.h"

class QTableWidget;

namespace Ui {
class TfmSignalP;
}

namespace prog {

class TfmSignalP : public QWidget {
    Q_OBJECT

public:
    explicit TfmSignalP(TDialogLinks links, QWidget* parent = nullptr);
    ~TfmSignalP() override;

    // Shows the dialog without making it modal (brought to the front when already shown).
    void ShowDialog();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void BitBtn1Click();
    // A key typed into grid `which` (0 sgUW1, 1 sgUW2).
    void GridKeyPress(int which, char32_t key);
    void PaintGrid(int which);
    QTableWidget* Grid(int which) const;

    std::unique_ptr<Ui::TfmSignalP> ui;
    TDialogLinks links_;
    TUniqueWordGrid grids_[2];
    // Raised by every key typed into either grid, lowered by the advance it causes.
    int entryFlag_ = 0;
};

}  // namespace prog

#endif
