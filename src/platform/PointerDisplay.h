// The pointer's display count (ShowCursor): one count per process, raised and
// lowered by one per call; the pointer shows over the program's windows while
// the count is 0 or more. Windows follow it through a listener.
#pragma once

#include <functional>
#include <map>

namespace nimbolo {

class PointerDisplayCount {
public:
    using Listener = std::function<void(bool visible)>;

    // ShowCursor(TRUE or FALSE): raises or lowers the count by one and
    // returns the new count. Listeners hear of every change of visibility.
    int ShowCursor(bool show);

    int Count() const { return count_; }
    bool PointerVisible() const { return count_ >= 0; }

    // Registers a listener; keep the id to remove it again.
    int AddListener(Listener listener);
    void RemoveListener(int id);

    // The count of this process.
    static PointerDisplayCount& Process();

private:
    int count_ = 0;
    int nextId_ = 1;
    std::map<int, Listener> listeners_;
};

} // namespace nimbolo
