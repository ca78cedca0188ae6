#include "Main.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QShowEvent>

#include "BoardDefaults.h"
#include "FirmwareFolders.h"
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
    FreeBoard();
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
    // From here the board object owns the open device and releases it.
    board_ = std::make_unique<TZandoHWClass>();
    ZandoHWObject = board_.get();
    board_->DeviceNum = DevNum;
    SlotNum = static_cast<uint8_t>(Zando.GetDeviceSlotID(&DevNum));
    // The settings a first start has; the configuration store reads the board's file over them.
    ApplyDefaultSettings(*board_);

    if (const auto caption = MainFormCaption(strings_->Language, DeviceModel, DevNum, SlotNum))
        setWindowTitle(QString::fromStdString(*caption));

    ChooseDecoderGeneration(board_->DeviceNum);
    ChooseFirmwareFolders();
    // A board that cannot be brought up ends the program (the reason has been shown); nothing
    // goes on writing to it.
    if (!board_->InitializeHW()) Dialogs().Terminate(1);
}

void TfmMain::FormCloseQuery() {
    if (StringsObject == strings_.get()) StringsObject = nullptr;
    strings_.reset();
    FreeBoard();
}

void TfmMain::FreeBoard() noexcept {
    if (ZandoHWObject == board_.get()) ZandoHWObject = nullptr;
    board_.reset();
}

}  // namespace prog
