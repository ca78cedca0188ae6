#include "forms/Main.h"
#include "base/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QShowEvent>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "forms/MainDecoderTab.h"
#include "forms/MainDemodControls.h"
#include "forms/MainRecordTab.h"
#include "forms/MainStatusPoll.h"
#include "forms/MenuShortcutsFirst.h"
#include "base/ProgramGlobals.h"
#include "app/ProgramStartup.h"
#include "base/ErrorBoxBatch.h"
#include "base/QtGuiPoster.h"
#include "text/RealText.h"
#include "text/Translator.h"
#include "base/SystemDialogs.h"
#include "ui_Main.h"

namespace prog {

namespace {


void SetLamp(QFrame& lamp, TLampState& state, TLamp shown) {
    if (!state.Change(shown)) return;
    switch (shown) {
    case TLamp::On: lamp.setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0); border-radius: 7px;")); break;
    case TLamp::Off: lamp.setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0); border-radius: 7px;")); break;
    case TLamp::Unknown:
        lamp.setStyleSheet(QStringLiteral("background-color: rgb(160, 160, 160); border-radius: 7px;"));
        break;
    }
}

TLamp Lamp(bool on) { return on ? TLamp::On : TLamp::Off; }

// Boxes go to stderr while it lives; the dialogs in use before come back after.
class TQuietDialogs {
public:
    TQuietDialogs() : previous_(Dialogs()) { SetDialogs(&quiet_); }
    ~TQuietDialogs() { SetDialogs(&previous_); }
    TQuietDialogs(const TQuietDialogs&) = delete;
    TQuietDialogs& operator=(const TQuietDialogs&) = delete;

private:
    TSystemDialogs& previous_;
    TStderrDialogs quiet_;
};

}  // namespace

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TfmMain>()) {
    ui->setupUi(this);
    // The menu's shortcuts work from every field (Ctrl+A saves the decoder configuration).
    new TMenuShortcutsFirst(*this);
    // The caption names the board this window opened (the translation tables build it).
    RegisterCaptionBoard(*this, [this] { return TCaptionBoard{DeviceModel, DevNum, SlotNum}; });
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(607, 575);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const std::pair<QTimer*, int> timers[] = {{&HWTimer1, kLampPeriodMs},
                                             {&HWTimer2, kStatusPeriodMs},
                                             {&HWTimer3, kDecoderStatusPeriodMs},
                                             {&HWTimer4, kDecoderErrorsPeriodMs},
                                             {&HWTimer5, kRearmPeriodMs}};
    for (auto [timer, period] : timers) timer->setInterval(period);
    connect(&HWTimer1, &QTimer::timeout, this, [this] { Poll(1, [this] { HWTimer1Timer(); }); });
    connect(&HWTimer2, &QTimer::timeout, this, [this] { Poll(2, [this] { HWTimer2Timer(); }); });
    connect(&HWTimer3, &QTimer::timeout, this, [this] { Poll(3, [this] { HWTimer3Timer(); }); });
    connect(&HWTimer4, &QTimer::timeout, this, [this] { Poll(4, [this] { HWTimer4Timer(); }); });
    connect(&HWTimer5, &QTimer::timeout, this, [this] { Poll(5, [this] { HWTimer5Timer(); }); });
    connect(ui->MainPageControl, &QTabWidget::currentChanged, this,
            [this](int index) { Guarded([&] { MainPageControlChange(index); }); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSessionQuery(); });
    SetLamp(*ui->iLedVN, lampVN_, TLamp::Off);
    SetLamp(*ui->iLedTH, lampTH_, TLamp::Off);
    Guarded([this] { FormCreate(); });
}

TfmMain::~TfmMain() { Shutdown(true); }

QTimer& TfmMain::Timer(int number) {
    QTimer* timers[] = {&HWTimer1, &HWTimer2, &HWTimer3, &HWTimer4, &HWTimer5};
    return *timers[std::clamp(number, 1, 5) - 1];
}

void TfmMain::FormCreate() {
    const QString separator = QLocale::system().decimalPoint();
    if (!separator.isEmpty()) DecimalSep = separator.front().unicode();
}

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    // Any error of the start-up ends it as a failure does: message, no configuration written.
    Guarded([this] {
        if (auto failure = StartupFailureText([this] { FormShow(); })) StartupFailed({*failure});
    });
}

void TfmMain::closeEvent(QCloseEvent* event) {
    Guarded([this] { Shutdown(); });
    event->accept();
    // The program ends with its main window, whatever else is open: a dialog left on screen
    // would keep it running with nothing behind it.
    Dialogs().Terminate(configurationUnsaved_ ? 1 : 0);
}

void TfmMain::EndSessionQuery() {
    sessionEnding_ = true;
    if (QApplication::activeModalWidget()) {
        // Freeing the board under the open box's handler would leave it working on freed objects.
        Dialogs().Terminate(0);
        return;
    }
    close();
}

void TfmMain::StartupFailed(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) ErrorBox(text);
    EndFailed();
}

void TfmMain::EndFailed() {
    running_ = false;
    StopTimers();
    if (store_) store_->Discard();
    Dialogs().Terminate(1);
}

void TfmMain::FormShow() {
    // The board and the program-wide objects, then every window in the configured language (the
    // caption names the board), then the board brought up. A board that cannot be brought up
    // ends the program (the reason has been shown); nothing goes on writing to it.
    if (auto failure = OpenProgramBoard({strings_, board_, decoder_, settings_, store_}, DevNum, SlotNum))
        return StartupFailed(failure->Texts);
    if (Hooks.SetLang) Hooks.SetLang();
    if (!BringUpProgramBoard(*board_)) return EndFailed();

    // The tabs and menus that work on the board, the decoder and the store.
    recordTab_ = std::make_unique<TMainRecordTab>(
        *ui, *board_, *settings_, TRecordHooks{[this] { return ShowEn; }, [this](bool on) { SetRearm(on); }});
    recordTab_->SetDevNum(DevNum);
    decoderTab_ = std::make_unique<TMainDecoderTab>(*ui, *board_, *decoder_, [this] { StartDecoderTimers(); });
    TMenuHooks menuHooks = Hooks.Menu;
    menuHooks.UpdateSChannel = [this] { UpdateSChannel(); };
    menuHooks.Retranslate = [this] {
        if (Hooks.SetLang) Hooks.SetLang();
    };
    menuHooks.BringUpFailed = [this] { EndFailed(); };
    menus_ = std::make_unique<TMainMenus>(*ui, *board_, *store_, *settings_, *recordTab_, *decoderTab_, std::move(menuHooks));

    demod_ = std::make_unique<TMainDemodControls>(
        *ui, *board_,
        TMainDemodControls::THooks{[this] { UpdateSChannel(); },
                                   [this] {
                                       if (Hooks.ShowSignalParams) Hooks.ShowSignalParams();
                                   }},
        this);

    UpdateSChannel();
    UpdateDecoder();
    StartThreads();
    HWTimer1.start();
    HWTimer2.start();
    ui->MainPageControl->setCurrentWidget(ui->tsDem);
    HWTimer5.stop();
    bits_ = std::make_unique<TBitClass>();
    ui->N4->setEnabled(false);
    ui->bRecStop->setEnabled(false);
    running_ = true;

    // The decoder tab's apply, with the tab as UpdateDecoder filled it.
    if (board_->LoadDecOnStart) decoderTab_->bDecLoadClick();
}

void TfmMain::StartThreads() {
    if (!board_ || iqThread_) return;
    poster_ = std::make_unique<TQtGuiPoster>();
    const TRecordChannel::TSetup setup{*board_, SlotNum, *poster_, *this};
    iqThread_ = std::make_unique<TRWThread_IQ>(setup);
    iqThread_->Resume();
    dmdThread_ = std::make_unique<TRWThread_DMD>(setup);
    dmdThread_->Resume();
    board_->ResetRecordCounters = [this] {
        if (iqThread_) iqThread_->ResetCounter();
        if (dmdThread_) dmdThread_->ResetCounter();
    };
    if (recordTab_) recordTab_->SetThreads(iqThread_.get(), dmdThread_.get());
    if (Hooks.ThreadsStarted) Hooks.ThreadsStarted();
}

void TfmMain::StopThreads() {
    if (iqThread_ && Hooks.ThreadsStopping) Hooks.ThreadsStopping();
    if (recordTab_) {
        // A recording ends before its thread (a shared-memory one disconnects).
        if (recordTab_->Recording()) recordTab_->bRecStopClick();
        recordTab_->SetThreads(nullptr, nullptr);
    }
    if (board_) board_->ResetRecordCounters = nullptr;
    // Both are asked to end before either is waited for; each destructor joins its thread (a
    // hand-over it waits for is abandoned, so neither can wait on this thread).
    if (iqThread_) iqThread_->Terminate();
    if (dmdThread_) dmdThread_->Terminate();
    iqThread_.reset();
    dmdThread_.reset();
    if (poster_) poster_->Close();
    poster_.reset();
}

void TfmMain::StartDecoderTimers() {
    if (!running_) return;
    HWTimer3.start();
    HWTimer4.start();
}

void TfmMain::SetRearm(bool on) {
    if (on && running_)
        HWTimer5.start();
    else
        HWTimer5.stop();
}

void TfmMain::StopTimers() {
    for (QTimer* timer : {&HWTimer1, &HWTimer2, &HWTimer3, &HWTimer4, &HWTimer5}) timer->stop();
}

void TfmMain::Shutdown(bool unattended) {
    if (shutDown_) return;
    shutDown_ = true;
    running_ = false;
    StopTimers();
    // Unattended, a box would wait for no one: the sequence's reports go to stderr.
    std::optional<TQuietDialogs> quiet;
    if (unattended || sessionEnding_) quiet.emplace();
    // What the operator left open goes first: a display gives the capture settings back (they
    // are not the operator's to save), a recording closes its file or disconnects, a dialog
    // hands its edits over (the settings dialog's paths are saved) or stops what it started.
    if (board_) {
        if (Hooks.CloseDisplays) Guarded(Hooks.CloseDisplays);
        if (recordTab_ && recordTab_->Recording()) Guarded([this] { recordTab_->bRecStopClick(); });
    }
    if (Hooks.CloseDialogs) Guarded(Hooks.CloseDialogs);
    bits_.reset();
    StopThreads();
    if (store_) {
        // A configuration that cannot be written is reported (Save never throws); the exit goes
        // on either way, and ends with exit code 1 for whoever started the program.
        if (!store_->Save()) configurationUnsaved_ = true;
        store_.reset();
    }
    menus_.reset();
    decoderTab_.reset();
    recordTab_.reset();
    demod_.reset();
    decoder_.reset();
    if (ZandoHWObject == board_.get()) ZandoHWObject = nullptr;
    board_.reset();
    if (ProgramSettingsObject == settings_.get()) ProgramSettingsObject = nullptr;
    settings_.reset();
    if (StringsObject == strings_.get()) StringsObject = nullptr;
    strings_.reset();
}

template <class Tick>
void TfmMain::Poll(int source, Tick&& tick) {
    if (polling_ || !running_ || !board_) return;
    polling_ = true;
    std::vector<std::string> reported;
    {
        TErrorCapture capture;
        Guarded(std::forward<Tick>(tick));
        reported = capture.Take();
    }
    if (!reported.empty()) ShowUnknown(source);
    // A lasting fault shows its box once, not once a tick.
    const std::vector<std::string> boxes = faults_.Judge(source, std::move(reported));
    if (!boxes.empty())
        for (int other = 1; other <= 5; ++other)
            if (Timer(other).isActive()) ShowUnknown(other);
    for (const std::string& text : boxes) Guarded([&] { ReportError(text); });
    polling_ = false;
}

void TfmMain::ShowUnknown(int source) {
    const QString unknown = Q(UnknownText());
    switch (source) {
    case 1:
        SetLamp(*ui->iLedVN, lampVN_, TLamp::Unknown);
        SetLamp(*ui->iLedTH, lampTH_, TLamp::Unknown);
        break;
    case 2:
        for (QLineEdit* edit : {ui->Edit17, ui->edCarrFreqMon, ui->edClockFreqMon}) edit->setText(unknown);
        ShowGains(UnknownGainTexts(board_->LCType, board_->SCRRU1, board_->SCRRU2));
        break;
    case 4:
        ui->edDecErrors->setText(unknown);
        if (decoder_ && decoder_->DecoderType == kDecoderSSK) ui->Edit16->setText(unknown);
        break;
    default:
        break;  // the other ticks show nothing they read
    }
}

void TfmMain::HWTimer1Timer() {
    if (!board_->GetSyncStatus()) return;  // the lamps then read unknown
    SetLamp(*ui->iLedVN, lampVN_, Lamp(board_->SyncCarrFreq));
    SetLamp(*ui->iLedTH, lampTH_, Lamp(board_->SyncClockFreq));
}

void TfmMain::HWTimer2Timer() {
    const TStatusBit status = DemStatusBit(DeviceModel);
    const auto value = board_->TryReadPort(status.Index);
    if (!value) return;
    if (Overheated(status, *value)) {
        HWTimer2.stop();
        WarningBox(ProgramMessage(strings_.get(), kMsgDemOverheat));
        return;
    }
    const auto packets = board_->ReadPacketCounter();
    if (!packets) return;
    ui->Edit17->setText(Q(PacketCounterText(*packets)));
    board_->GetFreqMeasure();
    ui->edCarrFreqMon->setText(Q(MeasuredKHzText(board_->MeasCarrFreq)));
    ui->edClockFreqMon->setText(Q(MeasuredKHzText(board_->MeasClockFreq)));
    board_->ReadARU();
    ShowGains(GainTexts(board_->ARUValue, board_->LCType, board_->SCRRU1, board_->SCRRU2));
}

void TfmMain::ShowGains(const TGainTexts& gains) {
    if (gains.Aru1Hard) ui->edAru1Hard->setText(Q(*gains.Aru1Hard));
    if (gains.Aru1Soft) ui->edAru1Soft->setText(Q(*gains.Aru1Soft));
    ui->edAru2->setText(Q(gains.Aru2));
}

void TfmMain::HWTimer3Timer() {
    const TStatusBit dec = DecStatusBit(DecBase);
    const auto value = board_->TryReadPort(dec.Index);
    if (!value) return;
    if (Overheated(dec, *value)) {
        HWTimer3.stop();
        WarningBox(ProgramMessage(strings_.get(), kMsgDecOverheat));
    }
    if (!HasRSFPGA(DeviceModel) || !board_) return;
    const TStatusBit rs = RSStatusBit(Dec2Base);
    const auto rsValue = board_->TryReadPort(rs.Index);
    if (!rsValue) return;
    if (Overheated(rs, *rsValue)) {
        HWTimer3.stop();
        WarningBox(ProgramMessage(strings_.get(), kMsgRSOverheat));
    }
}

void TfmMain::HWTimer4Timer() {
    if (decoderTab_) decoderTab_->ShowDecoderErrors();
}

void TfmMain::HWTimer5Timer() { board_->SetIQControl(); }

void TfmMain::MainPageControlChange(int index) {
    if (ui->MainPageControl->widget(index) == ui->tsDem && board_) UpdateSChannel();
}

void TfmMain::UpdateSChannel() {
    if (!board_) return;
    TZandoHWClass& b = *board_;
    ui->N4->menuAction()->setVisible(b.DemMode == 0);
    if (b.LCType == 0)
        ui->edAru1Soft->setEnabled(true);
    else if (b.LCType == 1)
        ui->edAru1Soft->setEnabled(false);

    ui->cbModKind->setCurrentIndex(b.SCModKind);
    ui->edCarrFreq->setText(Q(FloatToStr(b.SCCarrFreq)));
    ui->edClockFreq->setText(Q(FloatToStr(b.SCClockFreq)));
    ui->cbFilter->setCurrentIndex(b.SCFilter);
    ui->cbFapch->setCurrentIndex(b.SCFapch);
    ui->edPerStep->setText(Q(FloatToStr(b.SCPerStep)));

    // A box set here runs its handler when its state changes (it stores and writes the same
    // value again); a field value other than 0 and 1 leaves the box alone.
    auto setBox = [](QCheckBox& box, uint8_t value, uint8_t checkedValue) {
        if (value == 0 || value == 1) box.setChecked(value == checkedValue);
    };
    setBox(*ui->cbClkFreqMon, b.SCClockFreqMon, 0);
    setBox(*ui->cbCarFreqMon, b.SCCarrMon, 0);
    setBox(*ui->cbAPCH, b.APCH, 1);
    setBox(*ui->cbPaket, b.Packet, 1);

    // The manual gain boxes follow the stages' modes (a loaded configuration may change them);
    // set without their handlers, which would take new manual values from the readout.
    for (auto [box, spin, manual] : {std::tuple{ui->chbRru1, ui->sbRRU1, b.SCRRU1}, std::tuple{ui->chbRru2, ui->sbRRU2, b.SCRRU2}}) {
        const QSignalBlocker blocker(box);
        box->setChecked(manual == 1);
        spin->setVisible(manual == 1);
    }
    if (demod_) demod_->ShowGainEmphasis();

    if (recordTab_) recordTab_->ShowRecordSettings();
}

bool TfmMain::RecordingIQ() const { return recordTab_ && recordTab_->RecordingIQ(); }

void TfmMain::UpdateDecoder() {
    if (decoderTab_) decoderTab_->UpdateDecoder();
}

void TfmMain::ShowRecordStatus(uint32_t channel, const TRecordStatus& status) {
    if (recordTab_) recordTab_->ShowRecordStatus(channel, status);
}

void TfmMain::RecordStopped(uint32_t channel, const std::string& message) {
    if (recordTab_)
        recordTab_->RecordStopped(channel, message);
    else if (!message.empty())
        ErrorBox(message);
}

void TfmMain::ShowError(const std::string& message) { ErrorBox(message); }

}  // namespace prog
