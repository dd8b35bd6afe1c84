// The system cursor and the frame of the window.

#include "core/application.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kWindowedStyle = 0x90CA0000u;

}  // namespace

int32_t Application::ShowSystemCursor(int32_t show) {
    // One call in either direction leaves the cursor in the requested state, however the
    // counter stood before.
    int32_t counter = 0;
    if (show != 0) {
        do counter = platform::ShowCursor(true);
        while (counter < 0);
    } else {
        do counter = platform::ShowCursor(false);
        while (counter >= 0);
    }
    return counter;
}

int32_t Application::RestoreWindowFrame() {
    if (fullScreen != 0) return kStatusOk;
    windowStyle = kWindowedStyle;
    ApplyWindowStyle();
    return kStatusOk;
}
