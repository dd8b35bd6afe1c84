#include "leveldata/world_services.h"

WorldServices* g_WorldServices = nullptr;
