/*
 * Drives the board's simulator from a dialog. Each show copies the settings' file name, carrier
 * and clock into the three edits. Apply passes the three texts to ApplyImit, then shows the file
 * name as the settings keep it and, if a file was loaded, the produced clock. Every close calls
 * StopImit. The board and settings come from the links and may be null; each method returns early
 * when the one it needs is missing.
 */
#include "forms/ImitUnit.h"
#include "base/QtText.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "base/FieldKeyFilter.h"
#include "forms/ImitSettings.h"
#include "forms/MainDemodInput.h"
#include "limits/StoredText.h"
#include "settings/ProgramSettings.h"
#include "text/RealText.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "ui_ImitUnit.h"

namespace prog {

namespace {
}  // namespace

TfmImit::TfmImit(TDialogLinks links, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmImit>()), links_(std::move(links)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // The carrier and clock edits take digits and the decimal separator (the texts the dialog
    // writes there); other characters are dropped without a message.
    auto* keys = new TFieldKeyFilter(this, [](char32_t c) { return FilterNumericKey(c); }, {});
    // Only the carrier and clock edits are filtered; the file name edit accepts any text.
    keys->Watch(ui->Edit2);
    keys->Watch(ui->Edit3);
    connect(ui->bPath, &QPushButton::clicked, this, [this] { Guarded([this] { bPathClick(); }); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
}

TfmImit::~TfmImit() = default;

void TfmImit::ShowDialog() {
    show();
    raise();
    activateWindow();
}

void TfmImit::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TfmImit::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormCloseQuery(); });
    // The close is always accepted, after the simulator has been stopped.
    event->accept();
}

void TfmImit::FormShow() { ShowSettings(); }

void TfmImit::ShowSettings() {
    const TProgramSettings* settings = links_.Settings();
    // Without settings, the fields keep their current text.
    if (!settings) return;
    ui->Edit1->setText(Q(settings->ImitFName));
    ui->Edit2->setText(Q(FloatToStr(settings->ImitNes)));
    ui->Edit3->setText(Q(FloatToStr(settings->ImitTakt)));
}

void TfmImit::bPathClick() {
    // A cancelled file dialog leaves the name unchanged; a chosen name is shown in its storable
    // form.
    if (const auto name = Dialogs().OpenFileName({}, {}, "All files (*)")) ui->Edit1->setText(Q(StorableText(*name)));
}

void TfmImit::BitBtn1Click() {
    TZandoHWClass* board = links_.Board();
    TProgramSettings* settings = links_.Settings();
    if (!board || !settings) return;
    const TImitApplied applied = ApplyImit(
        *board, *settings,
        {ui->Edit1->text().toStdString(), ui->Edit2->text().toStdString(), ui->Edit3->text().toStdString()});
    // The stored name may differ from what was typed.
    ui->Edit1->setText(Q(settings->ImitFName));  // the name as kept
    // When nothing was loaded, the clock field keeps the text the operator typed.
    if (applied.Loaded) ui->Edit3->setText(Q(applied.ProducedClock));
}

void TfmImit::FormCloseQuery() {
    // Without a board there is nothing to stop.
    if (TZandoHWClass* board = links_.Board()) StopImit(*board);
}

}  // namespace prog
