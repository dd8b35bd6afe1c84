#pragma once
// A modal dialog run in a child process, so that the process showing it still ends on SIGTERM
// and SIGINT: a dialog's own event loop (SDL's message box waits for its helper process and
// retries every interrupted wait) never returns to the code that would act on them.

#include <functional>

namespace platform {

enum class ChildDialogResult {
    Shown,        // `show` returned true
    Failed,       // `show` returned false, or the child ended some other way
    Interrupted,  // SIGTERM or SIGINT came while the dialog was up
};

// Runs `show` (which returns once its user closes the dialog) in a child process of its own
// process group and waits for it. A SIGTERM or SIGINT while it waits ends that group (the child
// and whatever it started) and is then raised again for the handler that was installed before
// (SDL's queues its quit event; the default ends the process). A signal that was ignored stays
// ignored. Without a child process (fork refused) `show` runs here, where signals wait for it.
// `cancelled`, when given, is asked once the signals come here and before the child starts: true
// (a signal taken by the earlier handler already asks the process to end) skips the dialog and
// gives Interrupted.
ChildDialogResult RunDialogInChild(const std::function<bool()>& show,
                                   const std::function<bool()>& cancelled = {});

}  // namespace platform
