// The one way the program talks to the operator outside its own windows: message boxes, file
// dialogs, process starts and the end of the application. The windows and the board code call
// Dialogs(); tests install their own implementation so that no modal box blocks them.
#ifndef PROGRAM_CORE_SYSTEMDIALOGS_H
#define PROGRAM_CORE_SYSTEMDIALOGS_H

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prog {

enum class TMsgIcon { Error, Warning, Information, Question };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgAnswer { Ok, Cancel, Yes, No };

// A box's own texts (its title by icon, its buttons' texts, in the interface's language or in a
// given one), and the box in a language of its own (MessageBoxIn): text/DialogTexts.h.

class TSystemDialogs {
public:
    virtual ~TSystemDialogs() = default;

    // Modal box with a UTF-8 text; an empty caption takes the icon's usual one.
    virtual TMsgAnswer MessageBox(std::string_view text, std::string_view caption, TMsgIcon icon,
                                  TMsgButtons buttons) = 0;
    // Modal box whose text has a language of its own, whatever the interface's (a fixed text,
    // a text read before the interface has a language): `title` is in `language` already, and its
    // buttons speak `language` too. This default shows MessageBox with that title.
    virtual TMsgAnswer MessageBoxIn(uint8_t language, std::string_view text, std::string_view title, TMsgIcon icon,
                                    TMsgButtons buttons) {
        (void)language;
        return MessageBox(text, title, icon, buttons);
    }
    // File dialogs: the chosen path, or nothing when the operator does not confirm.
    // filter: "Description (*.ext)" entries separated by ";;".
    virtual std::optional<std::string> OpenFileName(std::string_view title, std::string_view folder,
                                                    std::string_view filter) = 0;
    virtual std::optional<std::string> SaveFileName(std::string_view title, std::string_view folder,
                                                    std::string_view filter) = 0;
    virtual std::optional<std::string> BrowseFolder(std::string_view title, std::string_view folder) = 0;
    // Starts a program detached from this one; false when it could not be started.
    virtual bool StartProcess(std::string_view program, const std::vector<std::string>& arguments) = 0;
    // Ends the application with this exit code once control returns to its event loop.
    virtual void Terminate(int exitCode) = 0;
};

// Shows nothing and denies every question: boxes answer Ok, Cancel or No, no file is chosen, no
// process starts. The stand-in while no implementation is installed; doubles override what they
// record.
class TSilentDialogs : public TSystemDialogs {
public:
    TMsgAnswer MessageBox(std::string_view, std::string_view, TMsgIcon, TMsgButtons buttons) override {
        return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok
               : buttons == TMsgButtons::OkCancel ? TMsgAnswer::Cancel
                                                   : TMsgAnswer::No;
    }
    std::optional<std::string> OpenFileName(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileName(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> BrowseFolder(std::string_view, std::string_view) override { return std::nullopt; }
    bool StartProcess(std::string_view, const std::vector<std::string>&) override { return false; }
    void Terminate(int) override {}
};

// Writes the text of every box to stderr, after `who` and ": ", and answers as TSilentDialogs:
// for runs without a person to answer (a shutdown by signal, tools, benchmarks).
class TStderrDialogs : public TSilentDialogs {
public:
    explicit TStderrDialogs(std::string who = "ZANDO_TDMA_1CH") : who_(std::move(who)) {}
    TMsgAnswer MessageBox(std::string_view text, std::string_view caption, TMsgIcon icon, TMsgButtons buttons) override;

private:
    std::string who_;
};

// The implementation in use; SetDialogs(nullptr) leaves none (calls then go nowhere: boxes
// answer No/Cancel). The caller keeps the object alive while it is installed.
TSystemDialogs& Dialogs();
void SetDialogs(TSystemDialogs* dialogs);

// Shorthands for the common boxes.
inline void ErrorBox(std::string_view text) {
    Dialogs().MessageBox(text, {}, TMsgIcon::Error, TMsgButtons::Ok);
}
inline void WarningBox(std::string_view text) {
    Dialogs().MessageBox(text, {}, TMsgIcon::Warning, TMsgButtons::Ok);
}

// Shows an exception's own text in an error box ("Unknown exception" for nullptr).
void ShowException(const std::exception* e) noexcept;

// Runs a handler of the window system so that no exception reaches it: the exception's own
// text is shown in an error box instead.
template <class Fn>
void Guarded(Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (const std::exception& e) {
        ShowException(&e);
    } catch (...) {
        ShowException(nullptr);
    }
}

}  // namespace prog

#endif
