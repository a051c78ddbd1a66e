// Frames to an X window: MIT-SHM segments wrapped as bitmaps, presented
// through the Present extension (a pixmap over each segment) or put in
// place; other pixels through XPutImage, converted when the window's visual
// does not take our 32-bit XRGB layout as it is.
#include "platform/x11/X11FrameOutput.h"

#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "platform/x11/X11RefreshRate.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/present.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace nimbolo {
namespace {

constexpr int NativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Parts up to this many pixels wide are packed before they are put.
constexpr int PackedPartMaxWidth = 256;

// A frame that Present has not shown after this long (a window on no
// monitor, a server held up or no longer answering) is taken as shown, and
// frames take the direct puts until its completion comes after all, or for
// PresentPause before Present is tried again.
constexpr double PresentTimeout = 0.25;
constexpr double PresentPause = 5.0;

// Refresh rates outside these are taken for errors of measurement.
constexpr double LowestRefreshRate = 5.0;
constexpr double HighestRefreshRate = 1000.0;

// The monotonic clock of SystemServices::MonotonicSeconds.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An event's time on our monotonic clock: the server's (UST, in
// microseconds) where that is our clock, else when we read the event.
double EventTime(std::uint64_t ust, double readAt) {
    const double time = static_cast<double>(ust) / 1e6;
    return std::fabs(time - readAt) < 1.0 ? time : readAt;
}

// One channel of a TrueColor visual: where its bits lie in a pixel.
struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(unsigned long m = 0)
        : mask(m), shift(m != 0 ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}

    unsigned long From8(std::uint32_t value) const {
        const unsigned long scaled =
            bits <= 8 ? (value >> (8 - bits)) : (static_cast<unsigned long>(value) << (bits - 8));
        return (scaled << shift) & mask;
    }
};

} // namespace

struct X11FrameOutput::Format {
    Visual* visual = nullptr;
    int depth = 0;
    // The visual takes our pixels unchanged (TrueColor, 8 bits per channel
    // at 0xFF0000, 0xFF00, 0xFF, 32 bits per pixel).
    bool direct = false;
    // Bitmaps may live in shared memory and be put in place.
    bool shared = false;
    bool trueColour = false;
    Channel red, green, blue;
    // The bits of a pixel that no colour channel uses (the alpha channel of a
    // 32-bit window): set in every pixel, so that the show is opaque.
    unsigned long alpha = 0;
    GC gc = nullptr;
};

struct X11FrameOutput::Presenter {
    xcb_connection_t* connection = nullptr;
    // The window's completion events, in a queue of their own that Xlib
    // never sees.
    xcb_special_event_t* events = nullptr;
    std::uint32_t eventId = 0;
    // The parts of the frame to copy, as an XFixes region.
    std::uint32_t region = 0;
    std::uint32_t serial = 0;
    // The frame on its way: its serial, when it was sent, when it is due.
    bool pending = false;
    std::uint32_t pendingSerial = 0;
    double sentAt = 0;
    double dueAt = 0;
    // The last refresh a frame was shown at (its count and time).
    bool known = false;
    std::uint64_t lastMsc = 0;
    double lastShown = 0;
    // The refresh a frame put now aims at (0: the next one) and when that
    // refresh comes.
    std::uint64_t targetMsc = 0;
    double target = 0;
    // Present did not answer: direct puts until resumeAt.
    bool paused = false;
    double resumeAt = 0;
};

struct X11FrameOutput::Segments {
    struct Segment {
        XShmSegmentInfo info{};
        XImage* image = nullptr;
        // The server's pixmap over the segment, for Present (0: none).
        unsigned long pixmap = 0;
        // Past the bitmap's pixels, room where parts of a frame are packed
        // before they are put.
        std::byte* staging = nullptr;
        std::size_t stagingBytes = 0;
    };

    explicit Segments(std::shared_ptr<X11Display> d) : display(std::move(d)) {}

    void Release(const std::byte* data) {
        const auto found = byData.find(data);
        if (found == byData.end()) {
            return;
        }
        Segment& segment = *found->second;
        display->Trapped([&] {
            if (segment.pixmap != 0) {
                XFreePixmap(display->Handle(), segment.pixmap);
            }
            XShmDetach(display->Handle(), &segment.info);
        });
        segment.image->data = nullptr;
        XDestroyImage(segment.image);
        shmdt(segment.info.shmaddr);
        byData.erase(found);
    }

    std::shared_ptr<X11Display> display;
    // The image keeps a pointer to its segment's info: segments stay put.
    std::map<const std::byte*, std::unique_ptr<Segment>> byData;
};

X11FrameOutput::X11FrameOutput(std::shared_ptr<X11Display> display, unsigned long window, X11EventPump* pump,
                               FramePath best)
    : display_(std::move(display)), window_(window), pump_(pump),
      segments_(std::make_shared<Segments>(display_)), format_(std::make_unique<Format>()) {
    Display* x = display_->Handle();
    XWindowAttributes attributes{};
    Status status = 0;
    const bool clean = display_->Trapped([&] { status = XGetWindowAttributes(x, window_, &attributes); });
    if (!clean || status == 0 || attributes.visual == nullptr) {
        return;
    }
    Format& format = *format_;
    format.visual = attributes.visual;
    format.depth = attributes.depth;
    format.trueColour = attributes.visual->c_class == TrueColor;
    format.red = Channel(attributes.visual->red_mask);
    format.green = Channel(attributes.visual->green_mask);
    format.blue = Channel(attributes.visual->blue_mask);
    int count = 0;
    int bitsPerPixel = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(x, &count)) {
        for (int i = 0; i < count; ++i) {
            if (formats[i].depth == format.depth) {
                bitsPerPixel = formats[i].bits_per_pixel;
            }
        }
        XFree(formats);
    }
    const unsigned long depthBits = format.depth >= 32 ? 0xFFFFFFFFul : ((1ul << format.depth) - 1);
    format.alpha = depthBits & ~(format.red.mask | format.green.mask | format.blue.mask);
    format.direct = format.trueColour && bitsPerPixel == 32 && format.red.mask == 0xFF0000 &&
                    format.green.mask == 0xFF00 && format.blue.mask == 0xFF && format.alpha == 0;
    format.shared = best != FramePath::Plain && format.direct && ImageByteOrder(x) == NativeByteOrder &&
                    XShmQueryExtension(x) == True;
    display_->Trapped([&] { format.gc = XCreateGC(x, window_, 0, nullptr); });
    if (best == FramePath::Present && format.shared) {
        StartPresenting();
    }
    if (pump_ != nullptr) {
        pump_->DeliverQueuedLater();
    }
}

void X11FrameOutput::StartPresenting() {
    Display* x = display_->Handle();
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    if (XShmQueryVersion(x, &major, &minor, &pixmaps) == False || pixmaps == False ||
        XShmPixmapFormat(x) != ZPixmap) {
        return;
    }
    xcb_connection_t* connection = XGetXCBConnection(x);
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xcb_present_id);
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (present == nullptr || present->present == 0 || fixes == nullptr || fixes->present == 0) {
        return;
    }
    // Both extensions want their version asked first; regions need XFixes 2.
    xcb_present_query_version_reply_t* presentVersion = xcb_present_query_version_reply(
        connection,
        xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION), nullptr);
    xcb_xfixes_query_version_reply_t* fixesVersion =
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 2, 0), nullptr);
    const bool versions =
        presentVersion != nullptr && fixesVersion != nullptr && fixesVersion->major_version >= 2;
    std::free(presentVersion);
    std::free(fixesVersion);
    if (!versions) {
        return;
    }
    auto presenter = std::make_unique<Presenter>();
    Presenter& p = *presenter;
    p.connection = connection;
    p.eventId = xcb_generate_id(connection);
    p.region = xcb_generate_id(connection);
    const bool clean = display_->Trapped([&] {
        xcb_present_select_input(connection, p.eventId, static_cast<xcb_window_t>(window_),
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        xcb_xfixes_create_region(connection, p.region, 0, nullptr);
    });
    if (!clean) {
        display_->Trapped([&] { xcb_xfixes_destroy_region(connection, p.region); });
        return;
    }
    p.events = xcb_register_for_special_xge(connection, &xcb_present_id, p.eventId, nullptr);
    if (p.events == nullptr) {
        display_->Trapped([&] {
            xcb_present_select_input(connection, p.eventId, static_cast<xcb_window_t>(window_), 0);
            xcb_xfixes_destroy_region(connection, p.region);
        });
        return;
    }
    presenter_ = std::move(presenter);
}

void X11FrameOutput::StopPresenting() {
    if (!presenter_) {
        return;
    }
    Presenter& p = *presenter_;
    display_->Trapped([&] {
        if (!windowGone_) {
            xcb_present_select_input(p.connection, p.eventId, static_cast<xcb_window_t>(window_), 0);
        }
        xcb_xfixes_destroy_region(p.connection, p.region);
    });
    // Only now that the server sends no more of them.
    xcb_unregister_for_special_event(p.connection, p.events);
    presenter_.reset();
}

X11FrameOutput::~X11FrameOutput() {
    StopPresenting();
    if (format_->gc != nullptr) {
        XFreeGC(display_->Handle(), format_->gc);
        XFlush(display_->Handle());
    }
}

Bitmap X11FrameOutput::CreateSharedBitmap(int width, int height) {
    const Format& format = *format_;
    if (!format.shared || width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide ||
        std::int64_t{width} * height > MaxBitmapPixels) {
        return {};
    }
    Display* x = display_->Handle();
    auto owned = std::make_unique<Segments::Segment>();
    Segments::Segment& segment = *owned;
    segment.image =
        XShmCreateImage(x, format.visual, static_cast<unsigned>(format.depth), ZPixmap, nullptr,
                        &segment.info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (segment.image == nullptr) {
        return {};
    }
    const auto destroyImage = [&segment] {
        segment.image->data = nullptr;
        XDestroyImage(segment.image);
    };
    if (segment.image->bits_per_pixel != 32 || segment.image->bytes_per_line % 4 != 0) {
        destroyImage();
        return {};
    }
    const std::size_t bytes =
        static_cast<std::size_t>(segment.image->bytes_per_line) * static_cast<std::size_t>(height);
    // A quarter of the frame holds the changed parts of a typical frame many
    // times over; parts past it are put from the frame itself.
    const std::size_t stagingBytes = (bytes / 4 + 63) / 64 * 64;
    segment.info.shmid = shmget(IPC_PRIVATE, bytes + stagingBytes, IPC_CREAT | 0600);
    if (segment.info.shmid < 0) {
        destroyImage();
        return {};
    }
    void* address = shmat(segment.info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment.info.shmid, IPC_RMID, nullptr);
        destroyImage();
        return {};
    }
    segment.info.shmaddr = static_cast<char*>(address);
    segment.image->data = segment.info.shmaddr;
    segment.info.readOnly = False;
    const bool attached = display_->Trapped([&] { XShmAttach(x, &segment.info); });
    // Marked for removal at once: the segment goes when both sides detach,
    // also if this process dies.
    shmctl(segment.info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(segment.info.shmaddr);
        destroyImage();
        return {};
    }
    if (presenter_) {
        const bool made = display_->Trapped([&] {
            segment.pixmap = XShmCreatePixmap(x, window_, segment.info.shmaddr, &segment.info,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height),
                                              static_cast<unsigned>(format.depth));
        });
        if (!made) {
            segment.pixmap = 0;
        }
    }
    auto* data = reinterpret_cast<std::byte*>(segment.info.shmaddr);
    segment.staging = data + bytes;
    segment.stagingBytes = stagingBytes;
    const int pitch = segment.image->bytes_per_line;
    segments_->byData.emplace(data, std::move(owned));
    std::shared_ptr<Segments> keep = segments_;
    return Bitmap::Wrap(PixelFormat::Xrgb32, width, height, pitch, data,
                        [keep = std::move(keep), data] { keep->Release(data); });
}

bool X11FrameOutput::PutFromSegment(const PixelBuffer& pixels, const std::vector<FramePart>& inside) {
    Display* x = display_->Handle();
    Segments::Segment& segment = *segments_->byData.at(pixels.data);
    std::size_t packedBytes = 0;
    for (const FramePart& part : inside) {
        const auto pw = static_cast<unsigned>(part.width);
        const auto ph = static_cast<unsigned>(part.height);
        const std::size_t rowBytes = std::size_t{pw} * sizeof(Xrgb);
        const std::size_t partBytes = rowBytes * ph;
        // A narrow part is packed into one run of bytes first: the server
        // then reads it as one stream rather than a few bytes here and a
        // few a frame's width further on, each a fresh trip to memory (and
        // to another page). A wide part's rows are long enough to be read
        // well where they lie, and packing it would cost this process a
        // second copy of every pixel it sends.
        if (part.width <= PackedPartMaxWidth && part.width < segment.image->width &&
            partBytes <= segment.stagingBytes - packedBytes) {
            std::byte* packed = segment.staging + packedBytes;
            for (int row = 0; row < part.height; ++row) {
                std::memcpy(packed + rowBytes * static_cast<std::size_t>(row),
                            pixels.ColourRow(part.y + row) + part.x, rowBytes);
            }
            XImage header = *segment.image;
            header.width = part.width;
            header.height = part.height;
            header.bytes_per_line = static_cast<int>(rowBytes);
            header.data = reinterpret_cast<char*>(packed);
            XShmPutImage(x, window_, format_->gc, &header, 0, 0, part.x, part.y, pw, ph, False);
            packedBytes += partBytes;
        } else {
            XShmPutImage(x, window_, format_->gc, segment.image, part.x, part.y, part.x, part.y, pw, ph,
                         False);
        }
    }
    XSync(x, False);
    return true;
}

bool X11FrameOutput::PutDirect(const PixelBuffer& pixels, const std::vector<FramePart>& inside) {
    Display* x = display_->Handle();
    const Format& format = *format_;
    XImage* image = XCreateImage(x, format.visual, static_cast<unsigned>(format.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data), static_cast<unsigned>(pixels.width),
                                 static_cast<unsigned>(pixels.height), 32, static_cast<int>(pixels.pitch));
    if (image == nullptr) {
        return false;
    }
    image->byte_order = NativeByteOrder;
    for (const FramePart& part : inside) {
        XPutImage(x, window_, format.gc, image, part.x, part.y, part.x, part.y,
                  static_cast<unsigned>(part.width), static_cast<unsigned>(part.height));
    }
    image->data = nullptr;
    XDestroyImage(image);
    XSync(x, False);
    return true;
}

bool X11FrameOutput::PutConverted(const PixelBuffer& pixels, const std::vector<FramePart>& inside) {
    Display* x = display_->Handle();
    const Format& format = *format_;
    bool sent = false;
    for (const FramePart& part : inside) {
        const auto pw = static_cast<unsigned>(part.width);
        const auto ph = static_cast<unsigned>(part.height);
        XImage* image = XCreateImage(x, format.visual, static_cast<unsigned>(format.depth), ZPixmap, 0,
                                     nullptr, pw, ph, 32, 0);
        if (image == nullptr) {
            continue;
        }
        image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line), ph));
        if (image->data == nullptr) {
            XDestroyImage(image);
            continue;
        }
        for (int y = 0; y < part.height; ++y) {
            const Xrgb* row = pixels.ColourRow(part.y + y) + part.x;
            for (int column = 0; column < part.width; ++column) {
                const Xrgb pixel = row[column];
                XPutPixel(image, column, y,
                          format.alpha | format.red.From8((pixel >> 16) & 0xFFu) |
                              format.green.From8((pixel >> 8) & 0xFFu) | format.blue.From8(pixel & 0xFFu));
            }
        }
        XPutImage(x, window_, format.gc, image, 0, 0, part.x, part.y, pw, ph);
        XDestroyImage(image);
        sent = true;
    }
    XSync(x, False);
    return sent;
}

Bitmap X11FrameOutput::MakeBackBuffer(int width, int height) {
    // A new back buffer comes with a new place (a new scene, a monitor
    // changed): the window's monitor may be another.
    MeasureRefresh();
    if (presenter_ && presenter_->resumeAt == std::numeric_limits<double>::infinity()) {
        presenter_->paused = false;
    }
    Bitmap shared = CreateSharedBitmap(width, height);
    return shared ? std::move(shared) : Bitmap::Create(PixelFormat::Xrgb32, width, height);
}

void X11FrameOutput::MeasureRefresh() {
    double rate = 0;
    display_->Trapped([&] { rate = RefreshRateOf(display_->Handle(), window_); });
    if (pump_ != nullptr) {
        pump_->DeliverQueuedLater();
    }
    refreshInterval_ =
        1.0 / (rate >= LowestRefreshRate && rate <= HighestRefreshRate ? rate : DefaultRefreshRate);
}

double X11FrameOutput::RefreshInterval() const {
    return refreshInterval_;
}

void X11FrameOutput::WindowGone() {
    windowGone_ = true;
    if (presenter_) {
        presenter_->pending = false;
    }
}

FramePath X11FrameOutput::Path() const {
    if (presenter_ && !presenter_->paused) {
        return FramePath::Present;
    }
    return format_->shared ? FramePath::SharedMemory : FramePath::Plain;
}

void X11FrameOutput::ReadPresentEvents(double now) {
    Presenter& p = *presenter_;
    Display* x = display_->Handle();
    // Reads what has come in: Present's events land in their own queue,
    // the others in Xlib's, where the pump finds them.
    XEventsQueued(x, QueuedAfterReading);
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(p.connection, p.events)) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
            const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
            if (complete->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP) {
                Completed(complete->serial, complete->msc, EventTime(complete->ust, now));
            }
        }
        std::free(event);
    }
    XEventsQueued(x, QueuedAfterReading);
    if (pump_ != nullptr) {
        pump_->DeliverQueuedLater();
    }
}

void X11FrameOutput::Completed(std::uint32_t serial, std::uint64_t msc, double shown) {
    Presenter& p = *presenter_;
    if (p.known && msc > p.lastMsc) {
        // The refresh interval as the display keeps it.
        const double measured = (shown - p.lastShown) / static_cast<double>(msc - p.lastMsc);
        if (measured >= 1.0 / HighestRefreshRate && measured <= 1.0 / LowestRefreshRate) {
            refreshInterval_ += (measured - refreshInterval_) / 4;
        }
    }
    if (!p.known || msc >= p.lastMsc) {
        p.known = true;
        p.lastMsc = msc;
        p.lastShown = shown;
    }
    // Also the completion of a frame that timed out: Present answers again
    // (a server that was held up), and frames go through it from now on.
    if (serial == p.pendingSerial) {
        p.pending = false;
        p.paused = false;
    }
}

FramePace X11FrameOutput::Pace(double now) {
    if (!presenter_ || windowGone_) {
        return FrameSink::Pace(now);
    }
    Presenter& p = *presenter_;
    // Asked again at the time the frame went out: its completion cannot
    // have come yet.
    if (p.pending && now <= p.sentAt) {
        return {false, p.dueAt, std::max(p.dueAt, now) + refreshInterval_ / 4};
    }
    ReadPresentEvents(now);
    if (p.paused && now >= p.resumeAt) {
        p.paused = false;
    }
    if (p.pending && now - p.sentAt > PresentTimeout) {
        p.pending = false;
        p.paused = true;
        p.resumeAt = now + PresentPause;
    }
    if (p.paused) {
        return FrameSink::Pace(now);
    }
    if (p.pending) {
        // The completion wakes the loop; should its event have been read
        // by another request's wait, the loop looks again soon after the
        // refresh it was due at.
        const double look = std::max(p.dueAt, now) + refreshInterval_ / 4;
        return {false, p.dueAt, std::min(look, p.sentAt + PresentTimeout)};
    }
    Aim(now);
    return {true, p.target, p.target};
}

void X11FrameOutput::Aim(double now) {
    Presenter& p = *presenter_;
    p.targetMsc = 0;
    p.target = now;
    if (!p.known) {
        return;
    }
    // The first refresh after now: a frame put now is shown there, never at
    // the refresh of the last one.
    const double ahead = std::max(std::floor((now - p.lastShown) / refreshInterval_) + 1, 1.0);
    if (!(ahead < 1e6)) {
        p.known = false;
        return;
    }
    p.targetMsc = p.lastMsc + static_cast<std::uint64_t>(ahead);
    p.target = p.lastShown + ahead * refreshInterval_;
}

bool X11FrameOutput::PresentParts(const PixelBuffer& pixels, const std::vector<FramePart>& parts) {
    Presenter& p = *presenter_;
    const Segments::Segment& segment = *segments_->byData.at(pixels.data);
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(parts.size());
    for (const FramePart& part : parts) {
        rectangles.push_back({static_cast<std::int16_t>(part.x), static_cast<std::int16_t>(part.y),
                              static_cast<std::uint16_t>(part.width),
                              static_cast<std::uint16_t>(part.height)});
    }
    // Only the changed parts are copied, at the next refresh.
    const double now = SteadySeconds();
    Aim(now);
    xcb_xfixes_set_region(p.connection, p.region, static_cast<std::uint32_t>(rectangles.size()),
                          rectangles.data());
    ++p.serial;
    xcb_present_pixmap(p.connection, static_cast<xcb_window_t>(window_),
                       static_cast<xcb_pixmap_t>(segment.pixmap), p.serial, XCB_NONE, p.region, 0, 0,
                       XCB_NONE, XCB_NONE, XCB_NONE, XCB_PRESENT_OPTION_NONE, p.targetMsc, 0, 0, 0, nullptr);
    xcb_flush(p.connection);
    p.pending = true;
    p.pendingSerial = p.serial;
    p.sentAt = now;
    p.dueAt = p.target;
    return true;
}

bool X11FrameOutput::Show(const PixelBuffer& pixels, const std::vector<FramePart>& parts, Copy copy) {
    if (windowGone_ || format_->visual == nullptr) {
        return false;
    }
    bool sent = false;
    const auto segment = segments_->byData.find(pixels.data);
    const bool inSegment = segment != segments_->byData.end();
    const bool present = copy == Copy::Frame && Path() == FramePath::Present;
    if (present && !(inSegment && segment->second->pixmap != 0)) {
        // A back buffer the server has no pixmap of: direct puts, at the
        // refresh rate, until the next one.
        presenter_->paused = true;
        presenter_->resumeAt = std::numeric_limits<double>::infinity();
    }
    // Repaints go at once: what they show is on the screen already.
    if (present && Path() == FramePath::Present) {
        sent = PresentParts(pixels, parts);
    } else if (inSegment) {
        sent = PutFromSegment(pixels, parts);
    } else if (format_->direct) {
        sent = PutDirect(pixels, parts);
    } else {
        sent = format_->trueColour && PutConverted(pixels, parts);
    }
    // A wait for the server may have read events into Xlib's queue.
    if (pump_ != nullptr) {
        pump_->DeliverQueuedLater();
    }
    return sent;
}

} // namespace nimbolo
