/*
 * Rebuilds the level's four page-transition effects. Each Create call finds the first object whose
 * current state has pop-up kind 6. It then drops the old effect and, when such an object exists,
 * makes and starts a new effect of that kind name for its index. Without a book object the slot
 * stays empty.
 */
#include <memory>

#include "core/status.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "scene/level.h"
#include "scene/page_transition_effect.h"

namespace {
constexpr int32_t kBookPopUpKind = 6;

// Deletes the old effect first, then makes and starts the new one when the level has a book.
template <typename Effect>
int32_t Recreate(std::unique_ptr<Effect>* slot, const char* kindName, int32_t bookIndex) {
    slot->reset();
    if (bookIndex < 0) return kStatusOk;
    *slot = std::make_unique<Effect>(kindName, bookIndex);
    (*slot)->Start();
    return kStatusOk;
}
}  // namespace

// Null objects and objects without a current state are skipped. The first match wins, and the
// result is -1 when there is none.
int32_t Level::FindBookObjectIndex() const {
    for (size_t i = 0; i < Objects.size(); ++i) {
        const ObjectState* state = Objects[i] != nullptr ? Objects[i]->GetCurrentState() : nullptr;
        if (state != nullptr && state->PopUpKind == kBookPopUpKind) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Level::CreateStartUpEffect() {
    return Recreate(&startUpEffect, "StartUpEffect", FindBookObjectIndex());
}

int32_t Level::CreateStartPageEffect() {
    return Recreate(&startPageEffect, "StartPageEffect", FindBookObjectIndex());
}

int32_t Level::CreateFinishUpEffect() {
    return Recreate(&finishUpEffect, "FinishUpEffect", FindBookObjectIndex());
}

int32_t Level::CreateFinishPageEffect() {
    return Recreate(&finishPageEffect, "FinishPageEffect", FindBookObjectIndex());
}
