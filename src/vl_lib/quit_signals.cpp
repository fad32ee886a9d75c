#include "vl_lib/quit_signals.h"

#include "vl_lib/mlog.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
// Set by the first signal until the application has quit; lock-free, so the handler may
// use it on any thread.
std::atomic<int> g_quitting{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onQuitSignal(int number)
{
    // Only async-signal-safe work here. A second signal while the first is on its way
    // (through a loop that may be stuck) ends the process at once, as without a handler.
    if (g_quitting.exchange(1) != 0) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool QuitSignals::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_pipe[0] >= 0)
        return false;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app] {
        char byte = 0;
        int number = 0;
        while (::read(g_pipe[0], &byte, 1) == 1)
            number = number ? number : static_cast<unsigned char>(byte);
        if (number == 0)
            return;
        qCInfo(vlTrace).noquote() << "quitting on signal" << number;
        QCoreApplication::exit(128 + number);
        // Armed again only when events are handled after this loop has ended and the
        // application has quit (in the program, never).
        QMetaObject::invokeMethod(
            app, [] { g_quitting = 0; }, Qt::QueuedConnection);
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0;
}
