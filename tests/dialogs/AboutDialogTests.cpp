// The About dialog: its window, artwork and notice, the owner it takes from
// the setup dialog and gives back, and Cancel as its only way out.
#include "DialogFixture.h"

#include "dialogs/AboutDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <set>

namespace nimbolo::test {
namespace {

// state carries AboutFromSetup, which decides whether the dialog takes the widget passed in as its
// owner; setup is that widget.
class AboutDialogTest : public ::testing::Test {
protected:
    ShowState state;
    QWidget setup;
};

TEST_F(AboutDialogTest, TheWindowHasItsCaptionSizeAndNoCloseBox) {
    frmAbout about(state, &setup);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Nimbolo vs 2.01"));
    // At 15 twips per pixel, the usual 96-dpi scale, 3105 and 3015 twips give 207 and 201 pixels.
    EXPECT_EQ(about.size(), QSize(207, 201)); // 3105 x 3015 twips inside
    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    // Each control is found by its object name, parentheses included, and its geometry is relative
    // to the dialog.
    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"Image1", {6, 5, 195, 81}}, {"Label1(2)", {6, 92, 195, 73}}, {"Command1(1)", {75, 176, 56, 21}}};
    for (const auto& row : places) {
        auto* control = about.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr) << row.name;
        EXPECT_EQ(control->geometry(), row.place) << row.name;
    }
    EXPECT_EQ(about.findChild<QPushButton*>(QStringLiteral("Command1(1)"))->text(),
              QStringLiteral("&Cancel"));
    // The label must show AboutNotice exactly, read as UTF-8.
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Label1(2)"))->text(), QString::fromUtf8(AboutNotice));
}

// Counts the distinct pixel colours: at most 16 keeps the art to a sixteen-colour palette, and
// more than 2 shows real artwork and not a blank or two-tone image.
TEST_F(AboutDialogTest, TheArtworkIsOurSixteenColourBitmap) {
    frmAbout about(state, &setup);
    const QPixmap art = about.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
    ASSERT_FALSE(art.isNull());
    EXPECT_EQ(art.size(), QSize(191, 77));
    const QImage image = art.toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_LE(colours.size(), 16U);
    EXPECT_GT(colours.size(), 2U);
}

// With -1 the dialog puts itself under setup but stays a top-level window, transient for setup's
// window; Cancel must hand back the previous owner, which here is none.
TEST_F(AboutDialogTest, FromTheSetupDialogItIsOwnedBySetupUntilCancel) {
    state.AboutFromSetup = -1;
    // Shown first so setup has a native window for the transient-parent check.
    setup.show();
    frmAbout about(state, &setup);
    EXPECT_EQ(about.parentWidget(), &setup);
    EXPECT_EQ(about.PreviousOwner(), nullptr);
    EXPECT_TRUE(about.isWindow());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowHandle()->transientParent(), setup.windowHandle());
    QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("Command1(1)")), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.parentWidget(), nullptr) << "the previous owner is back";
}

// With 0 the dialog has no parent widget even though setup was passed to it.
TEST_F(AboutDialogTest, NotFromTheSetupDialogItKeepsItsOwner) {
    state.AboutFromSetup = 0;
    frmAbout about(state, &setup);
    EXPECT_EQ(about.parentWidget(), nullptr);
}

// Escape and a close request are both ignored while the dialog is shown; only activating Cancel,
// here with Space from the keyboard, hides it.
TEST_F(AboutDialogTest, OnlyCancelClosesIt) {
    state.AboutFromSetup = -1;
    setup.show();
    frmAbout about(state, &setup);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_TRUE(about.isVisible());
    about.close();
    EXPECT_TRUE(about.isVisible());
    QTest::keyClick(about.findChild<QPushButton*>(QStringLiteral("Command1(1)")), Qt::Key_Space);
    EXPECT_FALSE(about.isVisible());
}

} // namespace
} // namespace nimbolo::test
