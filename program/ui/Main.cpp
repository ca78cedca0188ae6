#include "Main.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QShowEvent>

#include "RunUnitDevices.h"
#include "RunUnitHWFunctions.h"
#include "SystemDialogs.h"
#include "ui_Main.h"

namespace prog {

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TfmMain>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(607, 575);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Guarded([this] { FormCreate(); });
}

TfmMain::~TfmMain() {
    ReleaseDevice();
    if (StringsObject == strings_.get()) StringsObject = nullptr;
}

void TfmMain::FormCreate() {
    const QString separator = QLocale::system().decimalPoint();
    if (!separator.isEmpty()) DecimalSep = separator.front().unicode();
}

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    Guarded([this] { FormShow(); });
}

void TfmMain::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormCloseQuery(); });
    event->accept();
}

void TfmMain::StartupFailed(std::initializer_list<std::string> texts) {
    for (const std::string& text : texts) ErrorBox(text);
    Dialogs().Terminate(1);
}

void TfmMain::FormShow() {
    // Until the configuration is read the language is Russian.
    strings_ = std::make_unique<TStringsClass>();
    StringsObject = strings_.get();
    ProgramDir = ProgramFolder();
    LoadDeviceLibrary(DeviceModel);
    SetRegisterBases(DeviceModel);

    if (EnumeratingBuild().DeviceSupportedCount() == 0) return StartupFailed({strings_->GetStringByNum(51)});
    if (CmdLineValid) {
        // A number past the boards of the model names no board: refused rather than opening
        // whichever board has that enumeration index.
        const auto index = CommandLineDeviceIndex(DevNum, DeviceModel);
        if (!index) return StartupFailed({strings_->GetStringByNum(51)});
        DevNum = *index;
    }

    int32_t result = 0;
    try {
        result = Zando.CreateDeviceInstance(&DevNum);
    } catch (const std::exception& e) {
        return StartupFailed({strings_->GetStringByNum(52), e.what()});
    }
    if (result != 0) return StartupFailed({strings_->GetStringByNum(52), LibraryText(Zando.GetErrorMessage())});
    deviceOpen_ = true;
    SlotNum = static_cast<uint8_t>(Zando.GetDeviceSlotID(&DevNum));

    if (const auto caption = MainFormCaption(strings_->Language, DeviceModel, DevNum, SlotNum))
        setWindowTitle(QString::fromStdString(*caption));
}

void TfmMain::FormCloseQuery() {
    ReleaseDevice();
    if (StringsObject == strings_.get()) StringsObject = nullptr;
    strings_.reset();
}

void TfmMain::ReleaseDevice() noexcept {
    if (!deviceOpen_) return;
    deviceOpen_ = false;
    Guarded([this] { Zando.ReleaseDeviceInstance(&DevNum); });
}

}  // namespace prog
