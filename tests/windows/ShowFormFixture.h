// A full-screen show run through StartShow with frmShow's logic on an
// in-memory window: settings, state, scripted services and screen-saver
// system, and a queue of window events that run in the next event round.
#pragma once

#include "FakeFormWindows.h"
#include "FakeScreenSaverSystem.h"
#include "common/Random.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/PointerDisplay.h"
#include "settings/Settings.h"
#include "support/FakeSystemServices.h"

#include <deque>
#include <functional>

namespace nimbolo::test {

// The defaults with a small scene: three small green texts, in whole steps
// (frame n shows step n).
inline Settings SmallShowSettings() {
    Settings settings = DefaultSettings("");
    settings.SmoothMot = 0;
    settings.NumPics = 3;
    settings.UserColor = "65280";
    settings.UserFntBd = "0";
    settings.UserFntIt = "0";
    settings.UserFntSz = 12;
    return settings;
}

// The saver windows of StartShow, played by the test.
class ScriptedSaverWindows final : public SaverWindows {
public:
    std::function<void()> showWindow;
    std::function<void()> previewWindow;
    void RunShowWindow(ShowContext&) override { showWindow(); }
    void RunPreviewWindow(ShowContext&) override { previewWindow(); }
};

struct ShowRun {
    ShowRun() {
        services.SetProcessPendingEventsHook([this] { RunPendingEvents(); });
        system.WatchPointer(pointer);
    }

    // The next event round runs `event`, as if the window system had
    // delivered it.
    void Post(std::function<void()> event) { pending.push_back(std::move(event)); }

    // After frame `frame`, post `event`.
    void AtFrame(int frame, std::function<void()> event) {
        scripted.emplace_back(frame, std::move(event));
        window.area.afterFrame = [this](int shown) {
            for (auto& [at, action] : scripted) {
                if (at == shown) {
                    Post(action);
                }
            }
        };
    }

    // StartShow in show mode; the window's modal call loads the form, acts on
    // what was asked meanwhile and, when `activate`, activates it (running the
    // show loop until it unloads). A show still running after `safetyFrame`
    // frames is unloaded.
    void Run(bool activate = true, int safetyFrame = 60) {
        AtFrame(safetyFrame, [this] {
            safetyFired = true;
            form.RequestUnload();
        });
        windows.showWindow = [this, activate] {
            form.Load();
            form.ActOnRequests();
            if (activate && !form.Unloaded()) {
                form.Activate();
            }
        };
        StartShow(context, windows);
    }

    void RunPendingEvents() {
        while (!pending.empty()) {
            auto event = std::move(pending.front());
            pending.pop_front();
            event();
        }
    }

    Settings settings = SmallShowSettings();
    ShowState state;
    Random random{1};
    FakeSystemServices services;
    ShowContext context{settings, state, random, services};
    FakeShowWindow window;
    FakeScreenSaverSystem system;
    PointerDisplayCount pointer;
    ShowWindowMemory memory;
    ShowForm form{context, window, system, pointer, memory};
    ScriptedSaverWindows windows;
    std::deque<std::function<void()>> pending;
    std::vector<std::pair<int, std::function<void()>>> scripted;
    bool safetyFired = false;
};

} // namespace nimbolo::test
