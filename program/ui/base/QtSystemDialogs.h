// The program's dialogs on Qt: message boxes, file dialogs, detached process starts.
#ifndef PROGRAM_UI_QTSYSTEMDIALOGS_H
#define PROGRAM_UI_QTSYSTEMDIALOGS_H

#include <cstdint>
#include <memory>
#include <optional>

#include "base/SystemDialogs.h"

class QMessageBox;

namespace prog {

class TQtSystemDialogs final : public TSystemDialogs {
public:
    // True on a platform nobody can see (offscreen, minimal): message boxes then go to stderr
    // and answer as if cancelled, rather than wait for a click that cannot come.
    static bool Headless();

    // The box MessageBox shows, made but not shown: `title` over `text`, its buttons named in
    // `language` (the box's own language, not the toolkit's), over the active window.
    static std::unique_ptr<QMessageBox> MakeBox(std::string_view text, std::string_view title, TMsgIcon icon,
                                                TMsgButtons buttons, uint8_t language);

    TMsgAnswer MessageBox(std::string_view text, std::string_view caption, TMsgIcon icon,
                          TMsgButtons buttons) override;
    TMsgAnswer MessageBoxIn(uint8_t language, std::string_view text, std::string_view title, TMsgIcon icon,
                            TMsgButtons buttons) override;
    std::optional<std::string> OpenFileName(std::string_view title, std::string_view folder,
                                            std::string_view filter) override;
    std::optional<std::string> SaveFileName(std::string_view title, std::string_view folder,
                                            std::string_view filter) override;
    std::optional<std::string> BrowseFolder(std::string_view title, std::string_view folder) override;
    bool StartProcess(std::string_view program, const std::vector<std::string>& arguments) override;
    // Ends every event loop running (an open box's too: its exec() returns, and a box opened
    // after this returns at once), the program's with the code of the first request: a failure's
    // code is not lost to the ordinary end that follows it.
    void Terminate(int exitCode) override;

private:
    static TMsgAnswer Show(std::string_view text, std::string_view title, TMsgIcon icon, TMsgButtons buttons,
                           uint8_t language);
    std::optional<int> exitCode_;
};

}  // namespace prog

#endif
