// Frames to an X window: MIT-SHM segments wrapped as bitmaps, put in place;
// other pixels through XPutImage, converted when the window's visual does not
// take our 32-bit XRGB layout as it is.
#include "platform/x11/X11FrameOutput.h"

#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

namespace nimbolo {
namespace {

constexpr int NativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Parts up to this many pixels wide are packed before they are put.
constexpr int PackedPartMaxWidth = 256;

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

struct X11FrameOutput::Segments {
    struct Segment {
        XShmSegmentInfo info{};
        XImage* image = nullptr;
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
        display->Trapped([&] { XShmDetach(display->Handle(), &segment.info); });
        segment.image->data = nullptr;
        XDestroyImage(segment.image);
        shmdt(segment.info.shmaddr);
        byData.erase(found);
    }

    std::shared_ptr<X11Display> display;
    // The image keeps a pointer to its segment's info: segments stay put.
    std::map<const std::byte*, std::unique_ptr<Segment>> byData;
};

X11FrameOutput::X11FrameOutput(std::shared_ptr<X11Display> display, unsigned long window,
                               bool useSharedMemory, X11EventPump* pump)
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
    format.shared = useSharedMemory && format.direct && ImageByteOrder(x) == NativeByteOrder &&
                    XShmQueryExtension(x) == True;
    display_->Trapped([&] { format.gc = XCreateGC(x, window_, 0, nullptr); });
}

X11FrameOutput::~X11FrameOutput() {
    if (format_->gc != nullptr) {
        XFreeGC(display_->Handle(), format_->gc);
        XFlush(display_->Handle());
    }
}

bool X11FrameOutput::SharedMemoryAvailable() const {
    return format_->shared;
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
    auto* data = reinterpret_cast<std::byte*>(segment.info.shmaddr);
    segment.staging = data + bytes;
    segment.stagingBytes = stagingBytes;
    const int pitch = segment.image->bytes_per_line;
    segments_->byData.emplace(data, std::move(owned));
    std::shared_ptr<Segments> keep = segments_;
    return Bitmap::Wrap(PixelFormat::Xrgb32, width, height, pitch, data,
                        [keep = std::move(keep), data] { keep->Release(data); });
}

bool X11FrameOutput::Put(const PixelBuffer& pixels, int width, int height) {
    return PutParts(pixels, width, height, std::vector<Part>{{0, 0, width, height}});
}

bool X11FrameOutput::PutParts(const PixelBuffer& pixels, int width, int height,
                              const std::vector<Part>& parts) {
    lastPutShared_ = false;
    const Format& format = *format_;
    if (pixels.IsEmpty() || pixels.format != PixelFormat::Xrgb32 || format.visual == nullptr) {
        return false;
    }
    const std::vector<Part> inside =
        ClipFrameParts(parts, std::min(width, pixels.width), std::min(height, pixels.height));
    if (inside.empty()) {
        return false;
    }
    if (segments_->byData.contains(pixels.data)) {
        lastPutShared_ = PutFromSegment(pixels, inside);
        return lastPutShared_;
    }
    if (format.direct) {
        return PutDirect(pixels, std::min(width, pixels.width), std::min(height, pixels.height), inside);
    }
    return format.trueColour && PutConverted(pixels, inside);
}

bool X11FrameOutput::PutFromSegment(const PixelBuffer& pixels, const std::vector<Part>& inside) {
    Display* x = display_->Handle();
    Segments::Segment& segment = *segments_->byData.at(pixels.data);
    std::size_t packedBytes = 0;
    for (const Part& part : inside) {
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

bool X11FrameOutput::PutDirect(const PixelBuffer& pixels, int width, int height,
                               const std::vector<Part>& inside) {
    Display* x = display_->Handle();
    const Format& format = *format_;
    XImage* image = XCreateImage(x, format.visual, static_cast<unsigned>(format.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, static_cast<int>(pixels.pitch));
    if (image == nullptr) {
        return false;
    }
    image->byte_order = NativeByteOrder;
    for (const Part& part : inside) {
        XPutImage(x, window_, format.gc, image, part.x, part.y, part.x, part.y,
                  static_cast<unsigned>(part.width), static_cast<unsigned>(part.height));
    }
    image->data = nullptr;
    XDestroyImage(image);
    XSync(x, False);
    return true;
}

bool X11FrameOutput::PutConverted(const PixelBuffer& pixels, const std::vector<Part>& inside) {
    Display* x = display_->Handle();
    const Format& format = *format_;
    bool sent = false;
    for (const Part& part : inside) {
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
    Bitmap shared = CreateSharedBitmap(width, height);
    return shared ? std::move(shared) : Bitmap::Create(PixelFormat::Xrgb32, width, height);
}

bool X11FrameOutput::Show(const PixelBuffer& pixels, int width, int height,
                          const std::vector<FramePart>& parts) {
    const bool sent = !windowGone_ && PutParts(pixels, width, height, parts);
    // The wait for the server may have read events into Xlib's queue.
    if (pump_ != nullptr) {
        pump_->DeliverQueuedLater();
    }
    return sent;
}

} // namespace nimbolo
