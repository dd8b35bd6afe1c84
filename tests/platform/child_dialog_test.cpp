// A modal dialog in a child process: its outcome, and SIGTERM and SIGINT while it is up.

#include "platform/child_dialog.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

using platform::ChildDialogResult;
using platform::RunDialogInChild;

std::atomic<int> g_received{0};
std::atomic<int> g_receivedCount{0};

void Record(int signal) {
    g_received = signal;
    ++g_receivedCount;
}

// Puts a recording handler (or the given disposition) on a signal for one test.
class SignalScope {
public:
    SignalScope(int signal, void (*handler)(int)) : number(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, &previous);
        g_received = 0;
        g_receivedCount = 0;
    }
    ~SignalScope() { ::sigaction(number, &previous, nullptr); }
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

    void (*Current() const)(int) {
        struct sigaction now {};
        ::sigaction(number, nullptr, &now);
        return now.sa_handler;
    }

private:
    int number;
    struct sigaction previous {};
};

// True once every process holding the write end of the pipe has ended (the guard only keeps a
// broken build from hanging the suite).
bool AllHoldersEnded(int readFd) {
    pollfd fd{readFd, POLLIN, 0};
    char byte = 0;
    return ::poll(&fd, 1, 120000) == 1 && ::read(readFd, &byte, 1) == 0;
}

TEST(ChildDialog, TheChildsAnswerIsTheResult) {
    EXPECT_EQ(RunDialogInChild([] { return true; }), ChildDialogResult::Shown);
    EXPECT_EQ(RunDialogInChild([] { return false; }), ChildDialogResult::Failed);
    EXPECT_EQ(RunDialogInChild([] { return ::raise(SIGKILL) == 0; }), ChildDialogResult::Failed);
    const pid_t self = ::getpid();
    EXPECT_EQ(RunDialogInChild([self] { return ::getpid() != self; }), ChildDialogResult::Shown)
        << "it runs in another process";
}

// The dialog (with a helper process of its own, as SDL's X11 box has) waits for its user; the
// signal reaches the process: the dialog and its helper end, and the handler installed before gets
// the signal once.
TEST(ChildDialog, SigtermOrSigintEndsTheDialogAndItsHelperAndReachesTheEarlierHandler) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        SignalScope scope(signal, Record);
        int held[2];
        ASSERT_EQ(::pipe(held), 0);
        const ChildDialogResult result = RunDialogInChild([signal]() -> bool {
            if (::fork() == 0) {
                for (;;) ::pause();  // the helper
            }
            ::kill(::getppid(), signal);
            for (;;) ::pause();  // the dialog, waiting for its user
        });
        ::close(held[1]);
        EXPECT_EQ(result, ChildDialogResult::Interrupted);
        EXPECT_TRUE(AllHoldersEnded(held[0])) << "the dialog or its helper still runs";
        ::close(held[0]);
        EXPECT_EQ(g_received.load(), signal);
        EXPECT_EQ(g_receivedCount.load(), 1);
        EXPECT_EQ(scope.Current(), &Record) << "the earlier handler is back";
    }
}

// A signal just before the dialog starts is not lost: either the earlier handler took it and the
// caller's check finds it (no dialog), or it comes here once the dialog starts.
TEST(ChildDialog, ASignalJustBeforeTheDialogStartsEndsItAllTheSame) {
    SignalScope scope(SIGTERM, Record);
    int shown[2];
    ASSERT_EQ(::pipe(shown), 0);
    const int shownFd = shown[1];
    const auto waitForUser = [shownFd]() -> bool {
        [[maybe_unused]] const ssize_t written = ::write(shownFd, "s", 1);
        for (;;) ::pause();
    };
    EXPECT_EQ(RunDialogInChild(waitForUser, [] { return true; }), ChildDialogResult::Interrupted);
    EXPECT_EQ(g_receivedCount.load(), 0);

    const auto signalNow = [] { return ::kill(::getpid(), SIGTERM) != 0; };
    EXPECT_EQ(RunDialogInChild(waitForUser, signalNow), ChildDialogResult::Interrupted);
    EXPECT_EQ(g_receivedCount.load(), 1) << "passed on to the earlier handler";
    ::close(shown[1]);
    char byte = 0;
    int32_t dialogs = 0;
    while (::read(shown[0], &byte, 1) == 1) ++dialogs;
    ::close(shown[0]);
    EXPECT_LE(dialogs, 1) << "a cancelled dialog never shows";
}

TEST(ChildDialog, AnIgnoredSignalStaysIgnored) {
    SignalScope scope(SIGINT, SIG_IGN);
    EXPECT_EQ(RunDialogInChild([] {
                  ::kill(::getppid(), SIGINT);
                  return true;
              }),
              ChildDialogResult::Shown);
    EXPECT_EQ(scope.Current(), SIG_IGN);
}

}  // namespace
