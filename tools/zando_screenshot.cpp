// Pictures of the operator program's windows: opens a simulated board as the program does for a
// command line ("<n> <model>"), lets the status timers run for a moment, and saves the main window
// (and any other window named by its object name) as PNG files. Boxes the program would show are
// printed on stderr instead.
//
//   zando_screenshot [--model E|M1|M] [--out FILE.png] [--wait MS] [--tab PAGE] [WINDOW ...]
//
// --tab shows that page of the main window (tsDem, tsDec, tsRec) or of a named window (tbPath of
// fmOptions; a hidden page such as tbRegs is shown first); it may be given more than once. The named
// windows are taken one after the other, each on its own: shown, left to run for the wait, saved as
// FILE-<name>.png and closed before the next is shown (the signal displays share the board's
// capture, so only one is open at a time).
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/ProgramCommandLine.h"
#include "app/ProgramWindows.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "base/SystemDialogs.h"

namespace {

// Shows the pages named in `tabs` that `window` holds (a hidden tab is made visible first).
void ShowPages(QWidget& window, const std::vector<std::string>& tabs) {
    for (const std::string& tab : tabs) {
        QWidget* page = window.findChild<QWidget*>(QString::fromStdString(tab));
        if (!page) continue;
        for (QTabWidget* pages : window.findChildren<QTabWidget*>()) {
            const int index = pages->indexOf(page);
            if (index < 0) continue;
            pages->setTabVisible(index, true);
            pages->setCurrentIndex(index);
        }
    }
}

class TToolDialogs final : public prog::TStderrDialogs {
public:
    TToolDialogs() : TStderrDialogs("zando_screenshot: box") {}
    void Terminate(int exitCode) override {
        std::fprintf(stderr, "zando_screenshot: the program would end (exit code %d)\n", exitCode);
        QCoreApplication::exit(exitCode);
    }
};

int Usage() {
    std::fprintf(stderr, "usage: zando_screenshot [--model E|M1|M] [--out FILE.png] [--wait MS] [--tab PAGE] [WINDOW ...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string model = "E";
    std::string out = "zando-main.png";
    int waitMs = 2500;
    std::vector<std::string> tabs;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--model" || arg == "--out" || arg == "--wait" || arg == "--tab") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--model") model = value;
            else if (arg == "--out") out = value;
            else if (arg == "--tab") tabs.push_back(value);
            else waitMs = std::atoi(value.c_str());
        } else if (!arg.empty() && arg[0] != '-') {
            extra.push_back(arg);
        } else {
            return Usage();
        }
    }
    TToolDialogs dialogs;
    prog::SetDialogs(&dialogs);
    std::string problem;
    if (!prog::BindStaticImports(&problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    const std::vector<std::string> params{"0", model};
    const prog::TCommandLine line = prog::ParseCommandLine(params);
    if (!line.Valid) return Usage();

    int result = 0;
    {
        prog::TProgramWindows windows;
        windows.fmMain->DevNum = static_cast<uint8_t>(line.Number);
        prog::DeviceModel = line.Model;
        prog::CmdLineValid = 1;
        const std::string stem = out.size() > 4 && out.ends_with(".png") ? out.substr(0, out.size() - 4) : out;
        auto save = [&](QWidget& window, const std::string& file) {
            if (!window.grab().save(QString::fromStdString(file), "PNG")) {
                std::fprintf(stderr, "zando_screenshot: cannot write %s\n", file.c_str());
                result = 1;
            } else {
                std::printf("%s\n", file.c_str());
            }
        };
        auto find = [](const std::string& name) -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName().toStdString() == name) return w;
            return nullptr;
        };
        // The named windows from `next` on, one at a time; then the program ends.
        std::function<void(size_t)> shoot = [&](size_t next) {
            for (; next < extra.size() && !find(extra[next]); ++next)
                std::fprintf(stderr, "zando_screenshot: no window %s\n", extra[next].c_str());
            if (next == extra.size()) {
                windows.fmMain->close();
                QCoreApplication::exit(result);
                return;
            }
            QWidget* window = find(extra[next]);
            window->show();
            ShowPages(*window, tabs);
            QTimer::singleShot(waitMs, &app, [&, window, next] {
                if (window->isVisible()) {
                    save(*window, stem + "-" + extra[next] + ".png");
                    window->close();
                } else {
                    std::fprintf(stderr, "zando_screenshot: window %s did not stay open\n", extra[next].c_str());
                    result = 1;
                }
                shoot(next + 1);
            });
        };
        QTimer::singleShot(0, &app, [&] {
            windows.fmMain->show();
            ShowPages(*windows.fmMain, tabs);
            // The pictures are taken once the windows have run for a while after the start-up.
            QTimer::singleShot(waitMs, &app, [&] {
                save(*windows.fmMain, out);
                shoot(0);
            });
        });
        const int code = app.exec();
        if (code != 0 && result == 0) result = code;
        windows.fmMain->Shutdown(true);
    }
    prog::SetDialogs(nullptr);
    return result;
}
