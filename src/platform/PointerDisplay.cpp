// The pointer's display count.
#include "platform/PointerDisplay.h"

#include <limits>
#include <vector>

namespace nimbolo {

// The count stops at the int limits instead of wrapping. Listeners hear only when the count
// crosses between -1 and 0: from 0, a hide gives -1 and tells them false, and a second hide gives
// -2 and tells no one.
int PointerDisplayCount::ShowCursor(bool show) {
    const bool wasVisible = PointerVisible();
    if (show) {
        if (count_ < std::numeric_limits<int>::max()) {
            ++count_;
        }
    } else if (count_ > std::numeric_limits<int>::min()) {
        --count_;
    }
    const bool visible = PointerVisible();
    if (visible != wasVisible) {
        // A listener may remove itself (or another) while it is told.
        std::vector<Listener> listeners;
        // Listeners taken off by another listener during the calls are still called this time;
        // ones added during the calls are not.
        for (const auto& entry : listeners_) {
            listeners.push_back(entry.second);
        }
        for (const Listener& listener : listeners) {
            listener(visible);
        }
    }
    return count_;
}

int PointerDisplayCount::AddListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void PointerDisplayCount::RemoveListener(int id) {
    listeners_.erase(id);
}

PointerDisplayCount& PointerDisplayCount::Process() {
    static PointerDisplayCount count;
    return count;
}

} // namespace nimbolo
