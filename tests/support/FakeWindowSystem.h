// An in-memory window system for tests: a list of titled windows that tests
// add and remove, and a log of activations.
#pragma once

#include "platform/WindowSystem.h"

#include <map>
#include <string>
#include <vector>

namespace nimbolo::test {

class FakeWindowSystem final : public WindowSystem {
public:
    WindowId AddWindow(std::string title) {
        const WindowId id = nextId_++;
        windows_[id] = std::move(title);
        return id;
    }
    void RemoveWindow(WindowId id) { windows_.erase(id); }

    std::optional<WindowId> FindWindowByTitle(std::string_view title) override {
        for (const auto& [id, t] : windows_) {
            if (t == title) {
                return id;
            }
        }
        return std::nullopt;
    }
    bool ActivateWindow(WindowId window) override {
        if (vanishOnActivate_) {
            windows_.erase(window);
        }
        if (!IsWindow(window)) {
            return false;
        }
        Activated.push_back(window);
        return true;
    }
    bool IsWindow(WindowId window) override { return windows_.count(window) != 0; }

    // Makes the next activation find its window gone, as when it closes
    // between the search and the activation.
    void VanishOnActivate() { vanishOnActivate_ = true; }

    std::vector<WindowId> Activated;

private:
    std::map<WindowId, std::string> windows_;
    WindowId nextId_ = 100;
    bool vanishOnActivate_ = false;
};

} // namespace nimbolo::test
