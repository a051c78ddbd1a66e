// RunChooser: the common dialog's properties filled from the settings, the
// dialog run, and the results stored back in the settings' own forms.
#include "dialogs/Choosers.h"

#include "common/CommonRoutines.h"
#include "common/Conversions.h"
#include "common/RuntimeError.h"
#include "dialogs/CommonDialog.h"
#include "dialogs/PicturesFolder.h"
#include "settings/Settings.h"

namespace nimbolo {

namespace {

// Bold and italic are stored as the words "True" or "False", never as a number.
std::string TrueFalse(bool value) {
    return value ? "True" : "False";
}

// The program's own folder, ImagePath's default, holds no pictures: until a
// picture is chosen elsewhere the dialog starts in the user's pictures folder.
std::string StartFolder(const Settings& settings, const std::string& appPath) {
    // An empty ImagePath also counts as the default folder, and JoinPath then gets an empty
    // folder. When FileExists gives 0 for the joined path, the user's pictures folder is returned.
    const bool defaultFolder = settings.ImagePath.empty() || settings.ImagePath == appPath;
    if (defaultFolder && FileExists(JoinPath(settings.ImagePath, settings.ImageName)) == 0) {
        return UserPicturesFolder();
    }
    return settings.ImagePath;
}

void RunImageChooser(ChooserTarget& target) {
    Settings& settings = target.settings;
    CommonDialogProperties& p = target.dialog.Properties();
    // Each property is set in its own step, so a failing assignment keeps that property's old
    // value and the remaining properties are still set.
    SkipOnFailure([&] { p.Flags = ImageChooserFlags; });
    SkipOnFailure([&] { p.DialogTitle = std::string(ImageChooserTitle); });
    SkipOnFailure([&] { p.Filter = std::string(ImageChooserFilter); });
    SkipOnFailure([&] { p.FileName = settings.ImageName; });
    SkipOnFailure([&] { p.InitDir = StartFolder(settings, target.appPath); });
    // These copies are taken after the properties are filled, so a cancelled dialog leaves
    // FileName and FileTitle equal to them.
    const std::string keptName = p.FileName;
    const std::string keptTitle = p.FileTitle;
    // With CancelError off, a cancel does not raise, so a false result here means SetAction itself
    // failed, and nothing is stored.
    if (!SkipOnFailure([&] { target.dialog.SetAction(CommonDialog::ActionOpen); })) {
        return;
    }
    // The dialog leaves both untouched when it is cancelled.
    if (p.FileName == keptName && p.FileTitle == keptTitle) {
        return;
    }
    // FileTitle holds the bare name and FileName holds the full path; the folder part of that
    // path, trailing '/' included, becomes ImagePath.
    SkipOnFailure([&] { settings.ImageName = p.FileTitle; });
    SkipOnFailure([&] { settings.ImagePath = DirectoryOf(p.FileName); });
    SkipOnFailure([&] { target.showImageName(settings.ImageName); });
}

void RunFontChooser(ChooserTarget& target) {
    Settings& settings = target.settings;
    CommonDialogProperties& p = target.dialog.Properties();
    SkipOnFailure([&] { p.Flags = FontChooserFlags; });
    SkipOnFailure([&] { p.FontName = settings.UserFntNm; });
    SkipOnFailure([&] { p.FontBold = settings.UserFntBd.Get(); });
    SkipOnFailure([&] { p.FontItalic = settings.UserFntIt.Get(); });
    SkipOnFailure([&] { p.FontStrikethru = settings.UserFntSt != 0; });
    SkipOnFailure([&] { p.FontUnderline = settings.UserFntUl != 0; });
    SkipOnFailure([&] { p.FontSize = settings.UserFntSz; });
    SkipOnFailure([&] { p.Color = settings.UserColor.Get(); });
    SkipOnFailure([&] { p.Min = FontChooserMinSize; });
    SkipOnFailure([&] { p.Max = FontChooserMaxSize; });
    SkipOnFailure([&] { target.dialog.SetAction(CommonDialog::ActionFont); });
    // Stored whether the dialog was cancelled or not.
    SkipOnFailure([&] { settings.UserFntNm = p.FontName; });
    SkipOnFailure([&] { settings.UserFntBd = TrueFalse(p.FontBold); });
    SkipOnFailure([&] { settings.UserFntIt = TrueFalse(p.FontItalic); });
    SkipOnFailure([&] { settings.UserFntSt = p.FontStrikethru ? std::int16_t{-1} : std::int16_t{0}; });
    SkipOnFailure([&] { settings.UserFntUl = p.FontUnderline ? std::int16_t{-1} : std::int16_t{0}; });
    // Halves round to even, so 10.5 becomes 10 and 11.5 becomes 12. A size outside the 16-bit
    // range raises error 6, and UserFntSz keeps its old value.
    SkipOnFailure([&] { settings.UserFntSz = NearestInt16(p.FontSize); });
    SkipOnFailure([&] { settings.UserColor = DecimalText(p.Color); });
}

} // namespace

void RunChooser(ChooserTarget& target) {
    // CancelError is turned off first so that a cancelled dialog returns normally instead of
    // raising 32755. That is why the image chooser detects a cancel by comparing fields.
    SkipOnFailure([&] { target.dialog.Properties().CancelError = false; });
    if (target.settings.IsImage != 0) {
        RunImageChooser(target);
    } else {
        RunFontChooser(target);
    }
    // The preview is repainted in both modes, whether or not any chooser step failed.
    SkipOnFailure([&] { target.paintPreview(); });
}

std::string DirectoryOf(std::string_view path) {
    // Only '/' counts as a separator, so "sun.bmp", which has none, gives an empty text.
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(0, slash + 1));
}

} // namespace nimbolo
