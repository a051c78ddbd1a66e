// A probe of Present's completion events for one window, on an XCB connection
// of its own: any client that selects them is told of every frame Present
// shows there, with the refresh count (MSC) it was shown at.
#pragma once

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace nimbolo::test {

class PresentProbe {
public:
    explicit PresentProbe(std::uint32_t window) : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection_, &xcb_present_id);
        if (xcb_connection_has_error(connection_) != 0 || present == nullptr || present->present == 0) {
            return;
        }
        std::free(xcb_present_query_version_reply(
            connection_, xcb_present_query_version(connection_, XCB_PRESENT_MAJOR_VERSION, 0), nullptr));
        const std::uint32_t eventId = xcb_generate_id(connection_);
        xcb_present_select_input(connection_, eventId, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        events_ = xcb_register_for_special_xge(connection_, &xcb_present_id, eventId, nullptr);
        xcb_flush(connection_);
    }
    ~PresentProbe() {
        if (events_ != nullptr) {
            xcb_unregister_for_special_event(connection_, events_);
        }
        xcb_disconnect(connection_);
    }
    PresentProbe(const PresentProbe&) = delete;
    PresentProbe& operator=(const PresentProbe&) = delete;

    // Whether the server has Present and the probe watches the window.
    bool Available() const { return events_ != nullptr; }

    // The refresh counts of the frames shown since the last call, in the
    // order the server told them.
    std::vector<std::uint64_t> Take() {
        std::vector<std::uint64_t> shown;
        if (events_ == nullptr) {
            return shown;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection_, events_)) {
            const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
            if (complete->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                complete->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP) {
                shown.push_back(complete->msc);
            }
            std::free(event);
        }
        return shown;
    }

private:
    xcb_connection_t* connection_;
    xcb_special_event_t* events_ = nullptr;
};

} // namespace nimbolo::test
