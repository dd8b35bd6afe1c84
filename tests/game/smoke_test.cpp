/*
 * Checks that g_Application is set and differs from a separately constructed Application.
 */
#include <gtest/gtest.h>

#include "core/application.h"

TEST(Application, GlobalPointerIsTheStaticInstance) {
    ASSERT_NE(g_Application, nullptr);
    Application second;
    EXPECT_NE(g_Application, &second);
}
