/*
 * The main window's decoder tab: the constructor enables the tab's controls and wires each widget
 * straight to a field of the decoder object, so a list pick, a check-box click or Enter in an edit
 * writes that field at once. UpdateDecoder runs the other way, filling the widgets from the
 * decoder with updating_ set so the list handlers do not write back. ReadTab and StoreFields
 * gather the tab's values together and store them through StoreDecoderTab, and bDecLoadClick hands
 * that store to ApplyDecoder. The SSK page adds a grid filled from the decoder's Addr and PLen
 * arrays, whose row picks copy into the address and length edits; ShowDecoderErrors serves the
 * status timer.
 */
#include "forms/MainDecoderTab.h"
#include "base/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include "board/DecoderApply.h"
#include "board/DecoderUnit.h"
#include "text/RealText.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "base/FieldKeyFilter.h"
#include "forms/MainStatusPoll.h"
#include "ui_Main.h"

namespace prog {

namespace {


// An empty value leaves the box as it is, so the view can skip a flag it has nothing for.
void SetCheck(QCheckBox* box, const std::optional<bool>& value) {
    if (value) box->setChecked(*value);
}

// An out-of-range code, such as -1 or a code past the list's end, leaves the current pick
// unchanged instead of clearing the list.
void SetIndex(QComboBox* list, int index) {
    if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
}

}  // namespace

TMainDecoderTab::TMainDecoderTab(Ui::TfmMain& ui, TZandoHWClass& board, TDecoderClass& decoder,
                                 std::function<void()> startDecoderTimers)
    : ui_(ui),
      board_(board),
      decoder_(decoder),
      startDecoderTimers_(std::move(startDecoderTimers)),
      digits_(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this)),
      // Five hex digits typed at most; a longer value from a file is shown whole and edited in place.
      hexKeys_(new TFieldKeyFilter(
          this, HexFieldKey,
          [] {
              // Runs when the hex filter refuses a key: the hex-only warning box.
              Guarded([] {
                  WarningBox(ProgramMessage(kMsgHexOnly));
              });
          },
          kHexTypingLimit)) {
    // Every child widget of the decoder page is enabled, whatever state the form file gave it.
    for (QWidget* w : ui_.tsDec->findChildren<QWidget*>()) w->setEnabled(true);
    // The type list also turns the notebook to the matching page, even while UpdateDecoder fills
    // the tab, but DecoderType is written only on a user pick.
    connect(ui_.ComboBox5, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 (no current item) would show no page and store 255 in DecoderType.
        if (index < 0) return;
        ui_.Notebook1->setCurrentIndex(index);
        if (!updating_) decoder_.DecoderType = static_cast<uint8_t>(index);
    });
    ConnectNskPage();
    ConnectSskPage();
    ConnectDvbPage();
    connect(ui_.bDecLoad, &QPushButton::clicked, this, [this] { Guarded([this] { bDecLoadClick(); }); });
}

// One TUWord per panel: packet size up to kMaxPacketSize with five digits typed, shift up to
// kMaxShift with three, and four hex scrambler fields.
void TMainDecoderTab::ConnectUniqueWord(const TUniqueWordEdits& edits, TDecoderClass::TUWord& word) {
    ConnectList(edits.Speed, word.Speed);
    ConnectDecimal(edits.PacketSize, 5, kMaxPacketSize, edits.PacketSizeName, word.PacketSize);
    ConnectHex(edits.IQPolynomial, word.ADD_SCR_IQ_Pol);
    ConnectHex(edits.IQSet, word.ADD_SCR_IQ_Set);
    ConnectDecimal(edits.Shift, 3, kMaxShift, edits.ShiftName, word.INF_SCR_Set_Shift);
    ConnectHex(edits.InfPolynomial, word.Inf_SCR_Pol);
    ConnectHex(edits.InfSet, word.Inf_SCR_Set);
}

void TMainDecoderTab::ConnectList(QComboBox* box, uint8_t& field) {
    // The field is captured by reference, so the decoder object must outlive this tab's
    // connections.
    connect(box, &QComboBox::currentIndexChanged, this, [this, &field](int index) {
        if (!updating_ && index >= 0) field = static_cast<uint8_t>(index);
    });
}

void TMainDecoderTab::ConnectFlag(QCheckBox* box, QCheckBox* twin, uint8_t& field) {
    // Only clicked (a user click) triggers this; setChecked on the twin does not emit clicked, so
    // the two boxes never call each other back.
    connect(box, &QCheckBox::clicked, this, [&field, twin](bool checked) {
        field = checked ? 1 : 0;
        if (twin) twin->setChecked(checked);
    });
}

template <typename TField>
void TMainDecoderTab::ConnectDecimal(QLineEdit* edit, int typingLimit, uint32_t max, TDecoderField name,
                                     TField& field) {
    // One validator is shared by every decimal edit; the filter below has no refusal box, since
    // the validator drops non-digits silently.
    edit->setValidator(digits_);
    // The validator keeps letters out silently; the filter holds the typing limit.
    auto* keys = new TFieldKeyFilter(this, DecimalFieldKey, {}, typingLimit);
    keys->Watch(edit);
    // After Enter the edit is rewritten from the field, so a refused text is replaced by the value
    // still in force.
    connect(edit, &QLineEdit::returnPressed, this, [this, edit, max, name, &field] {
        Guarded([&] { DecimalEntered(edit, max, name, [&field](uint32_t v) { field = static_cast<TField>(v); }); });
        // The value in force, also after a refused text (the field kept its value).
        edit->setText(Q(DecimalFieldText(field)));
    });
}

void TMainDecoderTab::ConnectHex(QLineEdit* edit, uint32_t& field) {
    hexKeys_->Watch(edit);
    // No refusal step: whatever HexFieldValue makes of the text is stored, then the edit shows it
    // formatted by HexFieldText.
    connect(edit, &QLineEdit::returnPressed, this, [edit, &field] {
        field = HexFieldValue(edit->text().toStdString());
        edit->setText(Q(HexFieldText(field)));
    });
}

void TMainDecoderTab::ConnectNskPage() {
    // The unique words' panels fold away by their title's check box: the first open, the second
    // folded, as the tab starts.
    for (QGroupBox* panel : {ui_.CategoryPanel1, ui_.CategoryPanel2}) {
        panel->setCheckable(true);
        connect(panel, &QGroupBox::toggled, this, [panel](bool open) {
            for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setVisible(open);
        });
    }
    ui_.CategoryPanel1->setChecked(true);
    // Unchecking emits toggled, which hides the second panel's direct children at start.
    ui_.CategoryPanel2->setChecked(false);

    // The two panels feed UWord_1 and UWord_2; the field names tell a refusal which word's edit it
    // concerns.
    ConnectUniqueWord({ui_.ComboBox1, ui_.Edit1, ui_.Edit2, ui_.Edit3, ui_.Edit4, ui_.Edit5, ui_.Edit6,
                       TDecoderField::Word1PacketSize, TDecoderField::Word1Shift},
                      decoder_.UWord_1);
    ConnectUniqueWord({ui_.ComboBox3, ui_.Edit7, ui_.Edit8, ui_.Edit9, ui_.Edit10, ui_.Edit11, ui_.Edit12,
                       TDecoderField::Word2PacketSize, TDecoderField::Word2Shift},
                      decoder_.UWord_2);

    ConnectDecimal(ui_.Edit13, 5, kMaxPacketSize, TDecoderField::OutPacketSize, decoder_.OutPacketSize);
    ConnectList(ui_.ComboBox2, decoder_.Inf_SCR_Type);
    // Twin boxes on the NSK and DVB-RCS pages edit one field and show it alike.
    ConnectFlag(ui_.CheckBox1, ui_.CheckBox5, decoder_.ABBA);
    ConnectFlag(ui_.CheckBox2, ui_.CheckBox6, decoder_.SpectrInv);
}

void TMainDecoderTab::ConnectSskPage() {
    // Display only: ShowDecoderErrors writes the SSK packet count here.
    ui_.Edit16->setReadOnly(true);
    ConnectFlag(ui_.CheckBox3, nullptr, decoder_.SSK.Inv);
    ConnectFlag(ui_.CheckBox4, nullptr, decoder_.SSK.Tail);
    // SSK address: at most four digits typed and at most kMaxSSKAddres; the length allows five
    // digits up to kMaxSSKLen.
    ConnectDecimal(ui_.Edit14, 4, kMaxSSKAddres, TDecoderField::SSKAddres, decoder_.SSK.Addres);
    ConnectDecimal(ui_.Edit15, 5, kMaxSSKLen, TDecoderField::SSKLen, decoder_.SSK.Len);

    QTableWidget* grid = ui_.ValueListEditor1;
    // Cells cannot be edited and one whole row is selected at a time; the values reach the edits
    // only through cellPressed.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid, &QTableWidget::cellPressed, this, [this](int row, int) {
        // Only a left-button press copies the row into the edits.
        if (QApplication::mouseButtons() & Qt::LeftButton) Guarded([this, row] { PickTableRow(row); });
    });
    connect(ui_.BitBtn1, &QToolButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
}

void TMainDecoderTab::ConnectDvbPage() {
    // The DVB-RCS lists hold codes the decoder takes: no typed text.
    for (QComboBox* list : {ui_.ComboBox4, ui_.ComboBox6, ui_.ComboBox7}) list->setEditable(false);
    ConnectFlag(ui_.CheckBox5, ui_.CheckBox1, decoder_.ABBA);
    ConnectFlag(ui_.CheckBox6, ui_.CheckBox2, decoder_.SpectrInv);
}

// On a refusal the store callback is not called, so the field keeps its value, and the
// TStoreResult carries the reason, the limit and the field name so the warning reads like
// StoreFields' refusals.
void TMainDecoderTab::DecimalEntered(QLineEdit* edit, uint32_t max, TDecoderField name,
                                     const std::function<void(uint32_t)>& store) {
    const TDecimalRead read = ReadDecimal(edit->text().toStdString(), max);
    if (read.Result == TDecimalRead::TResult::Ok) {
        store(read.Value);
        return;
    }
    TStoreResult failure;
    failure.Ok = false;
    failure.Failure = read.Result;
    failure.Max = max;
    failure.Field = name;
    WarningBox(StoreFailureText(failure));
}

// Only the list handlers need updating_: the check boxes react to clicked and the edits to Enter,
// and neither fires on setChecked or setText.
void TMainDecoderTab::UpdateDecoder() {
    const TDecoderTabTexts t = DecoderTabView(decoder_);
    updating_ = true;
    // A negative type leaves the type list and the notebook page as they were.
    if (t.DecoderType >= 0) {
        ui_.ComboBox5->setCurrentIndex(t.DecoderType);
        ui_.Notebook1->setCurrentIndex(t.DecoderType);
    }
    ui_.Edit13->setText(Q(t.OutPacketSize));
    SetCheck(ui_.CheckBox1, t.ABBA);
    SetCheck(ui_.CheckBox5, t.ABBA);
    SetCheck(ui_.CheckBox2, t.SpectrInv);
    SetCheck(ui_.CheckBox6, t.SpectrInv);
    SetIndex(ui_.ComboBox2, t.InfScrType);
    auto word = [](const TDecoderTabTexts::TWord& w, QComboBox* speed, QLineEdit* size, QLineEdit* addPol,
                   QLineEdit* addSet, QLineEdit* shift, QLineEdit* infPol, QLineEdit* infSet) {
        SetIndex(speed, w.Speed);
        size->setText(Q(w.PacketSize));
        addPol->setText(Q(w.AddPol));
        addSet->setText(Q(w.AddSet));
        shift->setText(Q(w.Shift));
        infPol->setText(Q(w.InfPol));
        infSet->setText(Q(w.InfSet));
    };
    word(t.Word1, ui_.ComboBox1, ui_.Edit1, ui_.Edit2, ui_.Edit3, ui_.Edit4, ui_.Edit5, ui_.Edit6);
    word(t.Word2, ui_.ComboBox3, ui_.Edit7, ui_.Edit8, ui_.Edit9, ui_.Edit10, ui_.Edit11, ui_.Edit12);
    SetCheck(ui_.CheckBox3, t.SSKInv);
    SetCheck(ui_.CheckBox4, t.SSKTail);
    ui_.Edit14->setText(Q(t.SSKAddres));
    ui_.Edit15->setText(Q(t.SSKLen));
    SetIndex(ui_.ComboBox4, t.DvbPacketSize);
    SetIndex(ui_.ComboBox6, t.DvbRate);
    SetIndex(ui_.ComboBox7, t.DvbOrder);
    updating_ = false;
}

TDecoderTabTexts TMainDecoderTab::ReadTab() const {
    auto s = [](const QLineEdit* e) { return e->text().toStdString(); };
    TDecoderTabTexts t;
    // Lists report -1 when they have no current item; StoreDecoderTab receives that as it is.
    t.DecoderType = ui_.ComboBox5->currentIndex();
    t.OutPacketSize = s(ui_.Edit13);
    t.InfScrType = ui_.ComboBox2->currentIndex();
    t.Word1 = {ui_.ComboBox1->currentIndex(), s(ui_.Edit1), s(ui_.Edit2), s(ui_.Edit3),
               s(ui_.Edit4), s(ui_.Edit5), s(ui_.Edit6)};
    t.Word2 = {ui_.ComboBox3->currentIndex(), s(ui_.Edit7), s(ui_.Edit8), s(ui_.Edit9),
               s(ui_.Edit10), s(ui_.Edit11), s(ui_.Edit12)};
    t.SSKInv = ui_.CheckBox3->isChecked();
    t.SSKTail = ui_.CheckBox4->isChecked();
    t.SSKAddres = s(ui_.Edit14);
    t.SSKLen = s(ui_.Edit15);
    t.DvbPacketSize = ui_.ComboBox4->currentIndex();
    t.DvbRate = ui_.ComboBox6->currentIndex();
    t.DvbOrder = ui_.ComboBox7->currentIndex();
    return t;
}

bool TMainDecoderTab::StoreFields() {
    // Whether a refusal leaves earlier fields stored is up to StoreDecoderTab; here it only shows
    // its warning and passes on Ok.
    const TStoreResult result = StoreDecoderTab(ReadTab(), decoder_);
    if (!result.Ok) WarningBox(StoreFailureText(result));
    return result.Ok;
}

bool TMainDecoderTab::SaveDecCfg() {
    if (!StoreFields()) return false;
    const bool loaded = decoder_.LoadDecoder();
    // DECLoaded is only ever set here, never cleared, so a failed load keeps the earlier state.
    if (loaded) board_.DECLoaded = true;
    return loaded;
}

bool TMainDecoderTab::bDecLoadClick() {
    TDecoderApplyHooks hooks;
    hooks.StoreFields = [this] { return StoreFields(); };
    hooks.StartDecoderTimers = startDecoderTimers_;
    // ApplyDecoder drives the sequence; it reaches this tab's fields only through the StoreFields
    // hook and the main window's timers through StartDecoderTimers.
    return ApplyDecoder(board_, decoder_, hooks);
}

void TMainDecoderTab::RefreshTable() {
    QTableWidget* grid = ui_.ValueListEditor1;
    // clearContents deletes the old items; the row count follows Addr, and PLen is read at the
    // same indexes, so it must be at least as long as Addr.
    grid->clearContents();
    grid->setRowCount(static_cast<int>(decoder_.Addr.size()));
    for (size_t i = 0; i < decoder_.Addr.size(); ++i) {
        const int row = static_cast<int>(i);
        grid->setItem(row, 0, new QTableWidgetItem(Q(DecimalFieldText(decoder_.Addr[i]))));
        grid->setItem(row, 1, new QTableWidgetItem(Q(DecimalFieldText(decoder_.PLen[i]))));
    }
}

void TMainDecoderTab::BitBtn1Click() {
    // The grid shows whatever Load_SSK_Table left in Addr and PLen.
    decoder_.Load_SSK_Table();
    RefreshTable();
}

void TMainDecoderTab::PickTableRow(int row) {
    const QTableWidget* grid = ui_.ValueListEditor1;
    // A row index past the grid or an empty cell leaves both edits untouched.
    if (row < 0 || row >= grid->rowCount()) return;
    const QTableWidgetItem* address = grid->item(row, 0);
    const QTableWidgetItem* length = grid->item(row, 1);
    if (!address || !length || address->text().isEmpty() || length->text().isEmpty()) return;
    // Only the edits' texts change; the decoder's SSK fields change when Enter is pressed in them.
    ui_.Edit14->setText(address->text());
    ui_.Edit15->setText(length->text());
}

void TMainDecoderTab::ShowDecoderErrors() {
    const double rate = decoder_.ReadDECErrors();
    ui_.edDecErrors->setText(Q(DecErrorsText(rate)));
    // Edit16 is written only for the SSK type; for any other type it keeps its last text.
    if (decoder_.DecoderType == kDecoderSSK) ui_.Edit16->setText(Q(DecimalFieldText(decoder_.PCount)));
}

}  // namespace prog
