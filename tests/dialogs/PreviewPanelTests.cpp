// The preview panel: the message drawn and shrunk to fit with its shadow, the
// image fitted into the panel, the image cache, and the image menu.
#include "DialogFixture.h"

#include "common/RuntimeError.h"
#include "dialogs/PictureControl.h"
#include "dialogs/PreviewPanel.h"
#include "platform/ScreenRectPrinting.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>

#include <fcntl.h>

namespace nimbolo::test {
namespace {

// ---------------------------------------------------------------- pure rules

struct FitRow {
    // Row for FitImage: the image's width and height, and the rectangle (x, y, width, height)
    // where it must land in the 176 x 39 inside.
    const char* name;
    int w;
    int h;
    Rect placement;
};

// The panel's inside is 176 x 39 pixels.
const FitRow FitRows[] = {
    {"SmallerBothWaysStaysUnscaled", 100, 20, {38, 9, 100, 20}},
    {"WideAndLowScalesByWidth", 352, 20, {0, 14, 176, 10}},
    {"TallScalesByHeight", 100, 78, {63, 0, 50, 39}},
    {"WideAndTallScalesByHeightAndIsCut", 400, 50, {-68, 0, 312, 39}},
    {"AsWideAsThePanelStaysItsSize", 176, 20, {0, 9, 176, 20}},
    {"AsTallAsThePanel", 40, 39, {68, 0, 40, 39}},
};

// Worked rows: 100 x 20 fits, so it is centred with integer halves, (176 - 100) / 2 = 38 and (39 -
// 20) / 2 = 9. 352 x 20 is only too wide, so it is halved to 176 x 10 at y 14. When both sides are
// too large the height decides: 400 x 50 becomes 312 x 39 at x = (176 - 312) / 2 = -68, cut on
// both sides. A side equal to the panel's counts as fitting.
class FitImageTest : public ::testing::TestWithParam<FitRow> {};

TEST_P(FitImageTest, PlacesTheImageInThePanel) {
    EXPECT_EQ(FitImage(176, 39, GetParam().w, GetParam().h), GetParam().placement);
}

INSTANTIATE_TEST_SUITE_P(Images, FitImageTest, ::testing::ValuesIn(FitRows), RowName{});

// A zero width or a zero height must throw RuntimeError numbered DivisionByZero; returning without
// a throw is reported as a failure naming the size.
TEST(FitImage, AnEmptyImageIsADivisionByZero) {
    for (const auto& [w, h] : {std::pair{0, 20}, std::pair{20, 0}}) {
        try {
            (void)FitImage(176, 39, w, h);
            ADD_FAILURE() << w << " x " << h;
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.Number(), ErrorNumber::DivisionByZero);
        }
    }
}

// result is what the opener returned; message is the text EditFailureMessage must give for it.
struct EditResultRow {
    const char* name;
    int result;
    const char* message; // nullptr: success
};

class EditFailureMessageTest : public ::testing::TestWithParam<EditResultRow> {};

TEST_P(EditFailureMessageTest, MapsTheOpenersResult) {
    const auto message = EditFailureMessage(GetParam().result);
    if (GetParam().message == nullptr) {
        EXPECT_FALSE(message.has_value());
    } else {
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(*message, GetParam().message);
    }
}

// Per these rows, 32 and a negative number mean success; 0 and 8 share one text, as do 2 and 3,
// and 11 and 21; 31 has its own; 5 and 30 fall to the unknown-error text.
INSTANTIATE_TEST_SUITE_P(
    Results, EditFailureMessageTest,
    ::testing::Values(
        EditResultRow{"NoAssociation", 31, "Cannot find a program to open Bitmap (.bmp) files"},
        EditResultRow{"Zero", 0, "Windows cannot open image editor\nMemory error"},
        EditResultRow{"OutOfMemory", 8, "Windows cannot open image editor\nMemory error"},
        EditResultRow{"FileNotFound", 2, "Windows cannot open image editor\nEditor path/file not found"},
        EditResultRow{"PathNotFound", 3, "Windows cannot open image editor\nEditor path/file not found"},
        EditResultRow{"BadFormat", 11,
                      "Windows cannot open image editor\nEditor does not run under this version of Windows"},
        EditResultRow{"Twentyone", 21,
                      "Windows cannot open image editor\nEditor does not run under this version of Windows"},
        EditResultRow{"AccessDenied", 5, "Windows cannot open image editor\nUnknown error"},
        EditResultRow{"Thirty", 30, "Windows cannot open image editor\nUnknown error"},
        EditResultRow{"ThirtyTwoIsSuccess", 32, nullptr}, EditResultRow{"NegativeIsSuccess", -1, nullptr}),
    RowName{});

// ---------------------------------------------------------------- the panel in the dialog

class PreviewPanelTest : public SetupDialogTest {
protected:
    // The pixels held by the PictureControl named Picture1; every panel test reads the preview
    // through this.
    QImage Panel() { return Find<PictureControl>("Picture1")->Image(); }

    // Writes a w x h bitmap filled with one colour into the fixture's folder and returns its full
    // path, which the cache and opener tests compare against.
    std::string MakeImage(const char* name, int w, int h, QColor colour) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path, "BMP"));
        return path.toStdString();
    }

    // Image mode with the given file name; the dialog reads the settings when it is opened, so
    // call this before Open.
    void UseImage(const char* name) {
        settings.IsImage = 1;
        settings.ImageName = name;
    }

    // Only the colour bits count: the mask drops the alpha byte, so an opaque black pixel passes.
    static bool AllBlack(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFFu) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    // The bounding box of the pixels that pass the test.
    template <typename Test> static QRect Bounds(const QImage& image, Test test) {
        // A default QRect is null, and uniting a null rect with another gives the other one, so
        // the result stays empty when no pixel passes and otherwise grows to the smallest
        // rectangle covering them all.
        QRect bounds;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (test(QColor(image.pixel(x, y)))) {
                    bounds |= QRect(x, y, 1, 1);
                }
            }
        }
        return bounds;
    }
};

TEST_F(PreviewPanelTest, NothingIsDrawnBeforeTheFirstActivation) {
    // Load without Open leaves the dialog unactivated, and painting then must leave all 176 x 39
    // pixels black.
    Load();
    dialog->PaintPreview();
    EXPECT_EQ(Panel().size(), QSize(176, 39));
    EXPECT_TRUE(AllBlack(Panel()));
}

TEST_F(PreviewPanelTest, AnEmptyMessageLeavesThePanelBlack) {
    // With no message there is nothing to draw, even after activation.
    settings.UserText.clear();
    Open();
    EXPECT_TRUE(AllBlack(Panel()));
}

TEST_F(PreviewPanelTest, TheMessageIsDrawnInItsColourAroundTheMiddle) {
    // "255" gives pure red, so any green or blue pixel would be something other than the message.
    settings.UserColor = "255"; // red
    Open();
    const QRect lit = Bounds(Panel(), [](QColor c) { return c.red() > 0; });
    ASSERT_FALSE(lit.isEmpty());
    EXPECT_TRUE(AllBlack(Panel()) == false);
    EXPECT_EQ(Bounds(Panel(), [](QColor c) { return c.green() > 0 || c.blue() > 0; }), QRect());
    // Centred on the outer width of 180 (two pixels right of the inside's
    // middle), one pixel left for the shadow.
    EXPECT_NEAR(lit.center().x(), 89, 3);
    // Only the bounding box of the lit pixels is measured, so a few pixels either way are allowed
    // for how the glyphs are rendered.
    EXPECT_NEAR(lit.center().y(), 19, 4);
}

TEST_F(PreviewPanelTest, TheShadowLiesOnePixelRightOfAndBelowTheMessage) {
    settings.UserText = "Warp";
    Open();
    // As loaded, the message is blue and has no shadow, so the blue pixels are the message alone
    // and no red appears yet.
    const QRect text = Bounds(Panel(), [](QColor c) { return c.blue() > 0; });
    EXPECT_EQ(Bounds(Panel(), [](QColor c) { return c.red() > 0; }), QRect()) << "no shadow yet";
    // Ticking the box repaints the panel at once; the shadow is then found as the grey whose three
    // channels are equal.
    Find<QCheckBox>("chkShad")->setChecked(true);
    const QImage shadowed = Panel();
    const QRect grey = Bounds(
        shadowed, [](QColor c) { return c.red() > 0 && c.red() == c.green() && c.green() == c.blue(); });
    ASSERT_FALSE(grey.isEmpty());
    // The shadow is the message moved by one pixel, so its right and bottom edges are one past the
    // message's.
    EXPECT_EQ(grey.right(), text.right() + 1);
    EXPECT_EQ(grey.bottom(), text.bottom() + 1);
    // The message is drawn over its shadow, so where they overlap blue wins and the message's box
    // is the same as without a shadow.
    EXPECT_EQ(Bounds(shadowed, [](QColor c) { return c.blue() > c.red(); }), text)
        << "the message is unchanged";
}

TEST_F(PreviewPanelTest, AMessageTooLongForAnySizeIsShrunkToTheLimitAndStillDrawn) {
    // 300 W's cannot fit at any size, so the font is shrunk below 2 points and the drawn text is
    // still wider than the 176-pixel inside; the shrinking stops at a limit instead of running on.
    settings.UserText = std::string(300, 'W');
    Open();
    const PictureBox& box = Find<PictureControl>("Picture1")->Box();
    EXPECT_LT(box.FontSize(), 2.0);
    EXPECT_GT(box.TextWidth(settings.UserText), 176);
}

TEST_F(PreviewPanelTest, AShortMessageKeepsItsSize) {
    settings.UserText = "a";
    // A message that fits at its stored size keeps exactly that size.
    settings.UserFntSz = 12;
    Open();
    EXPECT_EQ(Find<PictureControl>("Picture1")->Box().FontSize(), 12.0);
}

// A pixel of the panel, and whether it must be the image's red (true) or the black around it.
struct PanelPixel {
    int x;
    int y;
    bool image;
};

struct PanelRow {
    const char* name;
    int w;
    int h;
    std::vector<PanelPixel> pixels;
};

// Each row checks the first and last pixels of the fitted rectangle and the black just outside it;
// 100 x 20 covers x 38 to 137 and y 9 to 28, so (37, 9), (38, 8), (138, 28) and (137, 29) are
// black.
class ImageFittingTest : public PreviewPanelTest, public ::testing::WithParamInterface<PanelRow> {};

TEST_P(ImageFittingTest, TheImageLandsWhereItFits) {
    MakeImage("picture.bmp", GetParam().w, GetParam().h, Qt::red);
    UseImage("picture.bmp");
    Open();
    const QImage panel = Panel();
    for (const PanelPixel& pixel : GetParam().pixels) {
        EXPECT_EQ(QColor(panel.pixel(pixel.x, pixel.y)), pixel.image ? QColor(Qt::red) : QColor(Qt::black))
            << pixel.x << ", " << pixel.y;
    }
}

// CutAtBothSides has no black pixel to check, since the 312 x 39 image covers the whole inside.
INSTANTIATE_TEST_SUITE_P(
    Images, ImageFittingTest,
    ::testing::Values(
        PanelRow{"Unscaled",
                 100,
                 20,
                 {{38, 9, true},
                  {137, 28, true},
                  {37, 9, false},
                  {38, 8, false},
                  {138, 28, false},
                  {137, 29, false}}},
        PanelRow{
            "HalvedByWidth", 352, 20, {{0, 14, true}, {175, 23, true}, {0, 13, false}, {175, 24, false}}},
        PanelRow{
            "HalvedByHeight", 100, 78, {{63, 0, true}, {112, 38, true}, {62, 0, false}, {113, 38, false}}},
        PanelRow{"CutAtBothSides", 400, 50, {{0, 0, true}, {175, 38, true}, {88, 19, true}}},
        PanelRow{
            "AsWideAsThePanel", 176, 20, {{0, 9, true}, {175, 28, true}, {0, 8, false}, {175, 29, false}}}),
    RowName{});

TEST_F(PreviewPanelTest, AnUnchangedImageIsNotReadAgainButATouchedOneIs) {
    const std::string path = MakeImage("picture.bmp", 100, 20, Qt::red);
    UseImage("picture.bmp");
    Open();
    // (88, 19) lies inside the 100 x 20 image placed at (38, 9), so it shows the image's colour.
    EXPECT_EQ(QColor(Panel().pixel(88, 19)), QColor(Qt::red));

    // New pixels under the old modification time: the cache keeps them out.
    struct stat before {};
    // Writing the green file moves its modification time, so the old times are saved first and put
    // back afterwards; Refresh must then still show red, so the cache decides by path and time
    // rather than by reading the pixels again.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    MakeImage("picture.bmp", 100, 20, Qt::green);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    QAction* refresh = dialog->findChild<QAction*>(QStringLiteral("mnuPRef"));
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    EXPECT_EQ(QColor(Panel().pixel(88, 19)), QColor(Qt::red));

    // Touched: a new modification time, and "Refresh" reloads it.
    timespec later[2] = {before.st_atim, before.st_mtim};
    // Five seconds on gives a modification time the cache has not seen, so Refresh has to read the
    // green pixels.
    later[1].tv_sec += 5;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    refresh->trigger();
    EXPECT_EQ(QColor(Panel().pixel(88, 19)), QColor(Qt::green));
    // The cache holds the full path the image was read from.
    EXPECT_EQ(dialog->Panel().Cache().CachedPath, path);
}

TEST_F(PreviewPanelTest, AMissingImageLeavesThePanelAsItWas) {
    // A drawn red message comes first, so that an unchanged panel can be told from a cleared one.
    settings.UserColor = "255";
    Open();
    const QImage text = Panel();
    ASSERT_FALSE(AllBlack(text));
    settings.ImageName = "not-there.bmp";
    // Switching the list to Image repaints with the new name; a file that does not exist leaves
    // the previous pixels in place.
    Find<QComboBox>("Combo1")->setCurrentIndex(1);
    EXPECT_EQ(Panel(), text);
}

TEST_F(PreviewPanelTest, AFileThatIsNoPictureClearsThePanel) {
    {
        // The inner block closes the file, so its bytes are written before the dialog reads it.
        QFile broken(folder.filePath(QStringLiteral("broken.bmp")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("this is not a bitmap");
    }
    Open();
    ASSERT_FALSE(AllBlack(Panel()));
    settings.ImageName = "broken.bmp";
    // A file that exists but cannot be read as a picture gives a black panel, unlike a missing
    // one.
    Find<QComboBox>("Combo1")->setCurrentIndex(1);
    EXPECT_TRUE(AllBlack(Panel()));
}

TEST_F(PreviewPanelTest, TextModeForgetsTheCachedImage) {
    MakeImage("picture.bmp", 100, 20, Qt::red);
    UseImage("picture.bmp");
    Open();
    // Image mode fills the cache on the first paint; Text mode empties it, so going back to Image
    // must read the file afresh.
    EXPECT_FALSE(dialog->Panel().Cache().CachedPath.empty());
    Find<QComboBox>("Combo1")->setCurrentIndex(0);
    EXPECT_TRUE(dialog->Panel().Cache().CachedPath.empty());
    Find<QComboBox>("Combo1")->setCurrentIndex(1);
    EXPECT_EQ(QColor(Panel().pixel(88, 19)), QColor(Qt::red)) << "reloaded on the way back";
}

// ---------------------------------------------------------------- the image menu

struct MenuRow {
    const char* name;
    std::int16_t isImage;
    Qt::MouseButton button;
    bool opens;
};

class ImageMenuTest : public PreviewPanelTest, public ::testing::WithParamInterface<MenuRow> {};

// The press lands at (20, 10) on the panel; per the rows only IsImage 1 with the right button
// opens the popup, so IsImage 2 counts as not image mode.
TEST_P(ImageMenuTest, OnlyARightPressInImageModeOpensTheMenu) {
    MakeImage("picture.bmp", 10, 10, Qt::red);
    UseImage("picture.bmp");
    // Set after UseImage, which always writes 1, so each row chooses the mode.
    settings.IsImage = GetParam().isImage;
    Open();
    QTest::mouseClick(Find<PictureControl>("Picture1"), GetParam().button, {}, QPoint(20, 10));
    auto* menu = Find<QMenu>("mnuPopup");
    EXPECT_EQ(menu->isVisible(), GetParam().opens);
    if (GetParam().opens) {
        const auto entries = menu->actions();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.front()->text(), QStringLiteral("Image"));
        QStringList items;
        for (QAction* item : entries.front()->menu()->actions()) {
            items << item->text();
        }
        // The open menu holds a single Image entry whose submenu lists Edit, Change and Refresh in
        // this order.
        EXPECT_EQ(items, (QStringList{"Edit", "Change", "Refresh"}));
    }
    // The popup is closed so that no open menu outlives the row.
    menu->hide();
}

INSTANTIATE_TEST_SUITE_P(Presses, ImageMenuTest,
                         ::testing::Values(MenuRow{"RightInImageMode", 1, Qt::RightButton, true},
                                           MenuRow{"LeftInImageMode", 1, Qt::LeftButton, false},
                                           MenuRow{"RightInTextMode", 0, Qt::RightButton, false},
                                           MenuRow{"RightWithIsImageTwo", 2, Qt::RightButton, false}),
                         RowName{});

struct EditableRow {
    const char* name;
    // Used as the image name; only picture.bmp is written to the folder.
    const char* imageName;
    bool enabled;
};

class EditEnabledTest : public PreviewPanelTest, public ::testing::WithParamInterface<EditableRow> {};

// The menu is opened first, as a user would, and Edit must then be enabled only for a non-empty
// name whose file exists.
TEST_P(EditEnabledTest, EditNeedsAnExistingImage) {
    MakeImage("picture.bmp", 10, 10, Qt::red);
    UseImage(GetParam().imageName);
    Open();
    QTest::mouseClick(Find<PictureControl>("Picture1"), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(dialog->findChild<QAction*>(QStringLiteral("mnuPEdit"))->isEnabled(), GetParam().enabled);
    Find<QMenu>("mnuPopup")->hide();
}

INSTANTIATE_TEST_SUITE_P(Images, EditEnabledTest,
                         ::testing::Values(EditableRow{"NoName", "", false},
                                           EditableRow{"MissingFile", "gone.bmp", false},
                                           EditableRow{"ExistingFile", "picture.bmp", true}),
                         RowName{});

struct OpenerRow {
    const char* name;
    // The value the fake opener returns for the next call.
    int result;
    const char* message;
};

class EditTest : public PreviewPanelTest, public ::testing::WithParamInterface<OpenerRow> {};

TEST_P(EditTest, EditOpensTheImageAndReportsOnlyFailures) {
    // The name holds a space, and the opener must still get the path exactly as MakeImage returned
    // it.
    const std::string path = MakeImage("my picture.bmp", 10, 10, Qt::red);
    UseImage("my picture.bmp");
    opener.result = GetParam().result;
    Open();
    dialog->findChild<QAction*>(QStringLiteral("mnuPEdit"))->trigger();
    EXPECT_EQ(opener.opened, std::vector<std::string>{path});
    // Success (32 here) shows nothing; a failure shows the text EditFailureMessage gives for the
    // result, captioned "Error opening Image Editor".
    if (GetParam().message == nullptr) {
        EXPECT_TRUE(Messages().empty());
    } else {
        EXPECT_EQ(Messages(), std::vector<std::string>{GetParam().message});
        EXPECT_EQ(services.MessagesShown().front().caption, "Error opening Image Editor");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, EditTest,
    ::testing::Values(OpenerRow{"NoOpener", 31, "Cannot find a program to open Bitmap (.bmp) files"},
                      OpenerRow{"NotFound", 2,
                                "Windows cannot open image editor\nEditor path/file not found"},
                      OpenerRow{"Started", 32, nullptr}),
    RowName{});

TEST_F(PreviewPanelTest, EditOnAMissingFileDoesNothing) {
    // Without the file, Edit neither calls the opener nor reports anything.
    UseImage("gone.bmp");
    Open();
    dialog->findChild<QAction*>(QStringLiteral("mnuPEdit"))->trigger();
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PreviewPanelTest, ChangeOffersTheImageChooser) {
    UseImage("gone.bmp");
    Open();
    // Change opens the file chooser once and never the font chooser, even when the named image is
    // missing.
    dialog->findChild<QAction*>(QStringLiteral("mnuPSel"))->trigger();
    EXPECT_EQ(choosers.openedWith.size(), 1U);
    EXPECT_TRUE(choosers.fontWith.empty());
}

struct KindRow {
    const char* name;
    const char* file;
    const char* format;
};

class PictureKindTest : public PreviewPanelTest, public ::testing::WithParamInterface<KindRow> {};

// A 100 x 20 picture of any kind is drawn unscaled at (38, 9) and opened for
// editing like a bitmap.
TEST_P(PictureKindTest, IsDrawnInThePanelAndOpenedByEdit) {
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = folder.filePath(QString::fromLatin1(GetParam().file));
    // Quality 100 is passed for every format; JPEG still shifts the colours slightly, hence the
    // tolerances below, and the ASSERT stops the row when the format cannot be written.
    ASSERT_TRUE(image.save(path, GetParam().format, 100));
    UseImage(GetParam().file);
    Open();
    const QImage panel = Panel();
    const QColor inside(panel.pixel(88, 19));
    EXPECT_GE(inside.red(), 240);
    EXPECT_LE(std::max(inside.green(), inside.blue()), 15);
    EXPECT_EQ(QColor(panel.pixel(37, 9)), QColor(Qt::black));
    // A threshold of 128 puts the lossy edges on one side, so the image's box must be exactly the
    // unscaled placement.
    EXPECT_EQ(Bounds(panel, [](const QColor& c) { return c.red() > 128; }), QRect(38, 9, 100, 20));

    // 32 is a success, so Edit opens the file without a message.
    opener.result = 32;
    dialog->findChild<QAction*>(QStringLiteral("mnuPEdit"))->trigger();
    EXPECT_EQ(opener.opened, std::vector<std::string>{path.toStdString()});
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureKindTest,
                         ::testing::Values(KindRow{"Png", "logo.png", "PNG"},
                                           KindRow{"Jpeg", "photo.jpg", "JPEG"},
                                           KindRow{"WebP", "photo.webp", "WEBP"},
                                           KindRow{"Tiff", "scan.tif", "TIFF"}),
                         RowName{});

} // namespace
} // namespace nimbolo::test
