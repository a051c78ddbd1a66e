// The picture box: our own colour bitmap as the persistent image, with Qt
// painting text and pictures straight into its pixels.
#include "platform/picture/PictureBox.h"

#include "common/RuntimeError.h"
#include "platform/picture/BitmapHeader.h"
#include "platform/raster/QtBridge.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>

namespace nimbolo {

namespace {

// The toolkit takes font sizes up to 2160 points.
constexpr double MaxFontPoints = 2160.0;
// Pictures larger than this on a side, or in all, are refused before decoding.
constexpr int MaxPictureSide = 32767;
constexpr qint64 MaxPicturePixels = qint64{1} << 26;

// 96 dots per inch, whatever the screen.
constexpr int DotsPerMeter96 = 3780;

QColor ToQColor(ColorRef colour) {
    return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                  static_cast<int>((colour >> 16) & 0xFFu));
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList Lines(std::string_view text) {
    QString all = ToQString(text);
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QChar(u'\r'), QChar(u'\n'));
    return all.split(QChar(u'\n'));
}

void RequireGuiApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw RuntimeError(ErrorNumber::DeviceUnavailable, "Text needs a running GUI application");
    }
}

// The paint device fonts are measured against: 96 dpi, like the images Print
// draws into.
const QImage& MeasuringDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(DotsPerMeter96);
        image.setDotsPerMeterY(DotsPerMeter96);
        return image;
    }();
    return device;
}

// Reads the header of a bitmap file and checks its length against it (see
// BitmapHeader.h). A file that cannot be opened is not complete.
bool BitmapFileOnDiskComplete(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 fileSize = input.size();
    const QByteArray header = input.read(static_cast<qint64>(BitmapHeaderBytes));
    if (fileSize < 0) {
        return false;
    }
    return BitmapFileComplete(std::span(reinterpret_cast<const std::uint8_t*>(header.constData()),
                                        static_cast<std::size_t>(header.size())),
                              static_cast<std::uint64_t>(fileSize));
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

// What text output needs of one font: the font, its metrics at 96 dpi, and
// the last text measured with it (Print, TextWidth and TextHeight are
// usually asked about the same text one after another).
struct FontState {
    QFont font;
    QFontMetricsF metrics;
    int ascent;
    int lineHeight;

    std::string text;
    bool measured = false;
    QStringList lines;
    int height = 0;
    std::optional<double> width;

    explicit FontState(const QFont& chosen)
        : font(chosen), metrics(chosen, &MeasuringDevice()),
          // Lines are whole pixels apart, with the baseline on a pixel boundary.
          ascent(static_cast<int>(std::ceil(metrics.ascent()))),
          lineHeight(ascent + static_cast<int>(std::ceil(metrics.descent()))) {}

    // The lines' cells, the last one stretched when its glyphs reach below
    // the font's descent (heavy descenders of bold faces do by a pixel).
    void Measure(std::string_view wanted) {
        if (measured && text == wanted) {
            return;
        }
        text = std::string(wanted);
        lines = Lines(wanted);
        width.reset();
        int last = lineHeight;
        if (!lines.back().isEmpty()) {
            double inkBottom = metrics.boundingRect(lines.back()).bottom();
            last = std::max(lineHeight, ascent + static_cast<int>(std::ceil(inkBottom)));
        }
        height = lineHeight * static_cast<int>(lines.size() - 1) + last;
        measured = true;
    }

    // The widest line, advance or ink, whichever reaches further.
    double Width(std::string_view wanted) {
        Measure(wanted);
        if (!width) {
            double widest = 0;
            for (const QString& line : lines) {
                if (line.isEmpty()) {
                    continue;
                }
                double reach = std::max(metrics.horizontalAdvance(line), metrics.boundingRect(line).right());
                widest = std::max(widest, std::ceil(reach));
            }
            width = widest;
        }
        return *width;
    }
};

// Everything that makes one font different from another.
struct FontKey {
    std::string name;
    int pixels = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;

    bool operator<(const FontKey& other) const {
        return std::tie(name, pixels, bold, italic, underline, strikethru) <
               std::tie(other.name, other.pixels, other.bold, other.italic, other.underline,
                        other.strikethru);
    }
};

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
    bool fontBold = false;
    bool fontItalic = false;
    bool fontUnderline = false;
    bool fontStrikethru = false;
    double currentX = 0;
    double currentY = 0;
    bool autoRedraw = true;
    bool autoSize = false;
    bool hasPicture = false;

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
            QFont font(QString::fromStdString(fontName));
            font.setPixelSize(fontPixels);
            font.setBold(fontBold);
            font.setItalic(fontItalic);
            font.setUnderline(fontUnderline);
            font.setStrikeOut(fontStrikethru);
            // The same glyphs whatever the display's font settings say: no
            // hinting, grey (not coloured) anti-aliasing.
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setStyleStrategy(QFont::NoSubpixelAntialias);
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
    Fill(impl_->image.Pixels(), impl_->backColor);
}

ColorRef PictureBox::ForeColor() const {
    return impl_->foreColor;
}

void PictureBox::SetForeColor(ColorRef colour) {
    impl_->foreColor = colour & 0x00FFFFFFu;
}

const std::string& PictureBox::FontName() const {
    return impl_->fontName;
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
    double pixels = std::max(1.0, std::floor(points * 4.0 / 3.0 + 0.5));
    impl_->fontPixels = static_cast<int>(pixels);
    impl_->fontSize = pixels * 0.75;
    impl_->FontChanged();
}

bool PictureBox::FontBold() const {
    return impl_->fontBold;
}
void PictureBox::SetFontBold(bool on) {
    impl_->fontBold = on;
    impl_->FontChanged();
}
bool PictureBox::FontItalic() const {
    return impl_->fontItalic;
}
void PictureBox::SetFontItalic(bool on) {
    impl_->fontItalic = on;
    impl_->FontChanged();
}
bool PictureBox::FontUnderline() const {
    return impl_->fontUnderline;
}
void PictureBox::SetFontUnderline(bool on) {
    impl_->fontUnderline = on;
    impl_->FontChanged();
}
bool PictureBox::FontStrikethru() const {
    return impl_->fontStrikethru;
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

bool PictureBox::AutoRedraw() const {
    return impl_->autoRedraw;
}
void PictureBox::SetAutoRedraw(bool on) {
    impl_->autoRedraw = on;
}
bool PictureBox::AutoSize() const {
    return impl_->autoSize;
}
void PictureBox::SetAutoSize(bool on) {
    impl_->autoSize = on;
}

void PictureBox::LoadPicture(std::string_view path) {
    QString file = ToQString(path);
    QFileInfo info(file);
    if (path.empty() || !info.isFile()) {
        throw RuntimeError(ErrorNumber::FileNotFound);
    }
    // The content decides the format; only bitmaps, icons and cursors count.
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    QByteArray format = reader.format();
    if (format != "bmp" && format != "dib" && format != "ico" && format != "cur") {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide ||
        qint64{size.width()} * size.height() > MaxPicturePixels) {
        throw RuntimeError(ErrorNumber::OutOfMemory);
    }
    if (format == "bmp" || format == "dib") {
        if (!BitmapFileOnDiskComplete(file)) {
            throw RuntimeError(ErrorNumber::InvalidFileFormat);
        }
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    int newWidth = impl_->autoSize ? picture.width() : impl_->width;
    int newHeight = impl_->autoSize ? picture.height() : impl_->height;
    Bitmap fresh = impl_->Resized(newWidth, newHeight, false);
    QImage view = ImageView(fresh.Pixels());
    if (!view.isNull()) {
        QPainter painter(&view);
        painter.drawImage(0, 0, picture);
    }
    impl_->Adopt(std::move(fresh));
    impl_->hasPicture = true;
}

void PictureBox::ClearPicture() {
    impl_->hasPicture = false;
    Fill(impl_->image.Pixels(), impl_->backColor);
}

Bitmap PictureBox::TakeImage() {
    Bitmap fresh = impl_->Resized(impl_->width, impl_->height, false);
    Bitmap taken = std::move(impl_->image);
    impl_->Adopt(std::move(fresh));
    impl_->hasPicture = false;
    return taken;
}

bool PictureBox::HasPicture() const {
    return impl_->hasPicture;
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
        QPainter& painter = impl_->Painter(font);
        double y = impl_->currentY + font.ascent;
        for (const QString& line : font.lines) {
            painter.drawText(QPointF(impl_->currentX, y), line);
            y += font.lineHeight;
        }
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
    Fill(impl_->image.Pixels(), impl_->backColor);
    impl_->currentX = 0;
    impl_->currentY = 0;
}

} // namespace nimbolo
