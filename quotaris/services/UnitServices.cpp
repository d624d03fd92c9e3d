#include "quotaris/services/UnitServices.h"

#include <cstdlib>

#include "platform/Log.h"

namespace {
CUnitServices* g_services = nullptr;
} // namespace

CUnitServices& UnitServices()
{
    if (g_services == nullptr) {
        // The application object registers itself before anything runs: a unit asking earlier
        // is a fault of the program's start.
        QvLog("the unit services are asked for before the application registered them");
        std::abort();
    }
    return *g_services;
}

void SetUnitServices(CUnitServices* services) { g_services = services; }
