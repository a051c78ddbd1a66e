// PaintPreview in text and image mode, the image cache, and the image menu.
#include "dialogs/PreviewPanel.h"

#include "common/CommonRoutines.h"
#include "common/Conversions.h"
#include "common/RuntimeError.h"
#include "dialogs/DocumentOpener.h"
#include "dialogs/PictureControl.h"
#include "platform/SystemServices.h"
#include "platform/raster/Gdi.h"
#include "settings/Settings.h"

#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace nimbolo {

namespace {

// The colour of the shadow copy of the message, printed before the message itself so the message
// lands on top of it.
constexpr ColorRef ShadowColour = 0x808080;
// The shrink loop gives up after this many steps, whatever still sticks out.
constexpr int MaxShrinkSteps = 100;

// Narrows to 16 bits without wrapping: anything outside -32768 to 32767 raises Overflow. In
// PaintText that raise is caught by SkipOnFailure, so y0 keeps its starting value of 0.
std::int16_t To16(std::int32_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        Raise(ErrorNumber::Overflow);
    }
    return static_cast<std::int16_t>(value);
}

} // namespace

// Example: a 640x480 image in a 180x43 panel is taller than the panel, so the factor is 43/480.
// The width becomes round(57.33) = 57 and the height 43, placed at x = 90 - 28 = 62 and y = 21 -
// 21 = 0. A 400x20 image is shorter, so the factor comes from the width instead (0.45), giving
// 180x9 at x = 0 and y = 17.
Rect FitImage(int sw, int sh, int w, int h) {
    if (w <= 0 || h <= 0) {
        Raise(ErrorNumber::DivisionByZero);
    }
    Rect placement;
    // The image must be strictly smaller both ways. One of exactly the panel's size takes the
    // scaling branch with a factor of 1.
    if (w < sw && h < sh) {
        placement.width = w;
        placement.height = h;
    } else {
        const double factor = h >= sh ? static_cast<double>(sh) / h : static_cast<double>(sw) / w;
        placement.width = NearestInt32(w * factor);
        placement.height = NearestInt32(h * factor);
    }
    // Integer halves truncate. A scaled width wider than the panel gives a negative x, which cuts
    // the image at both sides.
    placement.x = sw / 2 - placement.width / 2;
    placement.y = sh / 2 - placement.height / 2;
    return placement;
}

std::optional<std::string> EditFailureMessage(int result) {
    // Only 0 to 31 produce a message. Negative results and anything above 31 count as success.
    if (result < 0 || result > 31) {
        return std::nullopt;
    }
    // The shell's table of failures. Its second lines stand on a line of their
    // own (a line feed here, where a carriage return alone breaks no line).
    const std::string cannot = "Windows cannot open image editor\n";
    // Only 31 stands without the "cannot open" first line. Every result in 0 to 31 that is not
    // listed falls to "Unknown error".
    switch (result) {
    case 31:
        return "Cannot find a program to open Bitmap (.bmp) files";
    case 0:
    case 8:
        return cannot + "Memory error";
    case 2:
    case 3:
        return cannot + "Editor path/file not found";
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 21:
        return cannot + "Editor does not run under this version of Windows";
    default:
        return cannot + "Unknown error";
    }
}

// An empty path or a failed stat gives nothing. The text is the local time to the second, then a
// dot and nine digits of nanoseconds, so two reads differ whenever the modification time does.
std::optional<std::string> FileDateTime(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    tm local{};
    if (localtime_r(&info.st_mtim.tv_sec, &local) == nullptr) {
        return std::nullopt;
    }
    char text[64];
    // strftime returns the bytes written, so snprintf appends the nanoseconds right after them; 64
    // bytes leaves room for both.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Nanoseconds too: an edit within the same second still counts as a change.
    std::snprintf(text + length, sizeof text - length, ".%09ld", static_cast<long>(info.st_mtim.tv_nsec));
    return std::string(text);
}

// The menu is parented to the owner widget, which then deletes it. Its object names are the
// control names the menu items go by. Only the panel, not the hidden loader, reports mouse
// presses.
PreviewPanel::PreviewPanel(PictureControl* picture1, PictureControl* picture2, PreviewPanelContext context,
                           QWidget* owner)
    : QObject(owner), picture1_(picture1), picture2_(picture2), context_(std::move(context)) {
    mnuPopup_ = new QMenu(QStringLiteral("PopUp"), owner);
    mnuPopup_->setObjectName(QStringLiteral("mnuPopup"));
    QMenu* image = mnuPopup_->addMenu(QStringLiteral("Image"));
    image->setObjectName(QStringLiteral("mnuPImage"));
    mnuPEdit_ = image->addAction(QStringLiteral("Edit"));
    mnuPEdit_->setObjectName(QStringLiteral("mnuPEdit"));
    QAction* change = image->addAction(QStringLiteral("Change"));
    change->setObjectName(QStringLiteral("mnuPSel"));
    QAction* refresh = image->addAction(QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("mnuPRef"));

    connect(mnuPEdit_, &QAction::triggered, this, [this] { EditImage(); });
    connect(change, &QAction::triggered, this, [this] { context_.runChooser(); });
    connect(refresh, &QAction::triggered, this, [this] { PaintPreview(); });
    connect(picture1_, &PictureControl::MouseDown, this,
            [this](Qt::MouseButton button, QPoint position) { MouseDown(button, position); });
}

void PreviewPanel::PaintPreview() {
    // Before the dialog's first activation nothing is drawn, so settings written during Load
    // trigger no painting.
    if (!context_.dialogActivated()) {
        return;
    }
    // Only 0 means text. Any other value draws the image, although MouseDown opens its menu only
    // for exactly 1.
    if (context_.settings.IsImage == 0) {
        PaintText();
    } else {
        PaintImage();
    }
    // The box draws off-screen, so the control must be asked to repaint before the new pixels
    // show.
    picture1_->update();
}

double PanelTwipsPerPixel(const QWidget& panel) {
    const QScreen* screen = panel.screen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 0.0;
    // A logical dpi of 96 gives 1440 / 96 = 15 twips per pixel, and 144 gives 10. With no screen
    // or no dpi the panel falls back to 15.
    return dpi > 0.0 ? 1440.0 / dpi : 15.0;
}

void PreviewPanel::PaintText() {
    const Settings& settings = context_.settings;
    PictureBox& box = picture1_->Box();
    // Width and Height are the panel's outer size, border included.
    const int width = picture1_->width();
    const int height = picture1_->height();
    const std::string& text = settings.UserText;

    // Each step runs under SkipOnFailure, so a font the box rejects leaves the earlier setting in
    // place and drawing carries on.
    SkipOnFailure([&] { box.Cls(); });
    // The message at the desktop's resolution, as the show draws it. The box
    // is in the widget's pixels, which Qt already scales by the screen's
    // device pixel ratio: what that leaves of the desktop's dpi is the
    // screen's logical dpi (96 when Qt scales it all).
    SkipOnFailure([&] { box.SetTwipsPerPixel(PanelTwipsPerPixel(*picture1_)); });
    SkipOnFailure([&] { box.SetFontName(settings.UserFntNm); });
    SkipOnFailure([&] { box.SetFontBold(settings.UserFntBd.Get()); });
    SkipOnFailure([&] { box.SetFontItalic(settings.UserFntIt.Get()); });
    SkipOnFailure([&] { box.SetFontSize(settings.UserFntSz); });
    SkipOnFailure([&] { box.SetFontStrikethru(settings.UserFntSt != 0); });
    SkipOnFailure([&] { box.SetFontUnderline(settings.UserFntUl != 0); });

    // The font shrinks one point per step until the text fits within 4 pixels of both outer sizes.
    // If SetFontSize keeps failing, the size stays the same and the loop still stops after
    // MaxShrinkSteps.
    int steps = 0;
    while ((box.TextWidth(text) > width - 4 || box.TextHeight(text) > height - 4) && steps < MaxShrinkSteps) {
        ++steps;
        SkipOnFailure([&] { box.SetFontSize(box.FontSize() - 1); });
    }

    std::int16_t y0 = 0;
    // Example: a 43-pixel height and a 20-pixel text height give (43 - 20) / 2 = 11.
    SkipOnFailure([&] { y0 = To16(NearestInt32(height - box.TextHeight(text)) / 2); });
    // The shadow stands one pixel right of and one pixel below the message printed after it.
    if (settings.ShadEnabl != 0) {
        SkipOnFailure([&] { box.SetForeColor(ShadowColour); });
        SkipOnFailure(
            [&] { box.SetCurrentX(NearestInt32(width) / 2 - NearestInt32(box.TextWidth(text)) / 2); });
        SkipOnFailure([&] { box.SetCurrentY(y0 - 2); });
        SkipOnFailure([&] { box.Print(text); });
    }
    SkipOnFailure([&] { box.SetForeColor(static_cast<ColorRef>(settings.UserColor.Get())); });
    SkipOnFailure(
        [&] { box.SetCurrentX(NearestInt32(width) / 2 - NearestInt32(box.TextWidth(text)) / 2 - 1); });
    SkipOnFailure([&] { box.SetCurrentY(y0 - 3); });
    SkipOnFailure([&] { box.Print(text); });
    // Forgetting the cached path makes the next image-mode paint load the file again, because text
    // mode has overwritten the panel.
    cache_.CachedPath.clear();
}

void PreviewPanel::PaintImage() {
    const Settings& settings = context_.settings;
    std::string path;
    SkipOnFailure([&] { path = JoinPath(settings.ImagePath, settings.ImageName); });
    const std::optional<std::string> date = FileDateTime(path);
    // The file is reloaded when the path or the date differs, or when the date can't be read.
    const bool changed = path != cache_.CachedPath || !date || *date != cache_.CachedDate;
    // A missing file draws nothing and leaves the panel as it was, but its path is still cached
    // below.
    if (changed && FileExists(path) != 0) {
        PictureBox& panel = picture1_->Box();
        SkipOnFailure([&] { panel.Cls(); });
        // The hidden box has AutoSize on, so afterwards its Width and Height are the picture's own
        // size, which is what FitImage scales.
        SkipOnFailure([&] { picture2_->LoadPicture(path); });
        int sw = 0;
        int sh = 0;
        int w = 0;
        int h = 0;
        SkipOnFailure([&] { sw = panel.Width(); });
        SkipOnFailure([&] { sh = panel.Height(); });
        SkipOnFailure([&] { w = picture2_->Box().Width(); });
        SkipOnFailure([&] { h = picture2_->Box().Height(); });
        Rect placement;
        // A zero width or height, as an empty loader would have, raises inside FitImage and that
        // step is skipped.
        SkipOnFailure([&] { placement = FitImage(sw, sh, w, h); });
        SkipOnFailure([&] {
            StretchBlt(panel.hDC(), placement.x, placement.y, placement.width, placement.height,
                       picture2_->Box().hDC(), 0, 0, w, h, RasterOp::SRCCOPY);
        });
    }
    cache_.CachedPath = path;
    if (date) {
        // An unreadable date leaves the previous date cached, and the check above still reloads
        // next time.
        cache_.CachedDate = *date;
    }
}

void PreviewPanel::MouseDown(Qt::MouseButton button, QPoint position) {
    // Only a right press in image mode with IsImage exactly 1 opens the menu. "Change" and
    // "Refresh" are always enabled; "Edit" only when an image is named and its file exists.
    if (button != Qt::RightButton || context_.settings.IsImage != 1) {
        return;
    }
    const Settings& settings = context_.settings;
    bool editable = false;
    SkipOnFailure([&] {
        editable =
            !settings.ImageName.empty() && FileExists(JoinPath(settings.ImagePath, settings.ImageName)) != 0;
    });
    mnuPEdit_->setEnabled(editable);
    // The press comes in the panel's coordinates, and popup needs screen coordinates.
    mnuPopup_->popup(picture1_->mapToGlobal(position));
}

void PreviewPanel::EditImage() {
    const Settings& settings = context_.settings;
    std::string path;
    SkipOnFailure([&] { path = JoinPath(settings.ImagePath, settings.ImageName); });
    // A missing file returns silently; no message is shown.
    if (FileExists(path) == 0) {
        return;
    }
    int result = 0;
    // If Open fails, result stays 0, and EditFailureMessage turns 0 into the "Memory error"
    // message.
    SkipOnFailure([&] { result = context_.opener.Open(path); });
    if (const auto message = EditFailureMessage(result)) {
        context_.services.ShowExclamation(*message, EditFailureCaption);
    }
}

} // namespace nimbolo
