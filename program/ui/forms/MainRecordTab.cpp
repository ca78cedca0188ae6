/*
 * Connects the record tab's controls to TRecordControl, TViewerLauncher and the board's record
 * fields, and takes status from the record threads through the TRecordView overrides. The two
 * lists write WriteDemDec and MemOrFile straight into the board; updating_ lets ShowRecordSettings
 * set them without the values being written back. ShowState keeps Start, Stop and the lists in
 * step with control_.Recording() after each start, stop and load-stop.
 */
#include "forms/MainRecordTab.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "limits/StoredText.h"
#include "settings/ProgramSettings.h"
#include "text/StringsClassUnit.h"
#include "base/ProgramGlobals.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "record/RecordFile.h"
#include "ui_Main.h"

namespace prog {

namespace {

// The size and the lost-buffer count in fields of their own, so that both are read whole in
// either language.
void ShowSizeAndLoss(Ui::TfmMain& ui, const TRecordStatus& status) {
    ui.edRecFileSize->setText(QString::fromStdString(RecordSizeText(status)));
    ui.edRecLost->setText(QString::fromStdString(RecordLossText(status)));
}

}  // namespace

TMainRecordTab::TMainRecordTab(Ui::TfmMain& ui, TZandoHWClass& board, TProgramSettings& settings, TRecordHooks hooks)
    : ui_(ui), board_(board), settings_(settings), control_(board, settings, std::move(hooks)) {
    // These six are always enabled; Start, Stop and the lists are then set by ShowState from the
    // control's state.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.cbRecSource, ui_.cbRecDest, ui_.edRecFileName,
                                                      ui_.bRecFeleName, ui_.bSignal, ui_.bBitFlow})
        w->setEnabled(true);
    // The lists change by mouse only: typed characters would pick items.
    ui_.cbRecSource->installEventFilter(this);
    ui_.cbRecDest->installEventFilter(this);
    ShowState();

    // currentIndexChanged also fires when code sets the index, hence the updating_ check; index -1
    // (no item) writes nothing.
    connect(ui_.cbRecSource, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_ && index >= 0) board_.WriteDemDec = static_cast<uint8_t>(index);
    });
    connect(ui_.cbRecDest, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_ && index >= 0) board_.MemOrFile = static_cast<uint8_t>(index);
    });
    // The typed name is stored only on Enter, made storable first, and the field is rewritten with
    // the stored form.
    connect(ui_.edRecFileName, &QLineEdit::returnPressed, this, [this] {
        Guarded([this] {
            settings_.RecFName = StorableText(ui_.edRecFileName->text().toStdString());
            ShowRecordFileName();
        });
    });
    connect(ui_.bRecFeleName, &QToolButton::clicked, this, [this] { Guarded([this] { bRecFeleNameClick(); }); });
    connect(ui_.bRecStart, &QPushButton::clicked, this, [this] { Guarded([this] { bRecStartClick(); }); });
    connect(ui_.bRecStop, &QPushButton::clicked, this, [this] { Guarded([this] { bRecStopClick(); }); });
    connect(ui_.bSignal, &QPushButton::clicked, this, [this] { Guarded([this] { bSignalClick(); }); });
    connect(ui_.bBitFlow, &QPushButton::clicked, this, [this] { Guarded([this] { bBitFlowClick(); }); });
}

TMainRecordTab::~TMainRecordTab() {
    // The thread pointers are dropped from control_ before the members are destroyed.
    control_.SetThreads(nullptr, nullptr);
}

bool TMainRecordTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == ui_.cbRecSource || watched == ui_.cbRecDest)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key with printable text is stopped; keys with empty or non-printable text, such as
        // arrows and Tab, go on.
        if (!key->text().isEmpty() && key->text().front().isPrint()) return true;
    }
    return QObject::eventFilter(watched, event);
}

void TMainRecordTab::ShowState() {
    const bool recording = control_.Recording();
    ui_.bRecStop->setEnabled(recording);
    ui_.bRecStart->setEnabled(!recording);
    ui_.cbRecSource->setEnabled(!recording);
    ui_.cbRecDest->setEnabled(!recording);
}

void TMainRecordTab::ShowRecordFileName() { ui_.edRecFileName->setText(QString::fromStdString(settings_.RecFName)); }

void TMainRecordTab::ShowRecordSettings() {
    // updating_ covers the whole redraw so the two list handlers write nothing back to the board.
    updating_ = true;
    ShowRecordFileName();
    // A value no item stands for shows no item (and stays as it is).
    ui_.cbRecSource->setCurrentIndex(board_.WriteDemDec < ui_.cbRecSource->count() ? board_.WriteDemDec : -1);
    ui_.cbRecDest->setCurrentIndex(board_.MemOrFile < ui_.cbRecDest->count() ? board_.MemOrFile : -1);
    updating_ = false;
}

void TMainRecordTab::bRecFeleNameClick() {
    const auto chosen = Dialogs().SaveFileName({}, ProgramDir + "Data", {});
    // A cancelled dialog changes nothing.
    if (!chosen) return;
    settings_.RecFName = StorableText(*chosen);
    ShowRecordSettings();
}

void TMainRecordTab::bRecStartClick() {
    std::string sizeText;
    // The name a recording takes is one the settings can keep: the field shows it.
    const std::string name = StorableText(ui_.edRecFileName->text().toStdString());
    if (name != ui_.edRecFileName->text().toStdString()) ui_.edRecFileName->setText(QString::fromStdString(name));
    // Start fills sizeText on success, and the lost-buffer field is cleared for the new recording;
    // ShowState runs whether or not the start succeeded.
    if (control_.Start(name, &sizeText)) {
        ui_.edRecFileSize->setText(QString::fromStdString(sizeText));
        ui_.edRecLost->clear();
        // The file the recording writes, as a full path (a relative name lies in Data/).
        if (board_.MemOrFile == kRecDestFile) ShowRecordFileName();
    }
    ShowState();
}

void TMainRecordTab::bRecStopClick() {
    control_.Stop();
    ShowState();
}

void TMainRecordTab::StopForLoad() {
    control_.StopForLoad();
    ShowState();
}

// A viewer is given the file a recording under that name writes.
void TMainRecordTab::bSignalClick() {
    // The viewer's program path comes from the settings; RecordFilePath resolves RecFName against
    // ProgramDir.
    viewers_.Launch(TViewer::Signal, settings_.SignalPath, RecordFilePath(settings_.RecFName, ProgramDir));
}

void TMainRecordTab::bBitFlowClick() {
    viewers_.Launch(TViewer::BitFlow, settings_.BitFlowPath, RecordFilePath(settings_.RecFName, ProgramDir));
}

void TMainRecordTab::ShowRecordStatus(uint32_t channel, const TRecordStatus& status) {
    // Only the channel of the (last) recording has the size to show.
    if (channel != control_.RecordingChannel()) return;
    ShowSizeAndLoss(ui_, status);
}

void TMainRecordTab::RecordStopped(uint32_t channel, const std::string& message) {
    Guarded([&] {
        // Stops only when a recording runs on the reporting channel; the error box is shown for
        // any channel.
        if (control_.Recording() && channel == control_.RecordingChannel()) {
            control_.Stop();
            ShowState();
        }
        ErrorBox(message);
    });
}

void TMainRecordTab::ShowError(const std::string& message) {
    Guarded([&] { ErrorBox(message); });
}

}  // namespace prog
