// The program block: binds the board library, reads the command line, creates the windows and
// opens either the main window for the board named on the command line (or, without one, the
// stored default board) or the start menu.
#include <QApplication>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/ProgramCommandLine.h"
#include "base/ProgramGlobals.h"
#include "app/ProgramStartup.h"
#include "app/ProgramWindows.h"
#include "base/QtSystemDialogs.h"
#include "app/SignalCloser.h"
#include "base/SystemDialogs.h"
#include "text/DialogTexts.h"
#include "text/StringsClassUnit.h"

int main(int argc, char** argv) {
    try {
        QApplication app(argc, argv);  // takes away the toolkit's own options
        prog::TQtSystemDialogs dialogs;
        prog::SetDialogs(&dialogs);

        std::string problem;
        if (!prog::LoadBoardLibraries(&problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            // English, as the text.
            if (!prog::TQtSystemDialogs::Headless()) prog::ErrorBoxIn(prog::kLangEnglish, problem);
            return 1;
        }

        std::vector<std::string> params;
        for (int i = 1; i < argc; ++i) params.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
        const prog::TCommandLine line = prog::ParseCommandLine(params);

        prog::TProgramWindows windows;
        bool openMain = line.Valid;
        std::string defaultProblem;  // why the stored default board is not opened
        uint8_t problemLanguage = prog::kLangEnglish;
        if (line.Valid) {
            windows.fmMain->DevNum = static_cast<uint8_t>(line.Number);
            prog::DeviceModel = line.Model;
            prog::CmdLineValid = 1;
        } else {
            openMain = prog::ChooseDefaultDevice(&windows.fmMain->DevNum, &defaultProblem, &problemLanguage);
        }
        // Shown from the event loop, so that a start-up that ends the program can end it.
        QTimer::singleShot(0, &app, [&windows, openMain, defaultProblem, problemLanguage] {
            if (openMain) {
                windows.fmMain->show();
                return;
            }
            windows.fmRun->show();
            // Before any configuration is read: the box speaks the language of the reason.
            if (!defaultProblem.empty())
                prog::MessageBoxIn(problemLanguage, defaultProblem, prog::TMsgIcon::Warning,
                                   prog::TMsgButtons::Ok);
        });
        prog::TSignalCloser closer;
        const int result = app.exec();
        // Closing the main window has run the shutdown already; a signal, the session's end
        // while a box was open, or a bring-up that ended the program leaves it to run here,
        // once every handler has returned and before the windows go.
        windows.fmMain->Shutdown(closer.Signalled());
        prog::SetDialogs(nullptr);
        // A configuration the shutdown could not write (said in its box or on stderr) is a
        // failure for whoever started the program, whichever way it was ended.
        return windows.fmMain->ConfigurationUnsaved() ? 1 : result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZANDO_TDMA_1CH: %s\n", e.what());
        return 1;
    }
}
