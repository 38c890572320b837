/*
 * Keeps the services pointer in a function-local static, so it is null until one is set.
 */
#include "BusyWindow.h"

namespace {

TBusyServices*& InstalledBusyServices() {
    static TBusyServices* services = nullptr;
    return services;
}

} // namespace

TBusyServices* BusyServices() {
    return InstalledBusyServices();
}

void SetBusyServices(TBusyServices* services) {
    InstalledBusyServices() = services;
}
