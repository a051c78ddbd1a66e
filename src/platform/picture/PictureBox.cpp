// The picture box: our own colour bitmap as the persistent image, with Qt
// painting text and pictures straight into its pixels.
#include "platform/picture/PictureBox.h"

#include "platform/raster/QtBridge.h"
#include "startup/RuntimeError.h"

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
#include <cstdlib>
#include <cstring>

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

std::uint32_t LittleEndian(const QByteArray& bytes, int offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    return value;
}

// Qt's bitmap reader fills the rows missing from a cut-off file with black
// and reports success, so a bitmap file must be at least as long as its
// header says its pixels need. (Icons are checked by Qt itself.)
bool BitmapFileComplete(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return false;
    }
    qint64 fileSize = input.size();
    QByteArray header = input.read(54);
    if (header.size() < 26 || header[0] != 'B' || header[1] != 'M') {
        return header.size() >= 2 && !(header[0] == 'B' && header[1] == 'M');
    }
    qint64 pixelsAt = LittleEndian(header, 10, 4);
    std::uint32_t infoSize = LittleEndian(header, 14, 4);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bitsPerPixel = 0;
    std::uint32_t compression = 0;
    qint64 imageSize = 0;
    if (infoSize == 12) {
        width = static_cast<std::int16_t>(LittleEndian(header, 18, 2));
        height = static_cast<std::int16_t>(LittleEndian(header, 20, 2));
        bitsPerPixel = LittleEndian(header, 24, 2);
    } else if (header.size() >= 38) {
        width = static_cast<std::int32_t>(LittleEndian(header, 18, 4));
        height = static_cast<std::int32_t>(LittleEndian(header, 22, 4));
        bitsPerPixel = LittleEndian(header, 28, 2);
        compression = LittleEndian(header, 30, 4);
        imageSize = LittleEndian(header, 34, 4);
    } else {
        return false;
    }
    constexpr std::uint32_t Uncompressed = 0;
    constexpr std::uint32_t BitFields = 3;
    constexpr std::uint32_t AlphaBitFields = 6;
    qint64 needed = pixelsAt;
    if (compression == Uncompressed || compression == BitFields || compression == AlphaBitFields) {
        qint64 stride = (std::abs(width) * bitsPerPixel + 31) / 32 * 4;
        needed += stride * std::abs(height);
    } else {
        needed += imageSize;
    }
    return fileSize >= needed;
}

void Fill(const PixelBuffer& pixels, ColorRef colour) {
    Xrgb value = ToXrgb(colour);
    for (int y = 0; y < pixels.height; ++y) {
        std::fill_n(pixels.ColourRow(y), pixels.width, value);
    }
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
    bool fontBold = false;
    bool fontItalic = false;
    bool fontUnderline = false;
    bool fontStrikethru = false;
    double currentX = 0;
    double currentY = 0;
    bool autoRedraw = true;
    bool autoSize = false;
    bool hasPicture = false;

    QFont Font() const {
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
        return font;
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
        Fill(to, backColor);
        const PixelBuffer& from = image.Pixels();
        if (keepDrawing && !from.IsEmpty() && !to.IsEmpty()) {
            int rows = std::min(from.height, to.height);
            auto bytes = static_cast<std::size_t>(std::min(from.width, to.width)) * sizeof(Xrgb);
            for (int y = 0; y < rows; ++y) {
                std::memcpy(to.ColourRow(y), from.ColourRow(y), bytes);
            }
        }
        return resized;
    }

    void Adopt(Bitmap resized) {
        width = resized.Width();
        height = resized.Height();
        SelectObject(surface, resized);
        image = std::move(resized);
    }

    QImage View() const {
        QImage view = ImageView(image.Pixels());
        if (!view.isNull()) {
            view.setDotsPerMeterX(DotsPerMeter96);
            view.setDotsPerMeterY(DotsPerMeter96);
        }
        return view;
    }

    // Lines are whole pixels apart, with the baseline on a pixel boundary.
    static int Ascent(const QFontMetricsF& metrics) { return static_cast<int>(std::ceil(metrics.ascent())); }
    static int LineHeight(const QFontMetricsF& metrics) {
        return Ascent(metrics) + static_cast<int>(std::ceil(metrics.descent()));
    }

    // The lines' cells, the last one stretched when its glyphs reach below
    // the font's descent (heavy descenders of bold faces do by a pixel).
    static int TextHeight(const QFontMetricsF& metrics, const QStringList& lines) {
        int cell = LineHeight(metrics);
        int last = cell;
        if (!lines.back().isEmpty()) {
            double inkBottom = metrics.boundingRect(lines.back()).bottom();
            last = std::max(cell, Ascent(metrics) + static_cast<int>(std::ceil(inkBottom)));
        }
        return cell * static_cast<int>(lines.size() - 1) + last;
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
}

bool PictureBox::FontBold() const {
    return impl_->fontBold;
}
void PictureBox::SetFontBold(bool on) {
    impl_->fontBold = on;
}
bool PictureBox::FontItalic() const {
    return impl_->fontItalic;
}
void PictureBox::SetFontItalic(bool on) {
    impl_->fontItalic = on;
}
bool PictureBox::FontUnderline() const {
    return impl_->fontUnderline;
}
void PictureBox::SetFontUnderline(bool on) {
    impl_->fontUnderline = on;
}
bool PictureBox::FontStrikethru() const {
    return impl_->fontStrikethru;
}
void PictureBox::SetFontStrikethru(bool on) {
    impl_->fontStrikethru = on;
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
        if (!BitmapFileComplete(file)) {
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
    QFont font = impl_->Font();
    QFontMetricsF metrics(font, &MeasuringDevice());
    int lineHeight = Impl::LineHeight(metrics);
    QStringList lines = Lines(text);
    int textHeight = Impl::TextHeight(metrics, lines);
    QImage view = impl_->View();
    if (!view.isNull()) {
        QPainter painter(&view);
        painter.setFont(font);
        painter.setPen(ToQColor(impl_->foreColor));
        double y = impl_->currentY + Impl::Ascent(metrics);
        for (const QString& line : lines) {
            painter.drawText(QPointF(impl_->currentX, y), line);
            y += lineHeight;
        }
    }
    impl_->currentX = 0;
    impl_->currentY += textHeight;
}

double PictureBox::TextWidth(std::string_view text) const {
    RequireGuiApplication();
    QFontMetricsF metrics(impl_->Font(), &MeasuringDevice());
    double widest = 0;
    for (const QString& line : Lines(text)) {
        if (line.isEmpty()) {
            continue;
        }
        double reach = std::max(metrics.horizontalAdvance(line), metrics.boundingRect(line).right());
        widest = std::max(widest, std::ceil(reach));
    }
    return widest;
}

double PictureBox::TextHeight(std::string_view text) const {
    RequireGuiApplication();
    QFontMetricsF metrics(impl_->Font(), &MeasuringDevice());
    return Impl::TextHeight(metrics, Lines(text));
}

void PictureBox::Cls() {
    Fill(impl_->image.Pixels(), impl_->backColor);
    impl_->currentX = 0;
    impl_->currentY = 0;
}

} // namespace nimbolo
