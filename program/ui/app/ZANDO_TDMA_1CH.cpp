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
#include "app/ProgramGlobals.h"
#include "app/ProgramStartup.h"
#include "app/ProgramWindows.h"
#include "app/QtSystemDialogs.h"
#include "app/SignalCloser.h"
#include "app/SystemDialogs.h"

int main(int argc, char** argv) {
    try {
        QApplication app(argc, argv);  // takes away the toolkit's own options
        prog::TQtSystemDialogs dialogs;
        prog::SetDialogs(&dialogs);

        std::string problem;
        if (!prog::LoadBoardLibraries(&problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            if (!prog::TQtSystemDialogs::Headless()) prog::ErrorBox(problem);
            return 1;
        }

        std::vector<std::string> params;
        for (int i = 1; i < argc; ++i) params.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
        const prog::TCommandLine line = prog::ParseCommandLine(params);

        prog::TProgramWindows windows;
        bool openMain = line.Valid;
        std::string defaultProblem;  // why the stored default board is not opened
        if (line.Valid) {
            windows.fmMain->DevNum = static_cast<uint8_t>(line.Number);
            prog::DeviceModel = line.Model;
            prog::CmdLineValid = 1;
        } else {
            openMain = prog::ChooseDefaultDevice(&windows.fmMain->DevNum, &defaultProblem);
        }
        // Shown from the event loop, so that a start-up that ends the program can end it.
        QTimer::singleShot(0, &app, [&windows, openMain, defaultProblem] {
            if (openMain) {
                windows.fmMain->show();
                return;
            }
            windows.fmRun->show();
            if (!defaultProblem.empty()) prog::WarningBox(defaultProblem);
        });
        prog::TSignalCloser closer;
        const int result = app.exec();
        // Closing the main window has run the shutdown already; a signal, the session's end
        // while a box was open, or a bring-up that ended the program leaves it to run here,
        // once every handler has returned and before the windows go.
        windows.fmMain->Shutdown(closer.Signalled());
        prog::SetDialogs(nullptr);
        return result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZANDO_TDMA_1CH: %s\n", e.what());
        return 1;
    }
}
