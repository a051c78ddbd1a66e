// The setup dialog's choosers: the Open dialog for the flying picture in
// image mode, the Font dialog for the message in text mode.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nimbolo {

struct Settings;
class CommonDialog;

// The title, filter and flags the image chooser runs with.
inline constexpr std::string_view ImageChooserTitle = "Select Image";
// Every kind of picture file the show reads, then every file (the content, not
// the name, decides whether a file is a picture).
inline constexpr std::string_view ImageChooserFilter =
    "Pictures(*.bmp;*.dib;*.ico;*.cur;*.png;*.jpg;*.jpeg;*.jpe;*.gif;*.webp;*.tif;*.tiff;*.svg;*.svgz;"
    "*.xpm;*.pbm;*.pgm;*.ppm;*.pnm)|"
    "*.bmp;*.dib;*.ico;*.cur;*.png;*.jpg;*.jpeg;*.jpe;*.gif;*.webp;*.tif;*.tiff;*.svg;*.svgz;"
    "*.xpm;*.pbm;*.pgm;*.ppm;*.pnm|"
    "All files|*";
// No read-only check box, existing folders and files only, files open
// elsewhere allowed, long names (&H205804). A screen saver only reads its
// picture, so read-only files and files in write-protected folders (system
// wallpapers, shared photo folders, read-only mounts) are not refused.
inline constexpr int ImageChooserFlags = 0x205804;
inline constexpr int FontChooserFlags = 140545;
inline constexpr int FontChooserMinSize = 12;
inline constexpr int FontChooserMaxSize = 48;

// What a chooser run reads and updates besides the settings.
struct ChooserTarget {
    Settings& settings;
    // AppPath: while ImagePath is the program's folder, the image chooser
    // starts in the user's pictures folder.
    std::string appPath;
    // CMDialog1.
    CommonDialog& dialog;
    // Shows the chosen image's file name (Label1).
    std::function<void(const std::string&)> showImageName;
    // Repaints the preview panel.
    std::function<void()> paintPreview;
};

// `RunChooser`: in image mode offers the Open dialog (in the picture's folder,
// or the user's pictures folder while ImagePath is the program's folder and
// names no existing picture) and stores the chosen file's name and folder; in text mode offers the Font
// dialog and stores its result, also when it was cancelled ("-1" bold or italic becomes "True"). Then
// repaints the preview. Each failing step is skipped.
void RunChooser(ChooserTarget& target);

// The path up to and including its last '/', or an empty text when it has
// none: "/pics/sun.bmp" gives "/pics/".
std::string DirectoryOf(std::string_view path);

} // namespace nimbolo
