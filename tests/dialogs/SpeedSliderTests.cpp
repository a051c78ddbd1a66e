// The speed slider: presses on the scale, drags of the thumb with their band
// and ends, keys on the thumb, and speeds typed into the speed box.
#include "DialogFixture.h"

#include "dialogs/SpeedSlider.h"
#include "common/ProgramIdentity.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace nimbolo::test {
namespace {

constexpr const char* SpeedMessage = "Invalid Value.  Please set the speed between 1 and 100.";

struct OffsetRow {
    const char* name;
    double offset;
    std::int16_t speed;
};

class SpeedOfOffsetTest : public ::testing::TestWithParam<OffsetRow> {};

TEST_P(SpeedOfOffsetTest, MapsAnOffsetToItsSpeed) {
    EXPECT_EQ(SpeedSlider::SpeedOfOffset(GetParam().offset), GetParam().speed);
}

INSTANTIATE_TEST_SUITE_P(Offsets, SpeedOfOffsetTest,
                         ::testing::Values(OffsetRow{"ScaleStart", 120, 1}, OffsetRow{"JustBelowTwo", 161, 1},
                                           OffsetRow{"Two", 162, 2}, OffsetRow{"HalfRoundsToEven", 182.5, 2},
                                           OffsetRow{"Middle", 1170, 50}, OffsetRow{"ScaleEnd", 2220, 100},
                                           OffsetRow{"NinetyFourBeforeTheEnd", 2100, 94}),
                         RowName{});

class SpeedSliderTest : public SetupDialogTest {
protected:
    SpeedSlider& Slider() { return dialog->Slider(); }
    // Widgets are found by object name. A renamed control makes these lookups miss.
    QLineEdit* SpeedBox() { return Find<QLineEdit>("Text2"); }
    QPushButton* Thumb() { return Find<QPushButton>("Command2"); }
    QLabel* Scale() { return Find<QLabel>("Label3"); }

    // A point on the scale, given in twips from its corner.
    static QPoint OnScale(double x, double y) {
        // Twips become pixels at 15 per pixel, with the fraction dropped. For example, 1170 twips
        // is pixel 78.
        return {static_cast<int>(x / 15.0), static_cast<int>(y / 15.0)};
    }

    // Moves the pointer with the button held, as a drag does: the thumb has
    // the mouse until the release.
    void DragTo(double x, double y) {
        // The point is converted from scale coordinates to thumb coordinates, because the thumb
        // holds the mouse during a drag and receives the moves.
        const QPoint local = Thumb()->mapFromGlobal(Scale()->mapToGlobal(OnScale(x, y)));
        // The move event itself changes no button, but it reports the left button as held, as a
        // real drag does.
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(Thumb()->mapToGlobal(local)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Thumb(), &move);
    }
};

struct PressRow {
    const char* name;
    double x;
    std::int16_t speed;
    double thumbLeft;
    double clamped;
};

class SetSpeedFromOffsetTest : public SpeedSliderTest, public ::testing::WithParamInterface<PressRow> {};

TEST_P(SetSpeedFromOffsetTest, PlacesTheThumbAndClampsTheOffset) {
    Open();
    double x = GetParam().x;
    // The offset is passed by reference and clamped in place to the scale, 120 to 2220. The
    // clamped column checks this, for example 2400 becomes 2220.
    Slider().SetSpeedFromOffset(x);
    EXPECT_EQ(settings.Playspeed, GetParam().speed);
    // The thumb's left edge is the clamped offset plus 115, for example 1170 + 115 = 1285.
    EXPECT_EQ(Slider().ThumbLeft(), GetParam().thumbLeft);
    EXPECT_EQ(x, GetParam().clamped);
    EXPECT_EQ(SpeedBox()->text(), QString::number(GetParam().speed));
    // Focus reaches the thumb only after pending events run, so the check waits for Settle.
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), Thumb());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SetSpeedFromOffsetTest,
    ::testing::Values(PressRow{"LeftOfTheScale", 0, 1, 235, 120}, PressRow{"ScaleStart", 120, 1, 235, 120},
                      PressRow{"JustInside", 161, 1, 276, 161}, PressRow{"Two", 162, 2, 277, 162},
                      PressRow{"HalfToEven", 182.5, 2, 297.5, 182.5},
                      PressRow{"Middle", 1170, 50, 1285, 1170}, PressRow{"ScaleEnd", 2220, 100, 2335, 2220},
                      PressRow{"RightOfTheScale", 2400, 100, 2335, 2220}),
    RowName{});

TEST_F(SpeedSliderTest, APressOnTheScaleSetsTheSpeed) {
    Open();
    // Pixel 78 of the scale is 1170 twips: speed 50.
    QTest::mouseClick(Scale(), Qt::LeftButton, {}, OnScale(1170, 300));
    EXPECT_EQ(settings.Playspeed, 50);
    EXPECT_EQ(SpeedBox()->text(), QStringLiteral("50"));
    // 1285 twips / 15 = 85.67, and the thumb lands on pixel 86, so its position is rounded rather
    // than cut.
    EXPECT_EQ(Thumb()->x(), 86); // 120 + 1170 - 5 twips
    // Pixel 1 is 15 twips, left of the scale start. It clamps to 120 and gives the lowest speed.
    QTest::mouseClick(Scale(), Qt::RightButton, {}, OnScale(15, 300));
    EXPECT_EQ(settings.Playspeed, 1) << "any mouse button";
}

TEST_F(SpeedSliderTest, DraggingTheThumbMovesItAndTheSpeedInsideTheScale) {
    Open();
    // A left press on the thumb starts the drag, and the following moves go to it.
    QTest::mousePress(Thumb(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(Slider().Dragging());
    // This passes only if the outline is shown while dragging.
    EXPECT_FALSE(Slider().Dragging() && Find<QWidget>("dragOutline")->isHidden())
        << "an outline follows the pointer";
    // During a drag the thumb's left is 120 + x with no 5-twip shift, unlike a press. The last
    // move, to 300, leaves it at 420 for the check after release.
    for (const double x : {600.0, 1200.0, 300.0}) {
        DragTo(x, 300);
        EXPECT_EQ(Slider().ThumbLeft(), 120 + x);
        EXPECT_EQ(settings.Playspeed, SpeedSlider::SpeedOfOffset(x));
        EXPECT_EQ(SpeedBox()->text(), QString::number(SpeedSlider::SpeedOfOffset(x)));
    }
    QTest::mouseRelease(Thumb(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(Slider().Dragging());
    EXPECT_TRUE(Find<QWidget>("dragOutline")->isHidden());
    DragTo(900, 300);
    EXPECT_EQ(Slider().ThumbLeft(), 420) << "no drag after the release";
}

struct DragEndRow {
    const char* name;
    double x;
    double y;
    double thumbLeft;
    std::int16_t speed;
};

class DragEndTest : public SpeedSliderTest, public ::testing::WithParamInterface<DragEndRow> {};

TEST_P(DragEndTest, TheDragEndsAtTheEndsAndOutsideTheBand) {
    Open();
    QTest::mousePress(Thumb(), Qt::LeftButton, {}, QPoint(5, 10));
    // (600 − 120) / 21 = 22.86, which gives 22. This is the speed the left-end row keeps.
    DragTo(600, 300); // speed 22
    DragTo(GetParam().x, GetParam().y);
    EXPECT_FALSE(Slider().Dragging());
    EXPECT_EQ(Slider().ThumbLeft(), GetParam().thumbLeft);
    EXPECT_EQ(settings.Playspeed, GetParam().speed);
    // Moving on with the button still held changes nothing more.
    DragTo(1200, 300);
    // After the drag ends, moves with the button still held leave the thumb where the ending move
    // put it.
    EXPECT_EQ(Slider().ThumbLeft(), GetParam().thumbLeft);
    QTest::mouseRelease(Thumb(), Qt::LeftButton, {}, QPoint(5, 10));
}

INSTANTIATE_TEST_SUITE_P(Ends, DragEndTest,
                         ::testing::Values(
                             // Past the right end: the thumb rests at 2100 and the speed is 94.
                             DragEndRow{"PastTheRightEnd", 2300, 300, 120 + 2100, 94},
                             // Past the left end: the thumb goes to 115 and the speed stays.
                             DragEndRow{"PastTheLeftEnd", 60, 300, 120 + 115, 22},
                             // Leaving the band ends the drag, but this move still places the thumb.
                             DragEndRow{"AboveTheBand", 900, 150, 120 + 900, 37},
                             DragEndRow{"BelowTheBand", 900, 450, 120 + 900, 37}),
                         RowName{});

struct KeyRow {
    const char* name;
    std::int16_t before;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::int16_t after;
    double thumbLeft; // 120 + offset - 5, the offset clamped to the scale
};

class ThumbKeyTest : public SpeedSliderTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(ThumbKeyTest, KeysOnTheThumbSetTheSpeed) {
    // The speed is set before Open so that the dialog starts from it.
    settings.Playspeed = GetParam().before;
    Open();
    // Key clicks count only while the thumb has focus.
    MoveFocusTo(Thumb());
    QTest::keyClick(Thumb(), GetParam().key, GetParam().modifiers);
    EXPECT_EQ(settings.Playspeed, GetParam().after);
    EXPECT_EQ(SpeedBox()->text(), QString::number(GetParam().after));
    EXPECT_EQ(Slider().ThumbLeft(), GetParam().thumbLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ThumbKeyTest,
    ::testing::Values(KeyRow{"DigitFive", 70, Qt::Key_5, Qt::NoModifier, 50, 1285},
                      KeyRow{"DigitZero", 70, Qt::Key_0, Qt::NoModifier, 1, 235},
                      KeyRow{"DigitNine", 10, Qt::Key_9, Qt::NoModifier, 90, 2125},
                      KeyRow{"KeypadThree", 70, Qt::Key_3, Qt::KeypadModifier, 30, 865},
                      KeyRow{"KeypadPlus", 70, Qt::Key_Plus, Qt::KeypadModifier, 71, 1735},
                      KeyRow{"KeypadPlusAtTheTop", 100, Qt::Key_Plus, Qt::KeypadModifier, 100, 2335},
                      KeyRow{"KeypadMinus", 70, Qt::Key_Minus, Qt::KeypadModifier, 69, 1685},
                      KeyRow{"KeypadMinusAtTheBottom", 1, Qt::Key_Minus, Qt::KeypadModifier, 1, 236},
                      KeyRow{"LeftArrowOneStepDown", 70, Qt::Key_Left, Qt::NoModifier, 69, 1684},
                      KeyRow{"RightArrowOneStepUp", 70, Qt::Key_Right, Qt::NoModifier, 71, 1726},
                      KeyRow{"LeftArrowAtTheBottom", 1, Qt::Key_Left, Qt::NoModifier, 1, 235},
                      KeyRow{"RightArrowAtTheTop", 100, Qt::Key_Right, Qt::NoModifier, 100, 2335}),
    RowName{});

TEST_F(SpeedSliderTest, OtherKeysLeaveTheSpeed) {
    Open();
    MoveFocusTo(Thumb());
    // With the fixture's starting speed of 70, the main keyboard's + and − differ from the
    // keypad's only by the keypad modifier, and they are ignored.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Plus, Qt::Key_Minus}) {
        QTest::keyClick(Thumb(), key); // + and - of the main keyboard are not the keypad's
        EXPECT_EQ(settings.Playspeed, 70);
    }
}

struct TypedRow {
    const char* name;
    std::int16_t before;
    const char* typed;
    std::int16_t after;
    const char* shown;
    bool message;
};

class TypedSpeedTest : public SpeedSliderTest, public ::testing::WithParamInterface<TypedRow> {};

TEST_P(TypedSpeedTest, LeavingTheSpeedBoxChecksIt) {
    const TypedRow& row = GetParam();
    settings.Playspeed = row.before;
    Open();
    // This is taken before typing, so a rejected entry can be shown to leave the thumb unmoved.
    const double thumbBefore = Slider().ThumbLeft();
    TypeInto(SpeedBox(), QString::fromLatin1(row.typed));
    // The box is checked only when focus leaves it. Moving to the checkbox triggers the check.
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    EXPECT_EQ(settings.Playspeed, row.after);
    EXPECT_EQ(SpeedBox()->text(), QString::fromLatin1(row.shown));
    // A rejected entry shows one message, captioned with the program title. It restores the
    // earlier speed in the box and returns focus to the box.
    if (row.message) {
        EXPECT_EQ(Messages(), std::vector<std::string>{SpeedMessage});
        EXPECT_EQ(services.MessagesShown().front().caption, std::string(ProgramTitle));
        EXPECT_EQ(QApplication::focusWidget(), SpeedBox());
        EXPECT_EQ(Slider().ThumbLeft(), thumbBefore);
    } else {
        EXPECT_TRUE(Messages().empty());
        // An accepted speed equal to the old one may leave the thumb and the typed text as they
        // were, as "70.0" shows.
        if (row.after != row.before) {
            // Speed 1 sits at the scale start, 235. Any other speed s sits at 120 + 21s + 115, for
            // example 55 gives 1390.
            EXPECT_EQ(Slider().ThumbLeft(), 120 + (row.after == 1 ? 115 : row.after * 21 + 115));
        }
    }
}

// "0.4" is accepted as 1 and "100.7" as 100. Only values outside 1 to 100 once read, or text that
// is not a number, raise the message.
INSTANTIATE_TEST_SUITE_P(
    Speeds, TypedSpeedTest,
    ::testing::Values(TypedRow{"FiftyFive", 70, "55", 55, "55", false},
                      TypedRow{"PointFourGivesOne", 70, "0.4", 1, "1", false},
                      TypedRow{"HundredPointSevenGivesHundred", 70, "100.7", 100, "100", false},
                      TypedRow{"SeventyPointZeroOverSeventyStays", 70, "70.0", 70, "70.0", false},
                      TypedRow{"Zero", 70, "0", 70, "70", true},
                      TypedRow{"HundredAndOne", 70, "101", 70, "70", true},
                      TypedRow{"Letters", 70, "fast", 70, "70", true},
                      TypedRow{"Empty", 70, "", 70, "70", true}),
    RowName{});

TEST_F(SpeedSliderTest, AfterTheMessageTypingReplacesTheRestoredSpeed) {
    Open();
    TypeInto(SpeedBox(), "0");
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    ASSERT_EQ(Messages(), std::vector<std::string>{SpeedMessage});
    ASSERT_EQ(QApplication::focusWidget(), SpeedBox());
    EXPECT_EQ(SpeedBox()->text(), QStringLiteral("70"));
    // The restored text arrives selected, with a set background colour, so that the next keystroke
    // replaces it.
    EXPECT_EQ(SpeedBox()->selectedText(), QStringLiteral("70")) << "the box arrives with its text selected";
    EXPECT_EQ(SpeedBox()->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xFF));

    // Typed straight into the box, without selecting anything first.
    QTest::keyClicks(SpeedBox(), "6");
    EXPECT_EQ(SpeedBox()->text(), QStringLiteral("6"));
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    // The accepted 6 adds no message, so the count stays at the one from the rejected 0.
    EXPECT_EQ(Messages().size(), 1U) << "no second message";
    EXPECT_EQ(settings.Playspeed, 6);
}

TEST_F(SpeedSliderTest, ATypedSpeedPutsTheThumbWhereAPressWould) {
    Open();
    TypeInto(SpeedBox(), "55");
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    // 120 + 1270 = 1390. This equals a press at offset 120 + 55 × 21 = 1275, whose thumb sits 115
    // further on.
    EXPECT_EQ(Slider().ThumbLeft(), 120 + 1270);
    EXPECT_EQ(settings.Playspeed, 55);
}

} // namespace
} // namespace nimbolo::test
