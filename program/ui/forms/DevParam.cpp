/*
 * Shows what the probe read from the start menu's selected board in a tool window. The fields are
 * refilled from DevArr at SelectedDev each time the window is shown, and the window closes as soon
 * as it loses activation.
 */
#include "forms/DevParam.h"

#include <QEvent>
#include <QShowEvent>

#include "forms/RunUnit.h"
#include "base/ProgramGlobals.h"
#include "base/SystemDialogs.h"
#include "ui_DevParam.h"

namespace prog {

TfmDevParam::TfmDevParam(const TfmRun& fmRun, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmDevParam>()), fmRun_(fmRun) {
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

TfmDevParam::~TfmDevParam() = default;

void TfmDevParam::ShowParameters() {
    // show() on a widget that is already visible sends no new show event, so FormShow is called
    // directly to refresh the fields.
    if (isVisible()) FormShow();
    show();
    raise();
    activateWindow();
}

void TfmDevParam::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TfmDevParam::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only a loss of activation while the window is visible closes it.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        Guarded([this] { FormDeactivate(); });
}

void TfmDevParam::FormShow() {
    const auto selected = static_cast<std::size_t>(fmRun_.SelectedDev);
    // A negative or out-of-range SelectedDev leaves the fields as they were.
    if (fmRun_.SelectedDev < 0 || selected >= fmRun_.DevArr.size()) return;
    const DevsParams& dev = fmRun_.DevArr[selected];
    ui->edDevNum->setText(QString::number(dev.DeviceNum));
    ui->edDevSerial->setText(QString::fromStdString(dev.Serial));
    ui->edModuleVersion->setText(QString::fromStdString(dev.ModuleVersion));
    ui->edLCType->setText(QString::number(dev.LCType));
    // Model M shows "M" whatever DECVersion holds. Otherwise a DECVersion of 0 shows M1, 1 shows
    // M2, and any other value shows "-".
    const char* decoder = dev.DevType == kModelM ? "M" : dev.DECVersion == 0 ? "M1" : dev.DECVersion == 1 ? "M2" : "-";
    ui->edDecoderVersion->setText(QString::fromLatin1(decoder));
    ui->edLCSerial->setText(QString::fromStdString(dev.LCSerial));
    ui->edLCVer->setText(QString::fromStdString(dev.LCVer));
}

// The window goes as soon as another window takes the focus.
void TfmDevParam::FormDeactivate() { close(); }

}  // namespace prog
