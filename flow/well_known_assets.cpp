#include "flow/well_known_assets.h"

int32_t g_BookCoverScene = -1;
int32_t g_BookPagesScene = -1;
int32_t g_BookOpeningScene = -1;
int32_t g_SparkleAnimation = -1;
int32_t g_FlyArrivalAnimation = -1;
int32_t g_FlyGlowAnimation = -1;
