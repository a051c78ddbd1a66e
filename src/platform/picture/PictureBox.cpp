// The picture box: our own colour bitmap as the persistent image, with Qt
// painting text and pictures straight into its pixels.
#include "platform/picture/PictureBox.h"

#include "common/RuntimeError.h"
#include "platform/DesktopResolution.h"
#include "platform/picture/PictureFile.h"
#include "platform/picture/TextDrawing.h"
#include "platform/picture/TextMeasure.h"
#include "platform/raster/QtBridge.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace nimbolo {

namespace {

// The toolkit takes font sizes up to 2160 points.
constexpr double MaxFontPoints = 2160.0;

QColor ToQColor(ColorRef colour) {
    return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                  static_cast<int>((colour >> 16) & 0xFFu));
}

void RequireGuiApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw RuntimeError(ErrorNumber::DeviceUnavailable, "Text needs a running GUI application");
    }
}

// Columns [left, right) of rows [top, bottom) in the colour. Black goes
// through memset, which writes large blocks without reading them first.
void FillPart(const PixelBuffer& pixels, int left, int right, int top, int bottom, ColorRef colour) {
    if (pixels.IsEmpty() || left >= right || top >= bottom) {
        return;
    }
    Xrgb value = ToXrgb(colour);
    auto rowBytes = static_cast<std::size_t>(right - left) * sizeof(Xrgb);
    if (value == XrgbBlack) {
        if (left == 0 && right == pixels.width && pixels.pitch == static_cast<std::ptrdiff_t>(rowBytes)) {
            std::memset(pixels.ColourRow(top), 0, rowBytes * static_cast<std::size_t>(bottom - top));
            return;
        }
        for (int y = top; y < bottom; ++y) {
            std::memset(pixels.ColourRow(y) + left, 0, rowBytes);
        }
        return;
    }
    for (int y = top; y < bottom; ++y) {
        std::fill_n(pixels.ColourRow(y) + left, right - left, value);
    }
}

void Fill(const PixelBuffer& pixels, ColorRef colour) {
    FillPart(pixels, 0, pixels.width, 0, pixels.height, colour);
}

// The opacity of a premultiplied picture, or an empty plane when every pixel
// is opaque.
AlphaPlane AlphaOf(const QImage& premultiplied) {
    AlphaPlane alpha(premultiplied.width(), premultiplied.height());
    bool seeThrough = false;
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        std::uint8_t* out = alpha.Row(y);
        for (int x = 0; x < premultiplied.width(); ++x) {
            out[x] = static_cast<std::uint8_t>(qAlpha(row[x]));
            seeThrough = seeThrough || out[x] != 255;
        }
    }
    return seeThrough ? alpha : AlphaPlane{};
}

} // namespace

struct PictureBox::Impl {
    Surface surface = CreateCompatibleDC(Surface{});
    Bitmap image;
    int width = 0;
    int height = 0;
    ColorRef backColor = RGB(255, 255, 255);
    ColorRef foreColor = RGB(0, 0, 0);
    std::string fontName = "Arial";
    double fontSize = 8.25;
    int fontPixels = 11;
    double twipsPerPixel = TwipsPerPixel(DefaultDpi);
    bool fontBold = false;
    bool fontItalic = false;
    bool fontUnderline = false;
    bool fontStrikethru = false;
    double currentX = 0;
    double currentY = 0;
    bool autoSize = false;
    AlphaPlane pictureAlpha;

    // Fonts already used by this box (a message is printed at every size from
    // its largest down to 1 for each colour strip), with their metrics and
    // last measurement; `current` is the one the font members describe now.
    mutable std::map<FontKey, FontState> fonts;
    mutable FontState* current = nullptr;
    // A view of `image` that text is painted through, and the painter that
    // prints on it: both live as long as the pixels do, so a message printed
    // at every size in turn starts one painter, not one per line. The painter
    // writes straight into the pixels, so the raster layer may draw on the
    // same image in between.
    QImage view;
    std::unique_ptr<QPainter> painter;
    mutable const FontState* painterFont = nullptr;
    ColorRef painterColour = CLR_INVALID;

    static constexpr std::size_t MaxFonts = 256;

    void FontChanged() { current = nullptr; }

    void ForgetPicture() { pictureAlpha = AlphaPlane{}; }

    void EndPainting() {
        painter.reset();
        painterFont = nullptr;
        painterColour = CLR_INVALID;
    }

    // The painter on the current image, in `font` and ForeColor.
    QPainter& Painter(const FontState& font) {
        if (!painter) {
            painter = std::make_unique<QPainter>(&view);
        }
        if (painterFont != &font) {
            painter->setFont(font.font);
            painterFont = &font;
        }
        if (painterColour != foreColor) {
            painter->setPen(ToQColor(foreColor));
            painterColour = foreColor;
        }
        return *painter;
    }

    FontState& Font() const {
        if (current != nullptr) {
            return *current;
        }
        FontKey key{fontName, fontPixels, fontBold, fontItalic, fontUnderline, fontStrikethru};
        auto found = fonts.find(key);
        if (found == fonts.end()) {
            if (fonts.size() >= MaxFonts) {
                painterFont = nullptr;
                fonts.clear();
            }
            QFont font = MakeFont(key);
            found = fonts.try_emplace(std::move(key), font).first;
        }
        current = &found->second;
        return *current;
    }

    // A new image of the given size showing the old one in the part that
    // remains and BackColor elsewhere. Error 480 when it cannot be made.
    Bitmap Resized(int newWidth, int newHeight, bool keepDrawing) const {
        if (newWidth < 0 || newHeight < 0) {
            throw RuntimeError(ErrorNumber::InvalidProcedureCall);
        }
        Bitmap resized = Bitmap::Create(PixelFormat::Xrgb32, newWidth, newHeight);
        if (!resized) {
            throw RuntimeError(ErrorNumber::PersistentImageFailed);
        }
        const PixelBuffer& to = resized.Pixels();
        const PixelBuffer& from = image.Pixels();
        int keptRows = 0;
        int keptColumns = 0;
        if (keepDrawing && !from.IsEmpty() && !to.IsEmpty()) {
            keptRows = std::min(from.height, to.height);
            keptColumns = std::min(from.width, to.width);
            auto bytes = static_cast<std::size_t>(keptColumns) * sizeof(Xrgb);
            for (int y = 0; y < keptRows; ++y) {
                std::memcpy(to.ColourRow(y), from.ColourRow(y), bytes);
            }
        }
        // New bitmaps come black; only another BackColor needs filling in,
        // and only around the part kept.
        if (ToXrgb(backColor) != XrgbBlack) {
            FillPart(to, keptColumns, to.width, 0, keptRows, backColor);
            FillPart(to, 0, to.width, keptRows, to.height, backColor);
        }
        return resized;
    }

    void Adopt(Bitmap resized) {
        width = resized.Width();
        height = resized.Height();
        SelectObject(surface, resized);
        EndPainting();
        view = QImage();
        image = std::move(resized);
        view = ImageView(image.Pixels());
        if (!view.isNull()) {
            view.setDotsPerMeterX(DotsPerMeter96);
            view.setDotsPerMeterY(DotsPerMeter96);
        }
    }
};

PictureBox::PictureBox(int width, int height) : impl_(std::make_unique<Impl>()) {
    impl_->Adopt(impl_->Resized(width, height, false));
}

PictureBox::~PictureBox() = default;
PictureBox::PictureBox(PictureBox&&) noexcept = default;
PictureBox& PictureBox::operator=(PictureBox&&) noexcept = default;

ColorRef PictureBox::BackColor() const {
    return impl_->backColor;
}

void PictureBox::SetBackColor(ColorRef colour) {
    impl_->backColor = colour & 0x00FFFFFFu;
    impl_->pictureAlpha = AlphaPlane{};
    Fill(impl_->image.Pixels(), impl_->backColor);
}

void PictureBox::SetForeColor(ColorRef colour) {
    impl_->foreColor = colour & 0x00FFFFFFu;
}

void PictureBox::SetFontName(std::string_view name) {
    impl_->fontName = std::string(name);
    impl_->FontChanged();
}

double PictureBox::FontSize() const {
    return impl_->fontSize;
}

void PictureBox::SetFontSize(double points) {
    if (!(points > 0.0) || !(points <= MaxFontPoints)) {
        throw RuntimeError(ErrorNumber::InvalidProcedureCall);
    }
    // Glyphs come in whole pixels: the size becomes the nearest one, at least 1.
    const int pixels = FontPixels(points, impl_->twipsPerPixel);
    impl_->fontPixels = pixels;
    impl_->fontSize = pixels * impl_->twipsPerPixel / TwipsPerPoint;
    impl_->FontChanged();
}

void PictureBox::SetTwipsPerPixel(double twipsPerPixel) {
    impl_->twipsPerPixel = twipsPerPixel > 0.0 ? twipsPerPixel : TwipsPerPixel(DefaultDpi);
}

void PictureBox::SetFontBold(bool on) {
    impl_->fontBold = on;
    impl_->FontChanged();
}
void PictureBox::SetFontItalic(bool on) {
    impl_->fontItalic = on;
    impl_->FontChanged();
}
void PictureBox::SetFontUnderline(bool on) {
    impl_->fontUnderline = on;
    impl_->FontChanged();
}
void PictureBox::SetFontStrikethru(bool on) {
    impl_->fontStrikethru = on;
    impl_->FontChanged();
}

double PictureBox::CurrentX() const {
    return impl_->currentX;
}
void PictureBox::SetCurrentX(double x) {
    impl_->currentX = x;
}
double PictureBox::CurrentY() const {
    return impl_->currentY;
}
void PictureBox::SetCurrentY(double y) {
    impl_->currentY = y;
}

int PictureBox::Width() const {
    return impl_->width;
}
int PictureBox::Height() const {
    return impl_->height;
}

void PictureBox::SetWidth(int width) {
    SetSize(width, impl_->height);
}

void PictureBox::SetHeight(int height) {
    SetSize(impl_->width, height);
}

void PictureBox::SetSize(int width, int height) {
    if (width == impl_->width && height == impl_->height) {
        return;
    }
    impl_->Adopt(impl_->Resized(width, height, true));
}

bool PictureBox::AutoSize() const {
    return impl_->autoSize;
}
void PictureBox::SetAutoSize(bool on) {
    impl_->autoSize = on;
}

void PictureBox::LoadPicture(std::string_view path, const PictureSizeNeed& need) {
    QImage picture = ReadPictureFile(path, need);
    // A picture with see-through pixels comes premultiplied.
    AlphaPlane alpha;
    if (picture.format() == QImage::Format_ARGB32_Premultiplied) {
        alpha = AlphaOf(picture);
    }
    const int newWidth = impl_->autoSize ? picture.width() : impl_->width;
    const int newHeight = impl_->autoSize ? picture.height() : impl_->height;
    // An opaque picture that covers the box whole becomes the box's image as
    // decoded: the copy would hold the same pixels, and a photo is not held
    // twice.
    if (alpha.IsEmpty() && picture.format() == QImage::Format_RGB32 && picture.width() == newWidth &&
        picture.height() == newHeight) {
        auto decoded = std::make_shared<QImage>(std::move(picture));
        Bitmap adopted = Bitmap::Wrap(PixelFormat::Xrgb32, newWidth, newHeight, decoded->bytesPerLine(),
                                      decoded->bits(), [decoded]() mutable { decoded.reset(); });
        if (adopted) {
            impl_->Adopt(std::move(adopted));
            impl_->pictureAlpha = AlphaPlane{};
            return;
        }
        picture = std::move(*decoded);
    }
    Bitmap fresh = impl_->Resized(newWidth, newHeight, false);
    if (alpha.IsEmpty()) {
        QImage view = ImageView(fresh.Pixels());
        if (!view.isNull()) {
            QPainter painter(&view);
            painter.drawImage(0, 0, picture);
        }
    } else {
        // Blended over BackColor with exact rounding; over black the box
        // holds the premultiplied colours that go with the alpha plane.
        const PixelBuffer source{PixelFormat::Xrgb32, picture.width(), picture.height(),
                                 static_cast<std::ptrdiff_t>(picture.bytesPerLine()),
                                 reinterpret_cast<std::byte*>(picture.bits())};
        AlphaBlendCopy(fresh.Pixels(), 0, 0, source.width, source.height, source, alpha, 0, 0,
                       AlphaKind::Premultiplied);
    }
    impl_->Adopt(std::move(fresh));
    impl_->pictureAlpha = std::move(alpha);
}

const AlphaPlane& PictureBox::PictureAlpha() const {
    return impl_->pictureAlpha;
}

void PictureBox::ClearPicture() {
    impl_->ForgetPicture();
    Fill(impl_->image.Pixels(), impl_->backColor);
}

Bitmap PictureBox::TakeImage() {
    Bitmap fresh = impl_->Resized(impl_->width, impl_->height, false);
    Bitmap taken = std::move(impl_->image);
    impl_->Adopt(std::move(fresh));
    impl_->ForgetPicture();
    return taken;
}

Surface& PictureBox::hDC() {
    return impl_->surface;
}

const Surface& PictureBox::hDC() const {
    return impl_->surface;
}

void PictureBox::Print(std::string_view text) {
    RequireGuiApplication();
    FontState& font = impl_->Font();
    font.Measure(text);
    if (!impl_->view.isNull()) {
        DrawLines(impl_->Painter(font), font, QPointF(impl_->currentX, impl_->currentY));
    }
    impl_->currentX = 0;
    impl_->currentY += font.height;
}

double PictureBox::TextWidth(std::string_view text) const {
    RequireGuiApplication();
    return impl_->Font().Width(text);
}

double PictureBox::TextHeight(std::string_view text) const {
    RequireGuiApplication();
    FontState& font = impl_->Font();
    font.Measure(text);
    return font.height;
}

void PictureBox::Cls() {
    impl_->pictureAlpha = AlphaPlane{};
    Fill(impl_->image.Pixels(), impl_->backColor);
    impl_->currentX = 0;
    impl_->currentY = 0;
}

} // namespace nimbolo
