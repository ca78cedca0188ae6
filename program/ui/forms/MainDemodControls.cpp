/*
 * Wires the demodulator tab's lists, switches, frequency edits and spin buttons, and the manual
 * gain controls, to the board object. Each handler writes the chosen value into a board field,
 * then calls the board method that puts that group into the hardware. Parsing and stepping come
 * from the free functions CarrierOnEnter, ClockOnEnter, StepOnEnter, the spin functions and the
 * gain-mode functions; this class applies their results and redraws through Update. One
 * eventFilter serves every watched widget: it swallows list keys, turns Enter in a frequency edit
 * into an apply, and lets a mouse release choose the first-gain part kept in HardSoft.
 */
#include "forms/MainDemodControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <string>

#include "base/FieldKeyFilter.h"
#include "forms/MainDemodInput.h"
#include "forms/MainStatusPoll.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "ui_Main.h"

namespace prog {

namespace {

// Marks a gain field as the one in manual use: bold red text when on, normal black when off. The
// font and palette are copied, changed and set back whole.
void SetEmphasis(QLineEdit& edit, bool on) {
    QFont font = edit.font();
    font.setBold(on);
    edit.setFont(font);
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Text, on ? QColor(255, 0, 0) : QColor(0, 0, 0));
    edit.setPalette(palette);
}

}  // namespace

// ui and board are held by reference and used by every handler later, so both must outlive this
// object, whose destruction ends the connections made with it as context.
TMainDemodControls::TMainDemodControls(Ui::TfmMain& ui, TZandoHWClass& board, THooks hooks, QObject* parent)
    : QObject(parent), ui_(ui), board_(board), hooks_(std::move(hooks)) {
    ConnectLists();
    ConnectSwitches();
    ConnectFrequencies();
    ConnectGains();
    // Measurement takeover has no function: the two buttons stay disabled.
    ui_.sbSetMesCarr->setEnabled(false);
    ui_.sbSetMesClock->setEnabled(false);
    // BitBtn2 only resets the board's packet counter; no redraw follows.
    connect(ui_.BitBtn2, &QToolButton::clicked, this, [this] {
        Guarded([this] { board_.ResetPacketCounter(); });
    });
    // The hook is tested at click time, so an empty hook makes the button do nothing.
    connect(ui_.bSigParams, &QPushButton::clicked, this, [this] {
        if (hooks_.ShowSignalParams) Guarded(hooks_.ShowSignalParams);
    });
}

// Every redraw goes through the window's UpdateSChannel hook; without it Update does nothing and
// the edits keep what was typed.
void TMainDemodControls::Update() {
    if (hooks_.UpdateSChannel) hooks_.UpdateSChannel();
}

// cbRecSource and cbRecDest get the key filter here too, though only the other three lists are
// connected below.
void TMainDemodControls::ConnectLists() {
    // The lists change by mouse only; a list index set by code runs no handler (activated is
    // the operator's choice alone).
    for (QComboBox* list : {ui_.cbModKind, ui_.cbFilter, ui_.cbFapch, ui_.cbRecSource, ui_.cbRecDest})
        list->installEventFilter(this);
    // The list index is stored as the field value, so the items' order must match the board's
    // codes.
    connect(ui_.cbModKind, &QComboBox::activated, this, [this](int index) {
        Guarded([&] {
            board_.SCModKind = static_cast<uint8_t>(index);
            board_.SetKindOFModulation();
        });
    });
    // The FAPCH choice is written with the same SetKindOFModulation call as the modulation kind.
    connect(ui_.cbFapch, &QComboBox::activated, this, [this](int index) {
        Guarded([&] {
            board_.SCFapch = static_cast<uint8_t>(index);
            board_.SetKindOFModulation();
        });
    });
    // The filter list has its own write, LoadFilter, rather than the modulation write.
    connect(ui_.cbFilter, &QComboBox::activated, this, [this](int index) {
        Guarded([&] {
            board_.SCFilter = static_cast<uint8_t>(index);
            board_.LoadFilter();
        });
    });
}

void TMainDemodControls::ConnectSwitches() {
    // toggled also follows a state set by code, as the refresh from the board object expects:
    // the handler stores the same value again and writes it again.
    connect(ui_.cbClkFreqMon, &QCheckBox::toggled, this, [this](bool checked) {
        Guarded([&] {
            // The two monitor fields are inverted: a checked box stores 0, an unchecked one 1.
            board_.SCClockFreqMon = checked ? 0 : 1;
            board_.SetKindOFModulation();
        });
    });
    connect(ui_.cbCarFreqMon, &QCheckBox::toggled, this, [this](bool checked) {
        Guarded([&] {
            board_.SCCarrMon = checked ? 0 : 1;
            board_.SetKindOFModulation();
        });
    });
    connect(ui_.cbPaket, &QCheckBox::toggled, this, [this](bool checked) {
        Guarded([&] {
            // Packet mode is applied through the correlator, so LoadCorrelator is the write here.
            board_.Packet = checked ? 1 : 0;
            board_.LoadCorrelator();
        });
    });
    connect(ui_.cbAPCH, &QCheckBox::toggled, this, [this](bool checked) {
        Guarded([&] {
            // APCH is applied through WriteFreq, the frequency write.
            board_.APCH = checked ? 1 : 0;
            board_.WriteFreq();
        });
    });
}

void TMainDemodControls::ConnectFrequencies() {
    // One TFieldKeyFilter decides with FilterNumericKey which characters reach the three edits and
    // shows the numbers-only box when it refuses one.
    auto* keys = new TFieldKeyFilter(
        this, [](char32_t ch) { return FilterNumericKey(ch); },
        [] {
            Guarded([] { Dialogs().MessageBox(ProgramMessage(kMsgOnlyNumbers), {}, TMsgIcon::Information, TMsgButtons::Ok); });
        });
    for (QLineEdit* edit : {ui_.edCarrFreq, ui_.edClockFreq, ui_.edPerStep}) {
        // Each edit gets two filters: Watch for typed characters, and this object's eventFilter
        // for Enter.
        keys->Watch(edit);
        edit->installEventFilter(this);
    }
    connect(ui_.sbCarrFreqUp, &QToolButton::clicked, this, [this] { Guarded([this] { CarrierSpin(true); }); });
    connect(ui_.sbCarrFreqDown, &QToolButton::clicked, this, [this] { Guarded([this] { CarrierSpin(false); }); });
    connect(ui_.sbClockFreqUp, &QToolButton::clicked, this, [this] { Guarded([this] { ClockSpin(true); }); });
    connect(ui_.sbClockFreqDown, &QToolButton::clicked, this, [this] { Guarded([this] { ClockSpin(false); }); });
}

void TMainDemodControls::ConnectGains() {
    // The manual-gain spin pairs start hidden; Gain1Mode and Gain2Mode show them when SCRRU1 or
    // SCRRU2 becomes 1. The first-gain fields are watched for mouse releases.
    ui_.sbRRU1->setVisible(false);
    ui_.sbRRU2->setVisible(false);
    ui_.edAru1Hard->installEventFilter(this);
    ui_.edAru1Soft->installEventFilter(this);
    // clicked, not toggled: only an operator click changes a gain mode, so setting these boxes
    // from code writes nothing to the board.
    connect(ui_.chbRru1, &QCheckBox::clicked, this, [this](bool checked) { Guarded([&] { Gain1Mode(checked); }); });
    connect(ui_.chbRru2, &QCheckBox::clicked, this, [this](bool checked) { Guarded([&] { Gain2Mode(checked); }); });
    connect(ui_.sbRRU1Up, &QToolButton::clicked, this, [this] { Guarded([this] { Gain1Spin(true); }); });
    connect(ui_.sbRRU1Down, &QToolButton::clicked, this, [this] { Guarded([this] { Gain1Spin(false); }); });
    connect(ui_.sbRRU2Up, &QToolButton::clicked, this, [this] { Guarded([this] { Gain2Spin(true); }); });
    connect(ui_.sbRRU2Down, &QToolButton::clicked, this, [this] { Guarded([this] { Gain2Spin(false); }); });
}

// Returning true stops the event: list keys stop here except Tab and Backtab, edit keys stop only
// when EnterKey used them, and everything else goes to the base class.
bool TMainDemodControls::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (qobject_cast<QComboBox*>(watched)) {
            // Focus may still move on.
            return key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) return EnterKey(*edit, key);
    }
    // Only in manual first-gain mode does a click on the hard or soft field choose the part the
    // spin buttons step; the old HardSoft is passed in, and the release itself is not consumed.
    if (event->type() == QEvent::MouseButtonRelease && board_.SCRRU1 == 1) {
        if (watched == ui_.edAru1Hard || watched == ui_.edAru1Soft) {
            HardSoft = ChooseGain1Part(watched == ui_.edAru1Soft, board_.SCRRU1, board_.LCType, HardSoft);
            ShowGainEmphasis();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Any key but Return or Enter, or any edit but the three frequency edits (the first-gain edits are
// filtered too), returns false so the key goes on to the widget.
bool TMainDemodControls::EnterKey(QLineEdit& edit, const QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    if (&edit != ui_.edCarrFreq && &edit != ui_.edClockFreq && &edit != ui_.edPerStep) return false;
    Guarded([&] {
        if (&edit == ui_.edCarrFreq) ApplyCarrier();
        else if (&edit == ui_.edClockFreq) ApplyClock();
        else ApplyStep();
    });
    // true whatever the apply did, so Enter never reaches the edit.
    return true;
}

void TMainDemodControls::ApplyCarrier() {
    // CarrierOnEnter parses the text for the current DemMode into a value, an optional message and
    // a redraw flag; the value goes to the board even after a message.
    const TEnteredValue entered = CarrierOnEnter(ui_.edCarrFreq->text().toStdString(), board_.DemMode);
    if (entered.Message) WarningBox(ProgramMessage(*entered.Message));
    // A refused carrier gives way to the one in force.
    const bool taken = board_.SetCarrierFreq(entered.Value);
    // With none of the three conditions the edit keeps the typed text as it is.
    if (!taken || entered.Refresh || entered.Message) Update();
}

void TMainDemodControls::ApplyClock() {
    const TEnteredValue entered = ClockOnEnter(ui_.edClockFreq->text().toStdString());
    if (entered.Message) WarningBox(ProgramMessage(*entered.Message));
    // SetClockFreq's result is not read, so the redraw here depends only on the parser's result.
    board_.SetClockFreq(entered.Value);
    if (entered.Refresh || entered.Message) Update();
}

void TMainDemodControls::ApplyStep() {
    const TEnteredValue entered = StepOnEnter(ui_.edPerStep->text().toStdString());
    if (entered.Message) WarningBox(ProgramMessage(*entered.Message));
    // The step is only stored; it takes effect at the next spin click, which reads SCPerStep.
    board_.SCPerStep = entered.Value;
    if (entered.Refresh || entered.Message) Update();
}

void TMainDemodControls::CarrierSpin(bool up) {
    // prog:: selects the free function, which the member's own name would hide; it steps from the
    // board's current carrier, not from the edit text, and Update then shows the result.
    board_.SetCarrierFreq(prog::CarrierSpin(board_.SCCarrFreq, board_.SCPerStep, board_.DemMode, up ? TSpin::Up : TSpin::Down));
    Update();
}

void TMainDemodControls::ClockSpin(bool up) {
    board_.SetClockFreq(prog::ClockSpin(board_.SCClockFreq, board_.SCPerStep, up ? TSpin::Up : TSpin::Down));
    Update();
}

void TMainDemodControls::Gain1Mode(bool checked) {
    // An empty result changes nothing. Otherwise the mode and any hard, soft and part values it
    // carries are stored before SetARU1 writes them, and the spin pair's visibility follows
    // SCRRU1.
    const auto mode = Gain1ModeClick(checked, board_.LCType, board_.ARUValue);
    if (!mode) return;
    board_.SCRRU1 = mode->SCRRU1;
    if (mode->HARU1) board_.HARU1 = *mode->HARU1;
    if (mode->SARU1) board_.SARU1 = *mode->SARU1;
    if (mode->HardSoft) HardSoft = *mode->HardSoft;
    ui_.sbRRU1->setVisible(board_.SCRRU1 == 1);
    board_.SetARU1();
    ShowGainEmphasis();
}

void TMainDemodControls::Gain2Mode(bool checked) {
    // The second gain always yields a mode, with no soft part and no HardSoft.
    const TGain2Mode mode = Gain2ModeClick(checked, board_.ARUValue);
    board_.SCRRU2 = mode.SCRRU2;
    if (mode.HARU2) board_.HARU2 = *mode.HARU2;
    ui_.sbRRU2->setVisible(board_.SCRRU2 == 1);
    board_.SetARU2();
    ShowGainEmphasis();
}

void TMainDemodControls::Gain1Spin(bool up) {
    // An empty step writes nothing; otherwise step->Soft picks which first-gain field takes the
    // value.
    const auto step = prog::Gain1Spin(HardSoft, board_.LCType, board_.ARUValue, up ? TSpin::Up : TSpin::Down);
    if (!step) return;
    (step->Soft ? board_.SARU1 : board_.HARU1) = step->Value;
    board_.SetARU1();
}

void TMainDemodControls::Gain2Spin(bool up) {
    board_.HARU2 = prog::Gain2Spin(board_.ARUValue, up ? TSpin::Up : TSpin::Down);
    board_.SetARU2();
}

void TMainDemodControls::ShowGainEmphasis() {
    // GainEmphasis decides from SCRRU1, HardSoft and SCRRU2 which of the three fields is marked;
    // called after each mode change and each HardSoft choice.
    const TGainEmphasis emphasis = GainEmphasis(board_.SCRRU1, HardSoft, board_.SCRRU2);
    SetEmphasis(*ui_.edAru1Hard, emphasis.Aru1Hard);
    SetEmphasis(*ui_.edAru1Soft, emphasis.Aru1Soft);
    SetEmphasis(*ui_.edAru2, emphasis.Aru2);
}

}  // namespace prog
