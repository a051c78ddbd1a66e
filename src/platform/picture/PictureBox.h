// An off-screen picture box: a persistent image that prints and measures text
// in a chosen font, holds a loaded picture and hands its surface to the raster
// layer. Text is laid out at 96 dots per inch (1 point = 4/3 pixel) whatever
// the screen. Needs a QGuiApplication for text; no window. The text itself
// lives in TextMeasure, TextDrawing and TextFaces, the files in PictureFile.
#pragma once

#include "platform/picture/PictureSize.h"
#include "platform/raster/AlphaBlend.h"
#include "platform/raster/Gdi.h"

#include <memory>
#include <string>
#include <string_view>

namespace nimbolo {

class PictureBox {
public:
    // A box of width x height pixels (not negative), cleared to its
    // BackColor. Defaults: BackColor white, ForeColor black, font "Arial"
    // 8.25 points, AutoSize off, no picture. The box always keeps its drawing
    // in its persistent image (there is no window to draw on directly).
    explicit PictureBox(int width = 0, int height = 0);
    ~PictureBox();
    PictureBox(PictureBox&&) noexcept;
    PictureBox& operator=(PictureBox&&) noexcept;
    PictureBox(const PictureBox&) = delete;
    PictureBox& operator=(const PictureBox&) = delete;

    // Setting BackColor clears the whole image to the new colour.
    ColorRef BackColor() const;
    void SetBackColor(ColorRef colour);
    // Print draws in ForeColor.
    void SetForeColor(ColorRef colour);

    // The font. A name that is not installed is replaced by the closest
    // installed family (fontconfig decides). Characters the font cannot write
    // in its style are written in the nearest style that can, and emoji in a
    // colour emoji font when one is installed (TextFaces.h).
    void SetFontName(std::string_view name);
    // In points. The size is rounded to a whole number of pixels at the
    // box's resolution and reported as such (13 becomes 12.75 at 96 dpi).
    // Zero or less (or not a number) fails with run-time error 5 and keeps
    // the old size.
    double FontSize() const;
    void SetFontSize(double points);
    // The resolution points are drawn at, in twips per pixel: 15 (96 dpi)
    // unless set; the desktop's (TwipsPerPixel of its dpi) for the show's
    // text. Applies from the next SetFontSize; not positive counts as 15.
    void SetTwipsPerPixel(double twipsPerPixel);
    void SetFontBold(bool on);
    void SetFontItalic(bool on);
    void SetFontUnderline(bool on);
    void SetFontStrikethru(bool on);

    // Top-left of the next Print, in pixels.
    double CurrentX() const;
    void SetCurrentX(double x);
    double CurrentY() const;
    void SetCurrentY(double y);

    // Size in pixels. Resizing keeps the drawing in the part that remains and
    // fills an added part with BackColor. A negative size fails with error 5,
    // an image too large to hold with error 480; the box is then unchanged.
    int Width() const;
    int Height() const;
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    // When on, LoadPicture sizes the box to the picture.
    bool AutoSize() const;
    void SetAutoSize(bool on);

    // Loads a picture file of any kind PictureFile.h reads (PNG, JPEG, GIF,
    // WebP, TIFF, SVG, XPM, PBM/PGM/PPM, BMP/DIB, ICO/CUR), chosen by its
    // content, upright, an icon at its largest size: the box is cleared to
    // BackColor and the picture drawn at its top-left corner. A picture with
    // transparent pixels is blended over BackColor and keeps its alpha in
    // PictureAlpha. With `need`, a JPEG may be loaded at 1/2, 1/4 or 1/8 of
    // its size, never below what `need` asks (PictureSize.h). Errors: 53 no
    // such file, 321 not a picture of those kinds (or damaged), 7 too large to
    // hold. A failed load leaves the box as it was.
    void LoadPicture(std::string_view path, const PictureSizeNeed& need = {});
    // The loaded picture's opacity, pixel for pixel from the box's top-left
    // corner, at the picture's own size; empty when the picture is opaque (or
    // there is none). Over a black BackColor the box then holds the picture's
    // colours premultiplied by this alpha (AlphaKind::Premultiplied). Dropped
    // with the picture (ClearPicture, Cls, SetBackColor, TakeImage, another
    // load); resizing keeps it.
    const AlphaPlane& PictureAlpha() const;
    // Picture = none: forgets the picture and clears the box to BackColor.
    void ClearPicture();
    // A copy of the whole box followed by ClearPicture, without the copy: the
    // persistent image's bitmap is handed over as it is, and the box goes on
    // with a new one of the same size in BackColor (selected into the same
    // surface). Error 480, and nothing changed, when the new image cannot be
    // made.
    Bitmap TakeImage();

    // The surface of the persistent image, for the raster layer. It stays the
    // same object for the life of the box (resizing selects a new bitmap).
    Surface& hDC();
    const Surface& hDC() const;

    // Draws the text (UTF-8) at (CurrentX, CurrentY) in ForeColor and the
    // current font, leaving the background unpainted; then CurrentX = 0 and
    // CurrentY moves down by TextHeight(text). Lines split at CR LF, LF or CR
    // each start at the original CurrentX.
    void Print(std::string_view text);
    // The box Print draws the text into, in whole pixels: the widest line
    // (advance or ink, whichever reaches further), and the font's line height
    // per line (ascent plus descent), the last line taller when its glyphs
    // reach below the descent.
    double TextWidth(std::string_view text) const;
    double TextHeight(std::string_view text) const;

    // Clears the image to BackColor; CurrentX = CurrentY = 0.
    void Cls();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace nimbolo
