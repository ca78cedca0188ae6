// SIGTERM, SIGINT and SIGHUP (the launching terminal closed) end the program as closing its main
// window does: the signal only notes itself (a write to a pipe, the one thing a handler may
// safely do); the GUI thread then leaves every event loop, including the loop of an open message
// box, and the caller runs the shutdown once the outermost loop has returned. SIGXFSZ is ignored meanwhile: a write past the
// process's file-size limit fails with EFBIG instead of ending the program.
//
// SIGQUIT keeps its default meaning, an immediate end with a core dump and no shutdown: it is the
// way out of a program whose GUI thread hangs (the shutdown these signals ask for runs on that
// thread and would never come), and its core shows where it hung.
#ifndef PROGRAM_UI_SIGNALCLOSER_H
#define PROGRAM_UI_SIGNALCLOSER_H

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace prog {

class TSignalCloser final : public QObject {
    Q_OBJECT

public:
    // Installs the handlers and ignores SIGXFSZ (one object per process; create on the GUI
    // thread after the application object). The destructor restores the previous handlers.
    TSignalCloser();
    ~TSignalCloser() override;

    // True once a signal asked the program to end.
    bool Signalled() const { return signalled_; }

private:
    void Drain();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool signalled_ = false;
};

}  // namespace prog

#endif
