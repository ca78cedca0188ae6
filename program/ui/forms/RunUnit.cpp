/*
 * Runs the start menu that lists the boards and opens the main window for the chosen one. When the
 * program shows it, FormShow checks the user's rights and then scans. A scan rebuilds the grid:
 * row 0 holds the headers as plain cells, each listed board gets a row whose probe fills
 * DevArr[row - 1], and a radio button is added to every board row afterwards. Picking a radio
 * button highlights its row and enables Connect. Connect maps the board type text to DeviceModel,
 * passes the device number to the main window, shows that window and hides this one. Closing the
 * menu or pressing Button4 ends the application.
 */
#include "forms/RunUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidgetItem>

#include <algorithm>
#include <string>

#include "app/AdminCheckUnit.h"
#include "text/Conversions.h"
#include "forms/Main.h"
#include "base/ProgramGlobals.h"
#include "base/SystemDialogs.h"
#include "text/DialogTexts.h"
#include "text/StringsClassUnit.h"
#include "ui_RunUnit.h"

namespace prog {

namespace {

// Column widths are lower bounds; the constructor widens a column when the font needs more room.
constexpr int kColumns = 5;
constexpr int kStatusColumn = 4;
constexpr const char* kHeaders[kColumns] = {"Select", "Device number", "Board type", "Serial number", "Status"};
constexpr int kWidths[kColumns] = {47, 92, 70, 88, 81};
constexpr int kRowHeight = 22;

// Lime marks a ready board and red a busy one. White and the caption blue mark the unselected and
// the selected row.
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGradientActiveCaption(185, 209, 234);

// The start menu is never translated: its boxes speak its English throughout, title and buttons
// too, and the rights warning its fixed Russian, whatever the interface's language.
constexpr uint8_t kMenuLanguage = kLangEnglish;

// The status cell's text also serves as the board's state: btnConnectClick compares it against
// kBusy.
const char kReady[] = "Ready";
const char kBusy[] = "Busy";

}  // namespace

TfmRun::TfmRun(TfmMain& fmMain, QWidget* parent)
    : QWidget(parent), UserAdminCheck(IsUserAdmin), ui(std::make_unique<Ui::TfmRun>()), fmMain_(fmMain) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QTableWidget* grid = ui->asgRunDevGrid;
    // The columns' widths, widened where this system's font needs more for the headers and the
    // widest contents, so that nothing is cut off.
    QFont bold = grid->font();
    bold.setBold(true);
    const QFontMetrics headerMetrics(bold);
    const QFontMetrics cellMetrics(grid->font());
    // The widest text each column is expected to hold: the longest board type, and the longest
    // 32-bit integer for the serial column.
    static constexpr const char* kWidest[kColumns] = {"", "000", "ZANDO-M1", "-2147483648", "Ready"};
    int total = 0;
    for (int c = 0; c < kColumns; ++c) {
        // Width = the larger of the bold header and the widest content, plus 12 px. For example,
        // if "Serial number" measures 90 px it needs 102, which beats the designed 88.
        const int needed = std::max(headerMetrics.horizontalAdvance(QLatin1String(kHeaders[c])),
                                    cellMetrics.horizontalAdvance(QLatin1String(kWidest[c]))) + 12;
        grid->setColumnWidth(c, std::max(kWidths[c], needed));
        total += grid->columnWidth(c);
    }
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Frames and the vertical scroll bar are added so that all five columns fit without horizontal
    // scrolling.
    grid->setMinimumWidth(total + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width());
    // The window is fixed at whichever is larger in each direction: its size hint or its present
    // size.
    setFixedSize(sizeHint().expandedTo(size()));
    // Only one board can be chosen at a time.
    radios_.setExclusive(true);

    connect(ui->btnRescan, &QPushButton::clicked, this, [this] { Guarded([this] { btnRescanClick(); }); });
    connect(ui->btnConnect, &QPushButton::clicked, this, [this] { Guarded([this] { btnConnectClick(); }); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) { Guarded([this, row, col] { asgRunDevGridDblClickCell(row, col); }); });
    // FormCreate
    PrevSelectedRow = -1;
}

TfmRun::~TfmRun() = default;

void TfmRun::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TfmRun::closeEvent(QCloseEvent* event) {
    // FormCloseQuery: closing the start menu ends the application.
    Guarded([] { Dialogs().Terminate(0); });
    event->accept();
}

void TfmRun::FormShow() {
    // A missing check function counts as no rights. The warning does not stop the scan that
    // follows.
    if (!UserAdminCheck || UserAdminCheck() == 0) ErrorBoxIn(kLangRussian, "Недостаточно прав для запуска приложения.");
    btnRescanClick();
}

void TfmRun::SetCell(int row, int col, const QString& text) {
    QTableWidget* grid = ui->asgRunDevGrid;
    // An existing item is reused, so a rescan does not replace the header items.
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;  // owned by the grid
        grid->setItem(row, col, item);
    }
    item->setText(text);
    // Without ItemIsEditable or ItemIsSelectable the cell can be neither edited nor selected.
    item->setFlags(Qt::ItemIsEnabled);  // read-only
}

void TfmRun::AddRadioButton(int row) {
    // The layout centers the radio button in the cell.
    auto* cell = new QWidget;  // owned by the grid once set
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* radio = new QRadioButton(cell);
    layout->addWidget(radio, 0, Qt::AlignCenter);
    radios_.addButton(radio);
    connect(radio, &QRadioButton::clicked, this,
            [this, row] { Guarded([this, row] { asgRunDevGridRadioButtonClick(0, row); }); });
    ui->asgRunDevGrid->setCellWidget(row, 0, cell);
}

void TfmRun::btnRescanClick() {
    QTableWidget* grid = ui->asgRunDevGrid;
    // Connect stays disabled until a radio button of the new scan is picked.
    ui->btnConnect->setEnabled(false);
    grid->setRowCount(1);  // drops every board row with its radio button
    QFont bold = grid->font();
    bold.setBold(true);
    for (int c = 0; c < kColumns; ++c) {
        SetCell(0, c, QString::fromLatin1(kHeaders[c]));
        // The header row is made of ordinary cells, painted like buttons.
        grid->item(0, c)->setBackground(palette().button());
        grid->item(0, c)->setFont(bold);
    }
    // Nothing of an earlier scan survives into this one.
    DevArr.fill(DevsParams{});

    // Opening every board takes a while.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor is restored on every way out of the scan, including an exception thrown by a
    // probe.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    const auto count = static_cast<uint8_t>(DeviceCount());
    for (unsigned i = 0; i < count; ++i) {
        auto index = static_cast<uint8_t>(i);
        const std::string path = DevicePath(index);
        const auto listed = ListedBoard(path);
        // Devices the driver does not list as boards get no row, so the device-number column can
        // skip numbers.
        if (!listed) continue;
        const int row = grid->rowCount();
        // Row r uses DevArr[r - 1]; once every entry is used, the remaining devices are left out.
        if (static_cast<std::size_t>(row - 1) >= DevArr.size()) break;  // the table is full
        grid->insertRow(row);
        SetCell(row, 1, QString::number(i));
        SetCell(row, 2, QString::fromLatin1(listed->Label));
        // The probe fills this row's DevArr entry and reports the serial text and whether the
        // board is free.
        const TProbeResult probe = ProbeBoard(index, listed->Model, DevArr[static_cast<std::size_t>(row - 1)]);
        SetCell(row, 3, QString::fromStdString(probe.SerialColumn));
        SetCell(row, kStatusColumn, QString::fromLatin1(probe.Ready ? kReady : kBusy));
        grid->item(row, kStatusColumn)->setBackground(probe.Ready ? kLime : kRed);
    }
    // Radio buttons are added only after the rows exist, one per board row, never on the header.
    for (int row = 1; row < grid->rowCount(); ++row) AddRadioButton(row);
}

void TfmRun::asgRunDevGridRadioButtonClick(int /*ACol*/, int ARow) {
    QTableWidget* grid = ui->asgRunDevGrid;
    // On the first click no previous row exists, so the clicked row stands in for it and is only
    // highlighted. A previous row that a rescan removed has no items and is skipped.
    if (PrevSelectedRow < 0) PrevSelectedRow = ARow;
    // With five columns this colors columns 1 to 3, so the status cell keeps its lime or red.
    for (int c = 1; c <= grid->columnCount() - 2; ++c) {
        if (QTableWidgetItem* item = grid->item(PrevSelectedRow, c)) item->setBackground(kWhite);
        if (QTableWidgetItem* item = grid->item(ARow, c)) item->setBackground(kGradientActiveCaption);
    }
    PrevSelectedRow = ARow;
    ui->btnConnect->setEnabled(true);
}

void TfmRun::asgRunDevGridDblClickCell(int ARow, int /*ACol*/) {
    // The header row, and any row with no DevArr entry, are ignored.
    if (ARow <= 0 || static_cast<std::size_t>(ARow - 1) >= DevArr.size()) return;
    SelectedDev = ARow - 1;
    emit DeviceParametersRequested();
}

int TfmRun::CheckedRow() const {
    const QTableWidget* grid = ui->asgRunDevGrid;
    for (int row = 1; row < grid->rowCount(); ++row) {
        const QWidget* cell = grid->cellWidget(row, 0);
        const auto* radio = cell ? cell->findChild<QRadioButton*>() : nullptr;
        if (radio && radio->isChecked()) return row;
    }
    return -1;
}

void TfmRun::btnConnectClick() {
    QTableWidget* grid = ui->asgRunDevGrid;
    const int r = CheckedRow();
    // With fewer than two rows there is no board; r is -1 when no radio button is checked.
    if (grid->rowCount() < 2 || r <= 0) return;
    // A busy board is connected only if the operator answers Yes.
    if (grid->item(r, kStatusColumn)->text() == QLatin1String(kBusy) &&
        MessageBoxIn(kMenuLanguage, "Any device is busy. Do you want to connect anyway?", TMsgIcon::Error,
                     TMsgButtons::YesNo) != TMsgAnswer::Yes)
        return;
    const QString type = grid->item(r, 2)->text();
    // The type column's text is compared exactly. Any type other than these three leaves the menu
    // open with an error.
    if (type == QLatin1String("ZANDO-E"))
        DeviceModel = kModelE;
    else if (type == QLatin1String("ZANDO-M1"))
        DeviceModel = kModelM1;
    else if (type == QLatin1String("ZANDO-M"))
        DeviceModel = kModelM;
    else
        return ErrorBoxIn(kMenuLanguage, "This device type is not supported");
    // The device-number column holds the driver's index from the scan.
    fmMain_.DevNum = static_cast<uint8_t>(StrToInt(grid->item(r, 1)->text().toStdString()));
    UseDefaultDevice = ui->chbDefaultDev->isChecked() ? 1 : 0;
    fmMain_.show();
    // hide() sends no close event, so closeEvent's termination is not triggered.
    hide();
}

void TfmRun::Button4Click() { Dialogs().Terminate(0); }

}  // namespace prog
