/*
 * Runs the settings dialog. The constructor connects each control to its handler through Guarded,
 * makes the dialog preview every key of its children, and adds per-field key filters. A show
 * requested by the program (FormShow) loads the board's identity, limit and flags, and the paths.
 * It also rebuilds the register page and starts the temperature readout. List choices are written
 * to the board object at once, while the path fields go to the settings on close (FormCloseQuery).
 * The register page either reads once or polls through TimerReg, and the poll button's caption
 * follows regs_->Polling().
 */
#include "forms/Options.h"
#include "base/QtText.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "base/FieldKeyFilter.h"
#include "forms/MainDemodInput.h"
#include "limits/StoredText.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "text/Translations.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "ui_Options.h"

namespace prog {

namespace {


// The poll button at rest shows its own caption ("Чтение" / "Read"); kMsgReading only where the
// caption has no row.
std::string ReadCaption(const TStringsClass* strings) {
    // With no translation object the caption is looked up for Russian.
    const uint8_t language = strings ? strings->Language : kLangRussian;
    // The first bReadReg Caption row of the fmOptions table that yields text for this language
    // wins; rows without a text for it are passed over.
    if (const TTranslationTable* table = FindTranslationTable("fmOptions")) {
        for (const TTranslationRow& row : table->rows) {
            if (row.control != "bReadReg" || row.property != TTextProperty::Caption) continue;
            if (auto text = TranslatedText(row, language, {})) return *text;
        }
    }
    // Reached when the table is missing or no row gave a text.
    return ProgramMessage(strings, kMsgReading);
}

// True when the pressed key is itself a modifier. PreviewKey hands this to the gesture counter
// together with the key and the Ctrl/Shift state.
bool ModifierOnly(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return true;
    default: return false;
    }
}

}  // namespace

TfmOptions::TfmOptions(TDialogLinks links, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmOptions>()), links_(std::move(links)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The register tab starts hidden; only ShowRegisterPage makes it visible again.
    ui->pcOptions->setTabVisible(ui->pcOptions->indexOf(ui->tbRegs), false);
    // Children by name, so that the dialog's timers can be found like its controls.
    TempTimer.setParent(this);
    TimerReg.setParent(this);
    TempTimer.setObjectName(QStringLiteral("TempTimer"));
    // TempTimerTimer stops the timer and restarts it itself, so the 1000 ms is the gap between
    // readouts, not a fixed rate.
    TempTimer.setInterval(1000);
    TimerReg.setObjectName(QStringLiteral("TimerReg"));
    TimerReg.setInterval(100);
    // Timer ticks go through Guarded just as the control handlers do.
    connect(&TempTimer, &QTimer::timeout, this, [this] { Guarded([this] { TempTimerTimer(); }); });
    connect(&TimerReg, &QTimer::timeout, this, [this] { Guarded([this] { TimerRegTimer(); }); });

    // QComboBox::activated is emitted only for a choice made by the user, so UpdtFace's
    // setCurrentIndex calls never write back to the board.
    connect(ui->cbLang, &QComboBox::activated, this, [this](int i) { Guarded([&] { cbLangChange(i); }); });
    connect(ui->cbInverse, &QComboBox::activated, this, [this](int i) { Guarded([&] { cbInverseChange(i); }); });
    connect(ui->cbDemMode, &QComboBox::activated, this, [this](int i) { Guarded([&] { cbDemModeChange(i); }); });
    connect(ui->cbSNRKind, &QComboBox::activated, this, [this](int i) { Guarded([&] { cbSNRKindChange(i); }); });
    // clicked, unlike toggled, is not emitted by setChecked, so FormShow can load the flag without
    // triggering this handler.
    connect(ui->cbLoadDecoder, &QCheckBox::clicked, this, [this](bool c) { Guarded([&] { cbLoadDecoderClick(c); }); });
    connect(ui->bPath, &QPushButton::clicked, this, [this] { Guarded([this] { bPathClick(); }); });
    connect(ui->bPath2, &QPushButton::clicked, this, [this] { Guarded([this] { bPath2Click(); }); });
    connect(ui->bPath3, &QPushButton::clicked, this, [this] { Guarded([this] { bPath3Click(); }); });
    connect(ui->bWriteReg, &QPushButton::clicked, this, [this] { Guarded([this] { bWriteRegClick(); }); });
    connect(ui->bReadReg, &QPushButton::clicked, this, [this] { Guarded([this] { bReadRegClick(); }); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    // The register edits show capitals. Replaced as an edit of the operator's, not set: the text
    // stays his (the typing limit keeps what the field held).
    for (QLineEdit* edit : {ui->edWriteAdr, ui->edWriteVal, ui->edReadAdr}) {
        // textEdited comes only from user edits. The equality check also ends the handler at once
        // if the replacement comes back here with text already in capitals.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper == text) return;
            // The insert leaves the cursor at the end, so the position taken before it is
            // restored; for example, typing "a" at position 1 of "1F" keeps the cursor after the
            // new "A".
            const int cursor = edit->cursorPosition();
            edit->selectAll();
            edit->insert(upper);
            edit->setCursorPosition(cursor);
        });
    }
    // Key preview over every control.
    installEventFilter(this);
    // Only the children that exist at this point are watched; a widget added later is not
    // previewed.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // The fields' own key filters run before the preview (the last installed filter runs first).
    auto* limitKeys = new TFieldKeyFilter(
        this, FilterLimitKey,
        [this] {
            Guarded([this] {
                // The translation object may be null; ProgramMessage receives it as it is.
                const TStringsClass* strings = links_.Strings();
                Dialogs().MessageBox(ProgramMessage(strings, kMsgOnlyNumbers), {},
                                     TMsgIcon::Information, TMsgButtons::Ok);
            });
        });
    limitKeys->Watch(ui->edMaxARU2);
    // Register addresses and values: eight hex digits typed at most, other characters dropped.
    auto* registerKeys = new TFieldKeyFilter(this, RegisterKey, {}, 8);
    for (QLineEdit* edit : {ui->edWriteAdr, ui->edWriteVal, ui->edReadAdr}) registerKeys->Watch(edit);
}

TfmOptions::~TfmOptions() = default;

// raise and activateWindow bring an already visible dialog to the front, because show alone does
// nothing to it.
void TfmOptions::ShowDialog() {
    show();
    raise();
    activateWindow();
}

// The change handlers also check captureOwned_, so a choice that gets through while the lists are
// disabled is still ignored.
void TfmOptions::SetCaptureOwned(bool owned) {
    captureOwned_ = owned;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->cbDemMode, ui->Label12, ui->cbInverse, ui->Label5})
        w->setEnabled(!owned);
}

void TfmOptions::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised, so the
    // fields are reloaded only when the program itself shows the dialog.
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TfmOptions::closeEvent(QCloseEvent* event) {
    // FormCloseQuery stops the poll and takes over the paths; the close is then always accepted.
    Guarded([this] { FormCloseQuery(); });
    // FormClose.
    TempTimer.stop();
    event->accept();
}

void TfmOptions::FormShow() {
    // The gesture count restarts with each showing, so presses from an earlier one do not count
    // toward the register page.
    gesture_.Clear();
    ui->pcOptions->setCurrentIndex(0);
    TZandoHWClass* board = links_.Board();
    const TProgramSettings* settings = links_.Settings();
    // Cleared first, so that with no board the identity fields stay empty instead of keeping a
    // previous board's values.
    ui->edHWSN->clear();
    ui->edMSN->clear();
    if (board) {
        const TZandoHWClass::TIdentity identity = board->ReadIdentity();
        ui->edHWSN->setText(Q(identity.Serial));
        ui->edMSN->setText(Q(identity.Version));
        ui->edMaxARU2->setText(QString::number(board->MaxARU2));
        ui->cbLoadDecoder->setChecked(board->LoadDecOnStart);
        // The register page is rebuilt on every show, with the board and DeviceModel current at
        // that time. Without a board it is reset, which makes the register buttons do nothing.
        regs_.emplace(*board, DeviceModel);
    } else {
        regs_.reset();
    }
    ui->edPath->setText(settings ? Q(settings->SignalPath) : QString());
    ui->edPath2->setText(settings ? Q(settings->BitFlowPath) : QString());
    ui->edPath3->setText(Q(DBaseDir));
    // A poll left over from before is stopped, so the caption set next reads as at rest.
    TimerReg.stop();
    SetPollCaption();
    UpdtFace();
    // The first readout follows one interval after the show.
    TempTimer.start();
}

void TfmOptions::UpdtFace() {
    if (const TZandoHWClass* board = links_.Board()) {
        // The board's fields are used directly as list indices. Without a board the three lists
        // keep whatever they showed before.
        ui->cbInverse->setCurrentIndex(board->SCInverse);
        ui->cbDemMode->setCurrentIndex(board->DemMode);
        ui->cbSNRKind->setCurrentIndex(board->SNRKind);
    }
    if (const TStringsClass* strings = links_.Strings()) ui->cbLang->setCurrentIndex(strings->Language);
}

void TfmOptions::cbLangChange(int index) {
    TStringsClass* strings = links_.Strings();
    if (!strings || index < 0) return;
    // The language is stored before the callback, so the translation it triggers already uses the
    // new one.
    strings->Language = static_cast<uint8_t>(index);
    if (OnLanguageChanged) OnLanguageChanged();
    // The translation may have replaced the lists' texts.
    UpdtFace();
}

void TfmOptions::cbInverseChange(int index) {
    TZandoHWClass* board = links_.Board();
    // A negative index means no item; nothing is written while a display owns the capture.
    if (!board || index < 0 || captureOwned_) return;
    SetClockInversion(*board, static_cast<uint8_t>(index));
}

void TfmOptions::cbDemModeChange(int index) {
    TZandoHWClass* board = links_.Board();
    if (!board || index < 0 || captureOwned_) return;
    // The callback runs only when SetWorkingMode reports that the mode was applied.
    if (!SetWorkingMode(*board, links_.Settings(), static_cast<uint8_t>(index))) return;
    if (OnWorkingModeChanged) OnWorkingModeChanged();
}

void TfmOptions::cbSNRKindChange(int index) {
    // Stored straight into the board object, with no further step.
    if (TZandoHWClass* board = links_.Board(); board && index >= 0) board->SNRKind = static_cast<uint8_t>(index);
}

void TfmOptions::cbLoadDecoderClick(bool checked) {
    if (TZandoHWClass* board = links_.Board()) board->LoadDecOnStart = checked;
}

void TfmOptions::edMaxARU2Enter() {
    TZandoHWClass* board = links_.Board();
    if (!board) return;
    // The limit in force, not the text typed (5000, 12.5 and the like are held or replaced).
    ui->edMaxARU2->setText(QString::number(ApplyMaxARU2(*board, S(ui->edMaxARU2->text()))));
}

void TfmOptions::TempTimerTimer() {
    // Stopped during the read: a failure's box must not be followed by another one a second later.
    TempTimer.stop();
    // No board: the timer stays stopped until the next show.
    TZandoHWClass* board = links_.Board();
    if (!board) return;
    const TTemperatures t = ReadTemperatures(*board);
    // Each temperature is optional; a missing one leaves its field's previous text.
    if (t.Dem) ui->edDemTemp->setText(Q(*t.Dem));
    if (t.Dec) ui->edDecTemp->setText(Q(*t.Dec));
    // A failing read is reported once; the next show starts the readout again.
    if (!t.Failed && isVisible()) TempTimer.start();
}

void TfmOptions::bPathClick() {
    const auto name = Dialogs().OpenFileName({}, {}, ViewerProgramFilter());
    if (!name) return;  // a cancel keeps the path
    // The chosen name is turned into its storable form first, so the settings and the field hold
    // the same text.
    const std::string path = StorableText(*name);
    if (TProgramSettings* settings = links_.Settings()) settings->SignalPath = path;
    ui->edPath->setText(Q(path));
}

void TfmOptions::bPath2Click() {
    // Starts the browse in the program folder's Data subfolder.
    const auto name = Dialogs().OpenFileName({}, ProgramDir + "Data/", ViewerProgramFilter());
    if (!name) return;
    const std::string path = StorableText(*name);
    if (TProgramSettings* settings = links_.Settings()) settings->BitFlowPath = path;
    ui->edPath2->setText(Q(path));
}

void TfmOptions::bPath3Click() {
    const auto folder = Dialogs().BrowseFolder({}, S(ui->edPath3->text()));
    // Only the field changes here; DBaseDir takes the folder when the dialog closes.
    if (folder) ui->edPath3->setText(Q(StorableText(FolderWithSeparator(*folder))));
}

void TfmOptions::bWriteRegClick() {
    // The address and value texts are passed exactly as typed; with no register page nothing
    // happens.
    if (regs_) regs_->Write(S(ui->edWriteAdr->text()), S(ui->edWriteVal->text()));
}

void TfmOptions::bReadRegClick() {
    if (!regs_) return;
    // With the poll box unchecked the button reads once. An empty address, or a failed read,
    // leaves the output as it was.
    if (!ui->cbTimerReg->isChecked()) {
        const std::string address = S(ui->edReadAdr->text());
        if (address.empty()) return;
        const auto value = regs_->Read(address);
        if (!value) return;
        ui->mReadReg->clear();
        ui->mReadReg->setPlainText(Q(SingleReadText(*value)));
        return;
    }
    // TogglePoll returning true means polling has begun: the output is cleared and ticks start.
    // False means the poll has ended.
    if (regs_->TogglePoll()) {
        ui->mReadReg->clear();
        TimerReg.start();
    } else {
        TimerReg.stop();
    }
    SetPollCaption();
}

void TfmOptions::TimerRegTimer() {
    // Stopped while the tick runs and restarted only if polling goes on, so ticks never overlap.
    TimerReg.stop();
    if (!regs_) return;
    // The address is read anew on each tick, so a change in the field affects the next reading.
    if (const auto line = regs_->PollTick(S(ui->edReadAdr->text()))) ui->mReadReg->appendPlainText(Q(*line));
    // Once the page reports the poll has ended, the button gets its read caption back.
    if (regs_->Polling())
        TimerReg.start();
    else
        SetPollCaption();
}

void TfmOptions::SetPollCaption() {
    // Without a register page the button shows the read caption.
    const bool polling = regs_ && regs_->Polling();
    const TStringsClass* strings = links_.Strings();
    ui->bReadReg->setText(Q(polling ? ProgramMessage(strings, kMsgStop) : ReadCaption(strings)));
}

void TfmOptions::BitBtn1Click() {
    // close() runs closeEvent, and so FormCloseQuery, before the callback refreshes the main
    // window.
    close();
    if (OnCloseButton) OnCloseButton();
}

void TfmOptions::FormCloseQuery() {
    // The poll is stopped both here and in the page itself, so a tick cannot arrive after closing.
    TimerReg.stop();
    if (regs_) regs_->StopPoll();
    SetPollCaption();
    // The paths as the settings keep them, and the fields show them so.
    auto keep = [](QLineEdit& field) {
        const std::string kept = StorableText(S(field.text()));
        field.setText(Q(kept));
        return kept;
    };
    if (TProgramSettings* settings = links_.Settings()) {
        settings->BitFlowPath = keep(*ui->edPath2);
        settings->SignalPath = keep(*ui->edPath);
    }
    // DBaseDir is taken even when there is no settings object.
    DBaseDir = keep(*ui->edPath3);
}

void TfmOptions::ShowRegisterPage() { ui->pcOptions->setTabVisible(ui->pcOptions->indexOf(ui->tbRegs), true); }

bool TfmOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // A key a control leaves goes on to its parents, which are watched too: seen once.
        auto* target = qobject_cast<QWidget*>(watched);
        // Qt passes a key left by a control on to its parents, and each parent goes through this
        // filter too. When the same event reaches an ancestor of the control that saw it last, it
        // passes unpreviewed, so each key is judged once.
        if (event == lastKey_ && lastKeyTarget_ && target && target != lastKeyTarget_ &&
            target->isAncestorOf(lastKeyTarget_))
            return QWidget::eventFilter(watched, event);
        // Remembered before the preview, so the propagation check above applies to this key's
        // later passes.
        lastKey_ = event;
        lastKeyTarget_ = target;
        bool taken = false;
        Guarded([&] { taken = PreviewKey(watched, static_cast<QKeyEvent*>(event)); });
        if (taken) return true;
    }
    // The mode lists change only by choosing an item.
    if (event->type() == QEvent::Wheel && (watched == ui->cbInverse || watched == ui->cbDemMode)) return true;
    return QWidget::eventFilter(watched, event);
}

bool TfmOptions::PreviewKey(QObject* watched, QKeyEvent* key) {
    // Only R counts as a key for the gesture; any other key is given as 0 together with its
    // modifier state. When the counter reports the gesture complete, the register tab appears and
    // the key is taken.
    if (gesture_.Press(static_cast<char32_t>(key->key() == Qt::Key_R ? 'R' : 0),
                       key->modifiers().testFlag(Qt::ControlModifier), key->modifiers().testFlag(Qt::ShiftModifier),
                       ModifierOnly(*key))) {
        ShowRegisterPage();
        return true;
    }
    // Escape acts like the close button, from any control.
    if (key->key() == Qt::Key_Escape) {
        BitBtn1Click();
        return true;
    }
    // The mode lists take no keys other than Tab and Backtab, so arrows and typing cannot change
    // the mode while focus can still move on.
    if (watched == ui->cbInverse || watched == ui->cbDemMode)
        return key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
    // Enter reads the limit; in the register edits it does nothing (the buttons act).
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl+Enter, and every key other than Enter, go on to the control.
    if (!enter || key->modifiers().testFlag(Qt::ControlModifier)) return false;
    if (watched == ui->edMaxARU2) {
        edMaxARU2Enter();
        return true;
    }
    // Enter is swallowed in the register edits and passed on everywhere else.
    return watched == ui->edWriteAdr || watched == ui->edWriteVal || watched == ui->edReadAdr;
}

}  // namespace prog
