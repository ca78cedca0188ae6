// The device-parameter window: what the start menu's probe read from one board.
#ifndef PROGRAM_UI_DEVPARAM_H
#define PROGRAM_UI_DEVPARAM_H

#include <QWidget>

#include <memory>

namespace Ui {
class TfmDevParam;
}

namespace prog {

class TfmRun;

class TfmDevParam : public QWidget {
    Q_OBJECT

public:
    explicit TfmDevParam(const TfmRun& fmRun, QWidget* parent = nullptr);
    ~TfmDevParam() override;

    // Shows the window for the start menu's SelectedDev (refreshed when it is already shown).
    void ShowParameters();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShow();
    void FormDeactivate();

    std::unique_ptr<Ui::TfmDevParam> ui;
    const TfmRun& fmRun_;
};

}  // namespace prog

#endif
