#include "platform/child_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Write end of the pipe that wakes the waiting parent; a signal handler cannot be given one.
std::atomic<int> g_wakeFd{-1};

void WakeWaitingParent(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = g_wakeFd.load();
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = fd >= 0 ? ::write(fd, &number, 1) : 0;
    errno = savedErrno;
}

// A pipe pair closed with its owner.
class Pipe {
public:
    explicit Pipe(int flags) { ok = ::pipe2(fds, flags) == 0; }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Ok() const { return ok; }
    int Read() const { return fds[0]; }
    int Write() const { return fds[1]; }
    void CloseRead() { Close(0); }
    void CloseWrite() { Close(1); }

private:
    void Close(int end) {
        if (ok && fds[end] >= 0) ::close(fds[end]);
        fds[end] = -1;
    }

    int fds[2] = {-1, -1};
    bool ok = false;
};

// Our handler on the signals that were not ignored, the earlier ones back at the end.
class WakeHandlers {
public:
    WakeHandlers() {
        struct sigaction action {};
        action.sa_handler = WakeWaitingParent;
        ::sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            installed[i] = ::sigaction(kSignals[i], nullptr, &previous[i]) == 0 &&
                           previous[i].sa_handler != SIG_IGN &&
                           ::sigaction(kSignals[i], &action, nullptr) == 0;
        }
    }
    ~WakeHandlers() { Restore(); }
    WakeHandlers(const WakeHandlers&) = delete;
    WakeHandlers& operator=(const WakeHandlers&) = delete;

    void Restore() {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            if (installed[i]) ::sigaction(kSignals[i], &previous[i], nullptr);
            installed[i] = false;
        }
    }

private:
    struct sigaction previous[std::size(kSignals)] = {};
    bool installed[std::size(kSignals)] = {};
};

// In the child: the signals' default actions, a process group of its own (ended as a whole) and
// an end together with the parent.
[[noreturn]] void RunChild(const std::function<bool()>& show, pid_t parent) {
    for (const int signal : kSignals) ::signal(signal, SIG_DFL);
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // No destructor or exit handler of the parent's objects runs here.
    ::_exit(show() ? 0 : 1);
}

}  // namespace

ChildDialogResult RunDialogInChild(const std::function<bool()>& show, const std::function<bool()>& cancelled) {
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);

    Pipe wake(O_CLOEXEC | O_NONBLOCK);
    // The child and whatever it starts hold the write end: it reads as closed once all are gone.
    Pipe alive(O_CLOEXEC);
    if (!wake.Ok() || !alive.Ok()) return show() ? ChildDialogResult::Shown : ChildDialogResult::Failed;

    g_wakeFd.store(wake.Write());
    WakeHandlers handlers;
    if (cancelled && cancelled()) {
        handlers.Restore();
        g_wakeFd.store(-1);
        return ChildDialogResult::Interrupted;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        handlers.Restore();
        g_wakeFd.store(-1);
        return show() ? ChildDialogResult::Shown : ChildDialogResult::Failed;
    }
    if (child == 0) {
        g_wakeFd.store(-1);
        wake.CloseWrite();
        alive.CloseRead();
        RunChild(show, parent);
    }
    ::setpgid(child, child);  // here too, so that the group exists before the parent may end it
    alive.CloseWrite();

    int caught = 0;
    pollfd fds[2] = {{wake.Read(), POLLIN, 0}, {alive.Read(), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        unsigned char number = 0;
        if ((fds[0].revents & POLLIN) != 0 && ::read(wake.Read(), &number, 1) == 1) {
            caught = number;
            break;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) break;
    }
    if (caught != 0 && ::kill(-child, SIGKILL) != 0) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    handlers.Restore();
    g_wakeFd.store(-1);
    // A signal that came as the dialog closed by itself is passed on all the same.
    unsigned char late = 0;
    if (caught == 0 && ::read(wake.Read(), &late, 1) == 1) caught = late;
    if (caught != 0) {
        ::raise(caught);
        return ChildDialogResult::Interrupted;
    }
    const bool shown = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return shown ? ChildDialogResult::Shown : ChildDialogResult::Failed;
}

}  // namespace platform
