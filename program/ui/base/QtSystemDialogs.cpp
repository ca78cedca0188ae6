/*
 * Implements the program's dialogs over Qt widgets. Message boxes go through Show, which prints to
 * stderr on a headless platform or else runs a box built by MakeBox, and maps the clicked button
 * back to a TMsgAnswer. File and folder dialogs give nullopt when cancelled or headless. Terminate
 * records the first exit code and asks every running event loop to quit.
 */
#include "base/QtSystemDialogs.h"
#include "base/QtText.h"
#include "text/DialogTexts.h"
#include "text/StringsClassUnit.h"

#include <QApplication>
#include <QFileDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace prog {

namespace {

// An empty path is what the Qt file dialogs return on cancel, so it becomes nullopt.
std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// The answer a box gives when dismissed without a choice: its cancelling button, or No for YesNo
// and Ok for a box with Ok alone.
TMsgAnswer Declined(TMsgButtons buttons) {
    switch (buttons) {
    case TMsgButtons::Ok: return TMsgAnswer::Ok;
    case TMsgButtons::OkCancel: return TMsgAnswer::Cancel;
    case TMsgButtons::YesNo: return TMsgAnswer::No;
    case TMsgButtons::YesNoCancel: return TMsgAnswer::Cancel;
    }
    return TMsgAnswer::Cancel;
}

}  // namespace

// Compares the name of the Qt platform plugin chosen at start-up, for example with -platform
// offscreen.
bool TQtSystemDialogs::Headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

std::unique_ptr<QMessageBox> TQtSystemDialogs::MakeBox(std::string_view text, std::string_view title, TMsgIcon icon,
                                                      TMsgButtons buttons, uint8_t language) {
    QMessageBox::Icon qicon = QMessageBox::Critical;
    switch (icon) {
    case TMsgIcon::Error: qicon = QMessageBox::Critical; break;
    case TMsgIcon::Warning: qicon = QMessageBox::Warning; break;
    case TMsgIcon::Information: qicon = QMessageBox::Information; break;
    case TMsgIcon::Question: qicon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons qbuttons = QMessageBox::Ok;
    switch (buttons) {
    case TMsgButtons::Ok: qbuttons = QMessageBox::Ok; break;
    case TMsgButtons::OkCancel: qbuttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case TMsgButtons::YesNo: qbuttons = QMessageBox::Yes | QMessageBox::No; break;
    case TMsgButtons::YesNoCancel: qbuttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    // Parented to the active window, which is null when none is active; the box is then a
    // top-level window.
    auto box = std::make_unique<QMessageBox>(qicon, Q(title), Q(text), qbuttons, QApplication::activeWindow());
    // The buttons speak the box's language, which is not always the toolkit's.
    const std::pair<QMessageBox::StandardButton, TMsgAnswer> named[] = {
        {QMessageBox::Ok, TMsgAnswer::Ok},
        {QMessageBox::Cancel, TMsgAnswer::Cancel},
        {QMessageBox::Yes, TMsgAnswer::Yes},
        {QMessageBox::No, TMsgAnswer::No}};
    // button() returns null for a standard button the box lacks, so only the buttons present are
    // renamed; for example, YesNo renames only Yes and No.
    for (const auto& [standard, answer] : named)
        if (QAbstractButton* button = box->button(standard)) button->setText(Q(BoxButtonText(answer, language)));
    return box;
}

TMsgAnswer TQtSystemDialogs::Show(std::string_view text, std::string_view title, TMsgIcon icon, TMsgButtons buttons,
                                  uint8_t language) {
    if (Headless()) {
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
        return Declined(buttons);
    }
    // exec returns the clicked standard button; any other result, Cancel among them, falls to
    // default and goes through Declined, so OkCancel gives Cancel.
    switch (MakeBox(text, title, icon, buttons, language)->exec()) {
    case QMessageBox::Ok: return TMsgAnswer::Ok;
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    default: return Declined(buttons);
    }
}

TMsgAnswer TQtSystemDialogs::MessageBox(std::string_view text, std::string_view caption, TMsgIcon icon,
                                        TMsgButtons buttons) {
    // Without a strings object the language falls back to Russian; an empty caption is replaced by
    // the icon's standard title in that language.
    const uint8_t language = StringsObject ? StringsObject->Language : kLangRussian;
    return Show(text, caption.empty() ? BoxTitle(icon, language) : std::string(caption), icon, buttons, language);
}

TMsgAnswer TQtSystemDialogs::MessageBoxIn(uint8_t language, std::string_view text, std::string_view title,
                                          TMsgIcon icon, TMsgButtons buttons) {
    return Show(text, title, icon, buttons, language);
}

std::optional<std::string> TQtSystemDialogs::OpenFileName(std::string_view title, std::string_view folder,
                                                          std::string_view filter) {
    // Headless: no dialog is shown and the answer is as if cancelled.
    if (Headless()) return std::nullopt;
    return Chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(title), Q(folder), Q(filter)));
}

std::optional<std::string> TQtSystemDialogs::SaveFileName(std::string_view title, std::string_view folder,
                                                          std::string_view filter) {
    if (Headless()) return std::nullopt;
    return Chosen(QFileDialog::getSaveFileName(QApplication::activeWindow(), Q(title), Q(folder), Q(filter)));
}

std::optional<std::string> TQtSystemDialogs::BrowseFolder(std::string_view title, std::string_view folder) {
    if (Headless()) return std::nullopt;
    return Chosen(QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title), Q(folder)));
}

bool TQtSystemDialogs::StartProcess(std::string_view program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    // The child is started detached, so it outlives this process; true only means it was started.
    return QProcess::startDetached(Q(program), list);
}

void TQtSystemDialogs::Terminate(int exitCode) {
    // Only the first code is kept: Terminate(1) followed by Terminate(0) ends with 1.
    if (!exitCode_) exitCode_ = exitCode;
    const int code = *exitCode_;
    // exit() is lost when the event loop has not started yet; the posted call then ends it at once.
    QCoreApplication::exit(code);
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

}  // namespace prog
