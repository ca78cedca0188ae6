#include "app/SignalCloser.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <stdexcept>

namespace prog {

namespace {

int g_writeFd = -1;
// SIGHUP is what closing the launching terminal sends: the operator's settings are kept then too.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = static_cast<int>(std::size(kSignals));
struct sigaction g_previous[kSignalCount];
struct sigaction g_previousXfsz;

void OnSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_writeFd >= 0) (void)!::write(g_writeFd, &byte, 1);
    errno = saved;
}

}  // namespace

TSignalCloser::TSignalCloser() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    g_writeFd = fds_[0];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    // A file-size limit (ulimit -f) makes a write that would pass it fail with EFBIG, which the
    // recording and the settings report; its signal would end the program mid-buffer, unsaved.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &g_previousXfsz);
}

TSignalCloser::~TSignalCloser() {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    sigaction(SIGXFSZ, &g_previousXfsz, nullptr);
    g_writeFd = -1;
    notifier_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TSignalCloser::Drain() {
    unsigned char buffer[16];
    while (::read(fds_[1], buffer, sizeof buffer) > 0) {
    }
    signalled_ = true;
    // Every event loop returns, an open box's among them, so no handler is left half-way on the
    // stack when the shutdown frees what it uses.
    QCoreApplication::exit(0);
}

}  // namespace prog
