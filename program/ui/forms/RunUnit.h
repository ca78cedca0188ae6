// The start menu: lists the boards the driver presents, probes each through the library, and
// opens the main window for the board the operator picks.
#ifndef PROGRAM_UI_RUNUNIT_H
#define PROGRAM_UI_RUNUNIT_H

#include <QButtonGroup>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "board/RunUnitDevices.h"

namespace Ui {
class TfmRun;
}

namespace prog {

class TfmMain;

class TfmRun : public QWidget {
    Q_OBJECT

public:
    explicit TfmRun(TfmMain& fmMain, QWidget* parent = nullptr);
    ~TfmRun() override;

    int32_t SelectedDev = 0;                   // DevArr entry the device-parameter window shows
    std::array<DevsParams, kDevArrSize> DevArr;  // entry k: grid row k + 1
    int32_t PrevSelectedRow = -1;              // grid row highlighted last

    // The rights check before the first scan of each showing (replaceable for tests).
    std::function<int()> UserAdminCheck;

    // Event handlers, named as the start menu's events.
    void btnRescanClick();
    void btnConnectClick();
    void Button4Click();
    void asgRunDevGridRadioButtonClick(int ACol, int ARow);
    void asgRunDevGridDblClickCell(int ARow, int ACol);

signals:
    // The operator asked for the parameters of DevArr[SelectedDev].
    void DeviceParametersRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void SetCell(int row, int col, const QString& text);
    void AddRadioButton(int row);
    int CheckedRow() const;

    std::unique_ptr<Ui::TfmRun> ui;
    TfmMain& fmMain_;
    QButtonGroup radios_;
};

}  // namespace prog

#endif
