/*
 * Holds the registered screen queries and reaches the application's screen renderer.
 */
#include "leveldata/screen_queries.h"

#include "core/application.h"

ScreenQueries* g_ScreenQueries = nullptr;

SpriteRenderer* GetScreenRenderer() {
    return g_Application != nullptr ? g_Application->GetScreenRenderer() : nullptr;
}
