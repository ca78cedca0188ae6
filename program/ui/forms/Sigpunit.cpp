/*
 * Runs the dialog that edits the board's two unique words and burst parameters. Each word lives in
 * a TUniqueWordGrid model (grids_) that keeps its text and cursor column. Key presses on a grid
 * are taken by this dialog's filter and passed to the model, and PaintGrid then redraws the grid
 * from the model. A program-initiated show loads everything from the board. The OK button refuses
 * a bad word, otherwise writes the whole set through ApplyBurstParams and closes.
 */
#include "forms/Sigpunit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableWidget>

#include <optional>
#include <utility>

#include "limits/SignalLimits.h"
#include "text/StringsClassUnit.h"
#include "base/FieldKeyFilter.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "ui_Sigpunit.h"

namespace prog {

namespace {

// Row 0 of each grid shows the column numbers; the symbols sit in this row.
constexpr int kSymbolRow = 1;

}  // namespace

TfmSignalP::TfmSignalP(TDialogLinks links, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmSignalP>()), links_(std::move(links)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    for (int which = 0; which < 2; ++which) {
        QTableWidget* grid = Grid(which);
        grid->setMinimumHeight(70);
        for (int column = 0; column < kUniqueWordSymbols; ++column) {
            // Columns are numbered from 1 for display, while the model counts them from 0.
            auto* number = new QTableWidgetItem(QString::number(column + 1));
            number->setFlags(Qt::ItemIsEnabled);  // the fixed row
            number->setTextAlignment(Qt::AlignCenter);
            grid->setItem(0, column, number);
            auto* symbol = new QTableWidgetItem;
            // Symbol cells are not editable, so text enters only through the key filter and the
            // model.
            symbol->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            symbol->setTextAlignment(Qt::AlignCenter);
            grid->setItem(kSymbolRow, column, symbol);
        }
        grid->installEventFilter(this);
        // A click or an arrow moves the grid's cursor; the fixed row passes it to the symbol below.
        connect(grid, &QTableWidget::currentCellChanged, this, [this, which](int row, int column) {
            // A negative column means there is no current cell; the model keeps its column.
            if (column < 0) return;
            grids_[which].SetColumn(column);
            // The move to the symbol row fires this handler again with row 1, which only sets the
            // same column and stops.
            if (row != kSymbolRow) Grid(which)->setCurrentCell(kSymbolRow, column);
        });
    }
    // The spin boxes change by their arrows only, within the ranges a file's values are held to.
    for (auto [spin, range] : {std::pair{ui->SpinEdit1, kUWLengthRange}, std::pair{ui->SpinEdit2, kStartPhaseRange},
                               std::pair{ui->SpinEdit3, kPacketDelayRange}, std::pair{ui->SpinEdit4, kARU2TimeRange},
                               std::pair{ui->SpinEdit5, kARU2TimeRange}}) {
        spin->setRange(range.Low, range.High);
        // Only the arrows change the values, and only within the ranges set on the line above.
        spin->findChild<QLineEdit*>()->setReadOnly(true);
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
}

TfmSignalP::~TfmSignalP() = default;

QTableWidget* TfmSignalP::Grid(int which) const { return which == 0 ? ui->sgUW1 : ui->sgUW2; }

void TfmSignalP::ShowDialog() {
    show();
    raise();
    activateWindow();
}

void TfmSignalP::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TfmSignalP::FormShow() {
    const TZandoHWClass* board = links_.Board();
    // Without a board the fields keep what they showed before.
    if (!board) return;
    // The warning does not stop the loading; the words are shown as the board holds them.
    if (SignalWordsNeedWarning(*board)) ErrorBox(ProgramMessage(links_.Strings ? links_.Strings() : nullptr, kMsgBadUniqueWord));
    const TBurstParams p = ReadBurstParams(*board);
    grids_[0].Fill(p.UWStr);
    grids_[1].Fill(p.UWAlt);
    PaintGrid(0);
    PaintGrid(1);
    ui->SpinEdit1->setValue(p.Length);
    ui->SpinEdit2->setValue(p.FiOpt);
    ui->SpinEdit3->setValue(p.PacketDelay);
    ui->SpinEdit4->setValue(p.TimeHigh);
    ui->SpinEdit5->setValue(p.TimeLow);
}

void TfmSignalP::PaintGrid(int which) {
    QTableWidget* grid = Grid(which);
    const TUniqueWordGrid& model = grids_[which];
    for (int column = 0; column < kUniqueWordSymbols; ++column)
        grid->item(kSymbolRow, column)->setText(QString::fromStdString(model.Cell(column)));
    // Setting the current cell fires currentCellChanged, which sets the model to the column it
    // already has.
    grid->setCurrentCell(kSymbolRow, model.Column());
}

void TfmSignalP::GridKeyPress(int which, char32_t key) {
    // The model applies the key using the dialog's entryFlag_ state; the grid is then redrawn in
    // full.
    grids_[which].KeyPress(key, entryFlag_);
    PaintGrid(which);
}

void TfmSignalP::BitBtn1Click() {
    TZandoHWClass* board = links_.Board();
    // Without a board nothing is written and the dialog stays open.
    if (!board) return;
    // A word that is not 64 symbols is refused, its first wrong cell shown.
    for (int which = 0; which < 2; ++which) {
        // The first word is checked first, and only the first bad word found is shown.
        if (const auto bad = grids_[which].FirstBadColumn()) {
            grids_[which].SetColumn(*bad);
            PaintGrid(which);
            Grid(which)->setFocus();
            ErrorBox(ProgramMessage(links_.Strings ? links_.Strings() : nullptr, kMsgBadUniqueWord));
            return;
        }
    }
    TBurstParams p;
    p.UWStr = grids_[0].Word();
    p.UWAlt = grids_[1].Word();
    p.Length = static_cast<uint8_t>(ui->SpinEdit1->value());
    p.FiOpt = static_cast<uint8_t>(ui->SpinEdit2->value());
    p.PacketDelay = static_cast<uint16_t>(ui->SpinEdit3->value());
    p.TimeHigh = static_cast<uint8_t>(ui->SpinEdit4->value());
    p.TimeLow = static_cast<uint8_t>(ui->SpinEdit5->value());
    // Written only once both words have passed.
    ApplyBurstParams(*board, p);
    close();
}

bool TfmSignalP::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == ui->sgUW1 || watched == ui->sgUW2)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Backspace empties the cell; a typed character is judged as every field judges it, so
        // keys that type nothing (arrows, Tab) and shortcuts (Ctrl+C) are the grid's own.
        std::optional<char32_t> c = JudgedKeyChar(*key);
        // Backspace is sent as code 8 even when JudgedKeyChar gives nothing for it.
        if (key->key() == Qt::Key_Backspace) c = 8;
        if (c) {
            const int which = watched == ui->sgUW1 ? 0 : 1;
            Guarded([&] { GridKeyPress(which, *c); });
            // A key taken here never reaches the grid's own key handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace prog
