#include "ProcessEnd.h"

#include <mutex>
#include <vector>

namespace {

struct TLeftObjects {
    std::mutex Lock;
    std::vector<std::shared_ptr<const void>> Objects;
};

// Made once and never freed: the objects stay reachable through it, and the exit handlers do
// not free them.
TLeftObjects& LeftObjects() {
    static auto* left = new TLeftObjects;
    return *left;
}

} // namespace

namespace ProcessEnd {

void LeaveToSystem(std::shared_ptr<const void> object) {
    if (!object) return;
    TLeftObjects& left = LeftObjects();
    const std::lock_guard<std::mutex> guard(left.Lock);
    left.Objects.push_back(std::move(object));
}

int LeftCount() {
    TLeftObjects& left = LeftObjects();
    const std::lock_guard<std::mutex> guard(left.Lock);
    return int(left.Objects.size());
}

} // namespace ProcessEnd
