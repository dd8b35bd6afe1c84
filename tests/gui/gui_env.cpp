/*
 * Fills the nine event callbacks of either a control's creation record or a live control with
 * lambdas that append a "name:kind" entry to a CallLog. Mouse buttons add the button number and
 * position, keys and characters add their code, and move, hide, show and click add only the kind.
 * The test then compares the log's entries in order.
 */
#include "gui_env.h"

namespace {

// Each lambda captures log by pointer and name by value, so the log must outlive every control
// holding these callbacks, while name may be a temporary.
void Install(MouseButtonCallback* down, MouseButtonCallback* up, MoveCallback* move, KeyCallback* keyDown,
             KeyCallback* keyUp, CharacterCallback* character, ControlCallback* hide, ControlCallback* show,
             ControlCallback* click, CallLog* log, const std::string& name) {
    *down = [log, name](Control*, int32_t b, int32_t x, int32_t y) {
        // For example, name "ok" with button 0 at (5, 7) logs "ok:down0@5,7".
        log->Add(name + ":down" + std::to_string(b) + "@" + std::to_string(x) + "," + std::to_string(y));
    };
    *up = [log, name](Control*, int32_t b, int32_t x, int32_t y) {
        log->Add(name + ":up" + std::to_string(b) + "@" + std::to_string(x) + "," + std::to_string(y));
    };
    *move = [log, name](Control*, int32_t, int32_t) { log->Add(name + ":move"); };
    *keyDown = [log, name](Control*, uint16_t k) {
        log->Add(name + ":keydown" + std::to_string(k));
        return 0;
    };
    *keyUp = [log, name](Control*, uint16_t k) {
        log->Add(name + ":keyup" + std::to_string(k));
        return 0;
    };
    *character = [log, name](Control*, uint8_t c) {
        // The character is logged as its number, so 'A' gives "char65".
        log->Add(name + ":char" + std::to_string(c));
        return 0;
    };
    *hide = [log, name](Control*) { log->Add(name + ":hide"); };
    *show = [log, name](Control*) { log->Add(name + ":show"); };
    *click = [log, name](Control*) { log->Add(name + ":click"); };
}

}  // namespace

void LogCallbacks(ControlParams* p, CallLog* log, const std::string& name) {
    Install(&p->MouseDownCallback, &p->MouseUpCallback, &p->MouseMoveCallback, &p->KeyDownCallback,
            &p->KeyUpCallback, &p->CharCallback, &p->HideCallback, &p->ShowCallback, &p->ClickCallback, log, name);
}

// Writes the same nine members as the record overload, directly on a control.
void LogCallbacks(Control* c, CallLog* log, const std::string& name) {
    Install(&c->MouseDownCallback, &c->MouseUpCallback, &c->MouseMoveCallback, &c->KeyDownCallback,
            &c->KeyUpCallback, &c->CharCallback, &c->HideCallback, &c->ShowCallback, &c->ClickCallback, log, name);
}
