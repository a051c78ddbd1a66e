// The setup dialog as a user meets it: its layout, loading from unusual
// settings, the message-kind switch, the check boxes, the number fields with
// their validation and scroll bars, and the four buttons.
#include "DialogFixture.h"

#include "common/ProgramIdentity.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/NumberField.h"
#include "dialogs/ScrollBarControl.h"
#include "dialogs/SpeedSlider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

namespace nimbolo::test {
namespace {

// Reads the whole file as raw bytes for byte-exact comparisons; a file that cannot be opened gives
// an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Base role is the background a line edit paints behind its text, which is how the number
// boxes show the focus.
QColor BoxColour(const QWidget* box) {
    return box->palette().color(QPalette::Base);
}

// Per NumberBoxColoursFollowTheFocus, a number box is Cyan before its first focus, Highlight while
// it or its bar has the focus, and White after it has lost it.
const QColor Cyan(0, 255, 255);
const QColor Highlight(0xC0, 0xFF, 0xFF);
const QColor White(255, 255, 255);

// ---------------------------------------------------------------- layout

struct Place {
    // Object name of the control, object name of its parent widget, and its geometry in pixels
    // relative to that parent.
    const char* name;
    const char* parent;
    QRect pixels;
};

// Twips / 15, rounded to the nearest pixel.
const Place Places[] = {
    {"Command3", "frmSetup", {4, 4, 409, 145}},      {"Frame1(0)", "frmSetup", {12, 8, 185, 129}},
    {"Picture1", "frmSetup", {15, 92, 180, 43}},     {"Frame1(1)", "frmSetup", {204, 8, 201, 56}},
    {"Frame1(2)", "frmSetup", {204, 70, 201, 67}},   {"Command1(2)", "frmSetup", {180, 156, 54, 22}},
    {"Command1(3)", "frmSetup", {240, 156, 54, 22}}, {"Command1(0)", "frmSetup", {300, 156, 54, 22}},
    {"Command1(1)", "frmSetup", {360, 156, 54, 22}}, {"Picture2", "frmSetup", {0, 0, 41, 29}},
    {"Combo1", "Frame1(0)", {8, 16, 60, 21}},        {"Text3", "Frame1(0)", {72, 16, 102, 21}},
    {"Label1", "Frame1(0)", {73, 16, 102, 21}},      {"cmdFont", "Frame1(0)", {8, 48, 60, 21}},
    {"chkShad", "Frame1(0)", {88, 46, 89, 13}},      {"ckTransp", "Frame1(0)", {88, 52, 89, 13}},
    {"ckRand", "Frame1(0)", {88, 64, 93, 13}},       {"Label3", "Frame1(1)", {8, 16, 160, 35}},
    {"Label5", "Frame1(1)", {18, 33, 140, 3}},       {"Shape3", "Frame1(1)", {15, 37, 145, 8}},
    {"Command2", "Frame1(1)", {127, 25, 10, 23}},    {"Text2", "Frame1(1)", {167, 25, 28, 19}},
    {"ChkStockF", "Frame1(2)", {10, 16, 83, 17}},    {"ChkStarfield", "Frame1(2)", {100, 16, 89, 17}},
    {"Text1", "Frame1(2)", {57, 41, 31, 19}},        {"VScroll1", "Frame1(2)", {77, 42, 10, 17}},
    {"Text4", "Frame1(2)", {152, 40, 41, 19}},       {"VScroll2", "Frame1(2)", {182, 41, 10, 17}},
};

TEST_F(SetupDialogTest, EveryControlStandsAtItsPlace) {
    settings.Playspeed = 0; // the thumb keeps its place in the layout
    Load();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Nimbolo Setup"));
    EXPECT_EQ(dialog->size(), QSize(418, 184)); // 6270 x 2760 twips inside
    // Equal minimum and maximum sizes make the dialog fixed, so the user cannot resize it.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Each control is checked against its parent and its rectangle, then mapped to dialog
    // coordinates so that no frame pushes a child past the dialog's edge.
    for (const Place& place : Places) {
        auto* control = Find<QWidget>(place.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(place.parent)) << place.name;
        EXPECT_EQ(control->geometry(), place.pixels) << place.name;
        // Every control lies inside the dialog.
        const QRect onDialog(control->mapTo(dialog.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(dialog->rect().contains(onDialog)) << place.name;
    }
    // Labels sized to their text, at their left and top.
    EXPECT_EQ(Find<QLabel>("Label2(0)")->pos(), QPoint(9, 43));
    EXPECT_EQ(Find<QLabel>("Label2(2)")->pos(), QPoint(100, 43));
    // Label3 spells out both ends of the speed scale, with 34 spaces between them.
    EXPECT_EQ(Find<QLabel>("Label3")->text(),
              QStringLiteral("Slow") + QString(34, QLatin1Char(' ')) + "Fast");
}

TEST_F(SetupDialogTest, CaptionsAndButtonsAreThoseOfTheLayout) {
    Load();
    // Group boxes report a title, buttons and check boxes a text, labels a text; an ampersand
    // marks the key mnemonic.
    const struct {
        const char* name;
        const char* caption;
    } captions[] = {{"Frame1(0)", "Your Message"},
                    {"Frame1(1)", "&Warp speed"},
                    {"Frame1(2)", "Warpfield Properties"},
                    {"Command1(0)", "OK"},
                    {"Command1(1)", "Cancel"},
                    {"Command1(2)", "P&review"},
                    {"Command1(3)", "&About"},
                    {"chkShad", "Drop Shadow"},
                    {"ckTransp", "Transparent"},
                    {"ckRand", "Random Color"},
                    {"ChkStockF", "&Enhanced"},
                    {"ChkStarfield", "Use &Starfield"},
                    {"Command2", "|"},
                    {"Label2(0)", "# of Pics"},
                    {"Label2(2)", "# of Stars"}};
    for (const auto& row : captions) {
        QWidget* control = Find<QWidget>(row.name);
        ASSERT_NE(control, nullptr);
        QString caption;
        // A control of none of the three kinds leaves caption empty and fails the comparison.
        if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            caption = frame->title();
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            caption = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            caption = label->text();
        }
        EXPECT_EQ(caption, QString::fromLatin1(row.caption)) << row.name;
    }
    // No button is the default one, and Command3 is only a background.
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
    EXPECT_FALSE(Find<QPushButton>("Command3")->isEnabled());
    auto* combo = Find<QComboBox>("Combo1");
    // The list is not editable, so only its two entries can be chosen, and their indices 0 and 1
    // match the values IsImage takes.
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Text"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Image"));
}

// ---------------------------------------------------------------- loading

struct LoadRow {
    // edit changes the settings before Load; check then sees the settings as Load left them,
    // together with the loaded dialog.
    const char* name;
    std::function<void(Settings&)> edit;
    std::function<void(const Settings&, const frmSetup&)> check;
};

// Finds a named child of the given type, or nullptr when the name is missing or the type differs.
template <typename Control> Control* Child(const frmSetup& dialog, const char* name) {
    return dialog.findChild<Control*>(QString::fromLatin1(name));
}

const LoadRow LoadRows[] = {
    {"NumStarsFiveFromTheFileDefault", [](Settings& s) { s.NumStars = 5; },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_EQ(Child<QLineEdit>(d, "Text4")->text(), QStringLiteral("5"));
         // The box shows the stored 5, but the bar goes no lower than its minimum of 10, and the
         // setting keeps 5.
         EXPECT_EQ(Child<ScrollBarControl>(d, "VScroll2")->Value(), 10);
         EXPECT_EQ(s.NumStars, 5);
     }},
    {"StockFieldSevenTicksEnhancedAndStoresZero", [](Settings& s) { s.StockField = 7; },
     [](const Settings& s, const frmSetup& d) {
         // 7 ticks Enhanced and is rewritten to 0, the ticked value; 1 leaves the box unticked and
         // the value unchanged.
         EXPECT_TRUE(Child<QCheckBox>(d, "ChkStockF")->isChecked());
         EXPECT_EQ(s.StockField, 0);
     }},
    {"StockFieldOneLeavesEnhancedUnticked", [](Settings& s) { s.StockField = 1; },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_FALSE(Child<QCheckBox>(d, "ChkStockF")->isChecked());
         EXPECT_EQ(s.StockField, 1);
     }},
    {"PlayspeedZeroShowsFiftyAndKeepsTheThumb", [](Settings& s) { s.Playspeed = 0; },
     [](const Settings& s, const frmSetup& d) {
         // 0 is shown as 50 while the thumb stays at SpeedSlider::InitialThumbLeft, and the stored
         // 0 is not rewritten.
         EXPECT_EQ(Child<QLineEdit>(d, "Text2")->text(), QStringLiteral("50"));
         EXPECT_EQ(d.Slider().ThumbLeft(), SpeedSlider::InitialThumbLeft);
         EXPECT_EQ(s.Playspeed, 0);
     }},
    {"PlayspeedPlacesTheThumbFiftyTwipsIn", [](Settings& s) { s.Playspeed = 70; },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_EQ(Child<QLineEdit>(d, "Text2")->text(), QStringLiteral("70"));
         // The thumb's left in twips is 120 + speed * 21 + 50; for 70 that is 120 + 1470 + 50 =
         // 1640.
         EXPECT_EQ(d.Slider().ThumbLeft(), 120 + 70 * 21 + 50);
         EXPECT_EQ(s.Playspeed, 70);
     }},
    {"IsImageTwoLeavesTheListWithoutSelection", [](Settings& s) { s.IsImage = 2; },
     [](const Settings& s, const frmSetup& d) {
         // 2 is neither Text nor Image, so no entry is selected and the value survives loading.
         EXPECT_EQ(Child<QComboBox>(d, "Combo1")->currentIndex(), -1);
         EXPECT_EQ(s.IsImage, 2);
     }},
    {"IsImageOneShowsTheImageControls", [](Settings& s) { s.IsImage = 1; },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_EQ(Child<QComboBox>(d, "Combo1")->currentIndex(), 1);
         // In image mode cmdFont becomes the image button, and Label1 takes Text3's place;
         // isVisibleTo is used because Load alone does not show the dialog.
         EXPECT_EQ(Child<QPushButton>(d, "cmdFont")->text(), QStringLiteral("&Image"));
         EXPECT_FALSE(Child<QLineEdit>(d, "Text3")->isVisibleTo(&d));
         EXPECT_TRUE(Child<QLabel>(d, "Label1")->isVisibleTo(&d));
         EXPECT_EQ(s.IsImage, 1);
     }},
    {"NonZeroFlagsAreStoredAsMinusOne",
     [](Settings& s) {
         s.ShadEnabl = 5;
         s.RandColor = 1;
         s.TransPrnt = 9;
         s.StarEnabl = 3;
     },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_TRUE(Child<QCheckBox>(d, "chkShad")->isChecked());
         // Every non-zero flag is rewritten to -1, the value a ticked box stores.
         EXPECT_EQ(s.ShadEnabl, -1);
         EXPECT_EQ(s.RandColor, -1);
         EXPECT_EQ(s.TransPrnt, -1);
         EXPECT_EQ(s.StarEnabl, -1);
     }},
    {"StarsOffDisablesTheStarControls", [](Settings& s) { s.StarEnabl = 0; },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_FALSE(Child<QCheckBox>(d, "ChkStarfield")->isChecked());
         // An unticked starfield disables the star count box, its bar and its label together.
         EXPECT_FALSE(Child<QLineEdit>(d, "Text4")->isEnabled());
         EXPECT_FALSE(Child<ScrollBarControl>(d, "VScroll2")->isEnabled());
         EXPECT_FALSE(Child<QLabel>(d, "Label2(2)")->isEnabled());
         EXPECT_EQ(s.StarEnabl, 0);
     }},
    {"CountsFillTheBoxesAndTheBars",
     [](Settings& s) {
         s.NumPics = 33;
         s.NumStars = 150;
     },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_EQ(Child<QLineEdit>(d, "Text1")->text(), QStringLiteral("33"));
         EXPECT_EQ(Child<ScrollBarControl>(d, "VScroll1")->Value(), 33);
         EXPECT_EQ(Child<QLineEdit>(d, "Text4")->text(), QStringLiteral("150"));
         EXPECT_EQ(Child<ScrollBarControl>(d, "VScroll2")->Value(), 150);
         // Pictures() and Stars() hold the loaded counts as text as well as the boxes.
         EXPECT_EQ(d.Pictures().Entry(), "33");
         EXPECT_EQ(d.Stars().Entry(), "150");
         EXPECT_EQ(s.NumPics, 33);
     }},
    {"MessageTextFillsItsBox", [](Settings& s) { s.UserText = "Hello there"; },
     [](const Settings& s, const frmSetup& d) {
         EXPECT_EQ(Child<QLineEdit>(d, "Text3")->text(), QStringLiteral("Hello there"));
         EXPECT_EQ(s.UserText, "Hello there");
     }},
};

class LoadingTest : public SetupDialogTest, public ::testing::WithParamInterface<LoadRow> {};

TEST_P(LoadingTest, ControlsAndSettingsAfterLoading) {
    // The settings are changed first so that Load reads them; afterwards the same object holds
    // whatever Load wrote back.
    GetParam().edit(settings);
    Load();
    GetParam().check(settings, *dialog);
}

INSTANTIATE_TEST_SUITE_P(Settings, LoadingTest, ::testing::ValuesIn(LoadRows), RowName{});

TEST_F(SetupDialogTest, NumberBoxesAppearAndThePanelDrawsOnlyFromTheFirstActivation) {
    // The hourglass set beforehand must be back to the default pointer once the dialog has been
    // activated.
    services.SetMousePointer(MousePointer::Hourglass);
    Load();
    for (const char* box : {"Text1", "Text2", "Text4"}) {
        // After Load alone the number boxes stay hidden; only the activation in Open shows them.
        EXPECT_FALSE(Find<QLineEdit>(box)->isVisibleTo(dialog.get())) << box;
    }
    EXPECT_EQ(dialog->DialogActivated(), 0);
    Open();
    for (const char* box : {"Text1", "Text2", "Text4"}) {
        EXPECT_TRUE(Find<QLineEdit>(box)->isVisible()) << box;
    }
    // DialogActivated goes from 0 to -1 on the first activation, and the panel draws only from
    // then on.
    EXPECT_EQ(dialog->DialogActivated(), -1);
    EXPECT_EQ(services.CurrentPointer(), MousePointer::Default);
}

// ---------------------------------------------------------------- message kind and check boxes

TEST_F(SetupDialogTest, MessageKindSwitchesTheControlsBothWays) {
    Open();
    auto* combo = Find<QComboBox>("Combo1");
    // Three steps go to Image, back to Text and to Image again, so each direction runs from a
    // state the other one left.
    const struct {
        int index;
        bool text;
        const char* caption;
    } steps[] = {{1, false, "&Image"}, {0, true, "Set &Font"}, {1, false, "&Image"}};
    for (const auto& step : steps) {
        // Chosen as a user does: the list opened with the keyboard.
        combo->setFocus();
        // In a two-entry list Down from Text reaches Image and Up from Image reaches Text.
        QTest::keyClick(combo, step.index == 1 ? Qt::Key_Down : Qt::Key_Up);
        Settle();
        // IsImage takes the new index as it is: 1 for Image, 0 for Text.
        EXPECT_EQ(settings.IsImage, step.index);
        EXPECT_EQ(Find<QLineEdit>("Text3")->isVisible(), step.text);
        EXPECT_EQ(Find<QCheckBox>("chkShad")->isVisible(), step.text);
        EXPECT_EQ(Find<QCheckBox>("ckRand")->isVisible(), step.text);
        EXPECT_EQ(Find<QLabel>("Label1")->isVisible(), !step.text);
        EXPECT_EQ(Find<QCheckBox>("ckTransp")->isVisible(), !step.text);
        EXPECT_EQ(Find<QPushButton>("cmdFont")->text(), QString::fromLatin1(step.caption));
    }
}

// field points at the setting the box writes; ticked and unticked are the values it must hold
// after each click; imageMode opens the dialog in image mode for boxes shown only there.
struct CheckRow {
    const char* name;
    std::int16_t Settings::*field;
    std::int16_t ticked;
    std::int16_t unticked;
    bool imageMode;
};

class CheckBoxTest : public SetupDialogTest, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(CheckBoxTest, EachClickWritesItsField) {
    const CheckRow& row = GetParam();
    // ckTransp is visible only in image mode and the others only in text mode, so each row opens
    // in the mode that shows its box.
    settings.IsImage = row.imageMode ? 1 : 0;
    Open();
    auto* box = Find<QCheckBox>(row.name);
    const bool before = box->isChecked();
    for (int click = 1; click <= 2; ++click) {
        // x = 6 hits the tick indicator at the box's left, halfway down.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        Settle();
        // The first click flips the state as loaded and the second flips it back: a box loaded
        // unticked is ticked after click 1 and unticked after click 2.
        const bool ticked = (click % 2 == 1) != before;
        EXPECT_EQ(box->isChecked(), ticked) << row.name << " click " << click;
        EXPECT_EQ(settings.*row.field, ticked ? row.ticked : row.unticked) << row.name << " click " << click;
    }
}

// ChkStockF is the inverted box: ticked stores 0 and unticked 1, while the others store -1 when
// ticked and 0 when not.
INSTANTIATE_TEST_SUITE_P(Boxes, CheckBoxTest,
                         ::testing::Values(CheckRow{"chkShad", &Settings::ShadEnabl, -1, 0, false},
                                           CheckRow{"ckRand", &Settings::RandColor, -1, 0, false},
                                           CheckRow{"ckTransp", &Settings::TransPrnt, -1, 0, true},
                                           CheckRow{"ChkStockF", &Settings::StockField, 0, 1, false},
                                           CheckRow{"ChkStarfield", &Settings::StarEnabl, -1, 0, false}),
                         RowName{});

TEST_F(SetupDialogTest, UntickingTheStarfieldDisablesTheStarControls) {
    Open();
    auto* stars = Find<QCheckBox>("ChkStarfield");
    // With the fixture's settings the starfield is ticked, so the first click disables the star
    // controls and the second enables them again.
    for (const bool expected : {false, true}) {
        QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(6, stars->height() / 2));
        Settle();
        EXPECT_EQ(Find<QLineEdit>("Text4")->isEnabled(), expected);
        EXPECT_EQ(Find<ScrollBarControl>("VScroll2")->isEnabled(), expected);
        EXPECT_EQ(Find<QLabel>("Label2(2)")->isEnabled(), expected);
    }
}

TEST_F(SetupDialogTest, TypingTheMessageWritesUserTextAtEveryChange) {
    Open();
    auto* text3 = Find<QLineEdit>("Text3");
    text3->setFocus();
    // Selecting everything first makes the typed keys replace the loaded message.
    text3->selectAll();
    QTest::keyClicks(text3, "Hi");
    // UserText follows each keystroke, not only the leaving of the box.
    EXPECT_EQ(settings.UserText, "Hi");
    QTest::keyClick(text3, Qt::Key_Backspace);
    EXPECT_EQ(settings.UserText, "H");
}

// A message the box can only show with replacement characters: its bytes,
// as read from the file, are saved back unchanged unless the user edits it.
struct UntouchedMessageRow {
    const char* name;
    std::string file;     // the settings file's bytes
    std::string userText; // UserText as read
    std::string kept;     // the bytes of the file's message line after OK
};

// Prints only the row's name, so gtest names the parameter without dumping raw bytes.
void PrintTo(const UntouchedMessageRow& row, std::ostream* out) {
    *out << row.name;
}

class UntouchedMessageTest : public SetupDialogTest,
                             public ::testing::WithParamInterface<UntouchedMessageRow> {};

TEST_P(UntouchedMessageTest, OkKeepsTheBytesUntilTheUserTypes) {
    const UntouchedMessageRow& row = GetParam();
    { std::ofstream(SettingsFile(), std::ios::binary) << row.file; }
    LoadSettings(settings, SettingsFile(), folder.path().toStdString() + "/");
    ASSERT_EQ(settings.UserText, row.userText);
    Open();
    auto* text3 = Find<QLineEdit>("Text3");
    // Text that the box cannot show as it is arrives there with replacement characters.
    EXPECT_TRUE(text3->text().contains(QChar::ReplacementCharacter)) << text3->text().toStdString();
    QTest::mouseClick(Find<QPushButton>("Command1(0)"), Qt::LeftButton);
    Settle();
    ASSERT_FALSE(dialog->isVisible());
    // The saved file must hold the message line's original bytes rather than the box's replacement
    // characters, and reading it again gives the same UserText.
    EXPECT_NE(ReadFile(SettingsFile()).find(row.kept), std::string::npos);
    Settings saved;
    LoadSettings(saved, SettingsFile(), state.AppPath);
    EXPECT_EQ(saved.UserText, row.userText);

    // Once the user types, the box's text is the message.
    Load();
    Open();
    TypeInto(Find<QLineEdit>("Text3"), "Typed");
    QTest::mouseClick(Find<QPushButton>("Command1(0)"), Qt::LeftButton);
    Settle();
    LoadSettings(saved, SettingsFile(), state.AppPath);
    EXPECT_EQ(saved.UserText, "Typed");
}

// The lengths are given because the bytes hold NUL characters, where a plain literal would end the
// string.
INSTANTIATE_TEST_SUITE_P(
    Files, UntouchedMessageTest,
    ::testing::Values(UntouchedMessageRow{"InvalidUtf8InAMarkedFile",
                                          "\xEF\xBB\xBF[nimbolo]\nUserText=caf\xE9!\n", "caf\xE9!",
                                          "\nUserText=caf\xE9!\n"},
                      // "[nimbolo]\nUserText=" and a lone high surrogate, in UTF-16LE.
                      UntouchedMessageRow{"LoneSurrogateInUtf16",
                                          std::string("\xFF\xFE[\0n\0i\0m\0b\0o\0l\0o\0]\0\n\0U\0s\0e\0r\0"
                                                      "T\0e\0x\0t\0=\0\x00\xD8\n\0",
                                                      44),
                                          "\xED\xA0\x80", std::string("=\0\x00\xD8\n\0", 6)}),
    RowName{});

// ---------------------------------------------------------------- number fields

struct EntryRow {
    // before is stored in the settings when the dialog opens, typed replaces the box's text, after
    // is the stored value once the box has been left, and shown is its text then.
    const char* name;
    const char* box;
    std::int16_t before;
    const char* typed;
    std::int16_t after;
    const char* shown;
    const char* message; // nullptr: none
};

// The ranges are 5 to 75 pictures and 10 to 200 stars, as the messages state.
constexpr const char* PicsMessage = "Invalid Value.  Please set the number of images between 5 and 75.";
constexpr const char* StarsMessage = "Invalid Value.  Please set the star ratio between 10 and 200.";

const EntryRow EntryRows[] = {
    {"PicsTwelveAndAHalfGoesToTwelve", "Text1", 15, "12.5", 12, "12", nullptr},
    {"PicsThirteenAndAHalfGoesToFourteen", "Text1", 15, "13.5", 14, "14", nullptr},
    {"PicsFourPointSixRoundsIntoRange", "Text1", 15, "4.6", 5, "5", nullptr},
    {"PicsFourPointFourIsTooFew", "Text1", 15, "4.4", 15, "15", PicsMessage},
    {"PicsFourAndAHalfRoundsToEvenFour", "Text1", 15, "4.5", 15, "15", PicsMessage},
    {"PicsSeventyFivePointSixIsTooMany", "Text1", 15, "75.6", 15, "15", PicsMessage},
    {"PicsLetters", "Text1", 15, "abc", 15, "15", PicsMessage},
    {"PicsEmpty", "Text1", 15, "", 15, "15", PicsMessage},
    {"PicsTwelvePointZeroOverFifteenBecomesTwelve", "Text1", 15, "12.0", 12, "12", nullptr},
    {"PicsTwelvePointZeroOverTwelveStaysAsTyped", "Text1", 12, "12.0", 12, "12.0", nullptr},
    {"PicsBlanksAroundANumber", "Text1", 15, " 40 ", 40, "40", nullptr},
    {"StarsLetters", "Text4", 50, "many", 50, "50", StarsMessage},
    {"StarsEmpty", "Text4", 50, "", 50, "50", StarsMessage},
    {"StarsTopOfTheRange", "Text4", 50, "200", 200, "200", nullptr},
    {"StarsNineAndAHalfRoundsToTen", "Text4", 50, "9.5", 10, "10", nullptr},
    {"StarsTooMany", "Text4", 50, "201", 50, "50", StarsMessage},
};

class NumberEntryTest : public SetupDialogTest, public ::testing::WithParamInterface<EntryRow> {};

TEST_P(NumberEntryTest, LeavingTheBoxChecksWhatWasTyped) {
    const EntryRow& row = GetParam();
    // Only Text1 and Text4 appear in the rows, so anything other than Text1 is the stars box.
    const bool pics = std::string(row.box) == "Text1";
    (pics ? settings.NumPics : settings.NumStars) = row.before;
    Open();
    auto* box = Find<QLineEdit>(row.box);
    TypeInto(box, QString::fromLatin1(row.typed));
    // Moving the focus to another control is what makes the box check its text.
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));

    EXPECT_EQ(pics ? settings.NumPics : settings.NumStars, row.after);
    EXPECT_EQ(box->text(), QString::fromLatin1(row.shown));
    const auto* bar = Find<ScrollBarControl>(pics ? "VScroll1" : "VScroll2");
    // The bar follows the stored value, which stays as it was when the entry is refused.
    EXPECT_EQ(bar->Value(), row.after);
    if (row.message != nullptr) {
        ASSERT_EQ(Messages(), std::vector<std::string>{row.message});
        // The message carries the program's title as its caption.
        EXPECT_EQ(services.MessagesShown().front().caption, std::string(ProgramTitle));
        EXPECT_EQ(QApplication::focusWidget(), box) << "the focus returns to the box";
        // It arrives as any focus does: highlighted, its text selected, so
        // that what is typed next replaces the restored value.
        EXPECT_EQ(BoxColour(box), Highlight);
        EXPECT_EQ(box->selectedText(), box->text());
        // Typing "3" over the selection proves the restored text was all selected.
        QTest::keyClicks(box, "3");
        EXPECT_EQ(box->text(), QStringLiteral("3"));
    } else {
        EXPECT_TRUE(Messages().empty());
        // An accepted entry lets the focus move on, and the box turns White as it loses it.
        EXPECT_EQ(QApplication::focusWidget(), Find<QCheckBox>("ChkStockF"));
        EXPECT_EQ(BoxColour(box), White);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, NumberEntryTest, ::testing::ValuesIn(EntryRows), RowName{});

TEST_F(SetupDialogTest, AStoredValueOutsideTheRangeKeepsTheFocusInTheBox) {
    // 5 is below the range of 10 to 200 but loads unchanged, as LoadRows shows.
    settings.NumStars = 5;
    Open();
    auto* text4 = Find<QLineEdit>("Text4");
    // Leaving the box without typing checks the stored value too: the message comes up and neither
    // the box nor the setting is corrected.
    MoveFocusTo(text4);
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    EXPECT_EQ(Messages(), std::vector<std::string>{StarsMessage});
    EXPECT_EQ(QApplication::focusWidget(), text4);
    EXPECT_EQ(text4->text(), QStringLiteral("5"));
    EXPECT_EQ(settings.NumStars, 5);
}

TEST_F(SetupDialogTest, TwoInvalidBoxesGiveOneMessageAndNoFocusPingPong) {
    settings.NumStars = 5; // Text4 is invalid as loaded
    Open();
    auto* text1 = Find<QLineEdit>("Text1");
    auto* text4 = Find<QLineEdit>("Text4");
    // Text1 now holds invalid text while Text4 was invalid from loading.
    TypeInto(text1, "abc");
    // Clicking into the other invalid box: only the box being left complains.
    QTest::mouseClick(text4, Qt::LeftButton);
    Settle();
    // Two settles give any follow-up focus change its turn; still only the message for the box
    // being left appears, and the focus ends back in Text1.
    Settle();
    EXPECT_EQ(Messages(), std::vector<std::string>{PicsMessage});
    EXPECT_EQ(QApplication::focusWidget(), text1);

    TypeInto(text1, "20");
    MoveFocusTo(text4);
    // With Text1 valid, entering Text4 raises nothing, so the count stays at the one earlier
    // message.
    EXPECT_EQ(Messages().size(), 1U);
    EXPECT_EQ(settings.NumPics, 20);
    EXPECT_EQ(BoxColour(text4), Highlight);
    // Now Text4 is left with its stored 5.
    QTest::keyClick(text4, Qt::Key_Tab);
    Settle();
    // Tab leaves Text4 and checks its stored 5, adding the stars message, and the focus returns to
    // Text4.
    EXPECT_EQ(Messages(), (std::vector<std::string>{PicsMessage, StarsMessage}));
    EXPECT_EQ(QApplication::focusWidget(), text4);
}

TEST_F(SetupDialogTest, TheMessageBoxItselfDoesNotCountAsLeavingTheBox) {
    Open();
    auto* text1 = Find<QLineEdit>("Text1");
    int boxes = 0;
    // While the "message box" is up, the dialog loses and regains the focus
    // the way a real one makes it.
    services.SetShowExclamationHook([&](const FakeSystemServices::ShownMessage&) {
        ++boxes;
        // A separate window is shown, activated and closed, so the dialog goes through the
        // deactivation and reactivation that a real message box causes.
        QWidget other;
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        other.close();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        Settle();
    });
    TypeInto(text1, "x");
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    Settle();
    // Losing and regaining activation while the message is up must not count as leaving Text1
    // again, so exactly one box comes up and the focus ends in Text1.
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(QApplication::focusWidget(), text1);
}

TEST_F(SetupDialogTest, NumberBoxColoursFollowTheFocus) {
    Open();
    auto* text1 = Find<QLineEdit>("Text1");
    auto* bar = Find<ScrollBarControl>("VScroll1");
    // Before any focus a number box is Cyan; Text3, which is not a number box, stays Cyan
    // throughout.
    EXPECT_EQ(BoxColour(text1), Cyan);
    MoveFocusTo(text1);
    EXPECT_EQ(BoxColour(text1), Highlight);
    EXPECT_EQ(text1->selectedText(), text1->text()) << "all its text is selected";
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    EXPECT_EQ(BoxColour(text1), White);
    // Focusing VScroll1 highlights its box Text1, since a box and its bar share one colour state.
    MoveFocusTo(bar);
    EXPECT_EQ(BoxColour(text1), Highlight);
    MoveFocusTo(Find<QCheckBox>("ChkStockF"));
    EXPECT_EQ(BoxColour(text1), White);
    EXPECT_EQ(BoxColour(Find<QLineEdit>("Text3")), Cyan);
}

struct ArrowRow {
    const char* name;
    const char* bar;
    // start is the count stored before opening, up names the arrow clicked, and expected is the
    // count after one click.
    std::int16_t start;
    bool up;
    std::int16_t expected;
};

class ScrollArrowTest : public SetupDialogTest, public ::testing::WithParamInterface<ArrowRow> {};

TEST_P(ScrollArrowTest, ArrowClicksMoveByOneWithinTheRange) {
    const ArrowRow& row = GetParam();
    const bool pics = std::string(row.bar) == "VScroll1";
    (pics ? settings.NumPics : settings.NumStars) = row.start;
    Open();
    auto* bar = Find<ScrollBarControl>(row.bar);
    // The option mirrors the bar's state, so the style reports the arrow's rectangle where the bar
    // actually paints it.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QRect arrow =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                     row.up ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, arrow.center());
    Settle();
    // The bar, the setting and the box must all hold the same count after the click.
    EXPECT_EQ(bar->Value(), row.expected);
    EXPECT_EQ(pics ? settings.NumPics : settings.NumStars, row.expected);
    EXPECT_EQ(Find<QLineEdit>(pics ? "Text1" : "Text4")->text(), QString::number(row.expected));
}

// At 75 and 200 the up arrow, and at 5 and 10 the down arrow, leave the count as it is.
INSTANTIATE_TEST_SUITE_P(Ends, ScrollArrowTest,
                         ::testing::Values(ArrowRow{"PicsUpAtTheTop", "VScroll1", 75, true, 75},
                                           ArrowRow{"PicsDownAtTheBottom", "VScroll1", 5, false, 5},
                                           ArrowRow{"PicsUpRaisesTheCount", "VScroll1", 15, true, 16},
                                           ArrowRow{"PicsDownLowersTheCount", "VScroll1", 15, false, 14},
                                           ArrowRow{"StarsUpAtTheTop", "VScroll2", 200, true, 200},
                                           ArrowRow{"StarsDownAtTheBottom", "VScroll2", 10, false, 10}),
                         RowName{});

TEST_F(SetupDialogTest, DraggingTheStarsThumbUpdatesTheCountWhileItMoves) {
    Open();
    auto* bar = Find<ScrollBarControl>("VScroll2");
    const QString speed = Find<QLineEdit>("Text2")->text();
    // With the slider held down, each position change is a drag in progress.
    bar->setSliderDown(true);
    for (const int stars : {60, 120, 190}) {
        bar->setSliderPosition(-stars); // the top end is the largest count
        // Each position updates the setting and the box at once, before the thumb is released.
        EXPECT_EQ(settings.NumStars, stars);
        EXPECT_EQ(Find<QLineEdit>("Text4")->text(), QString::number(stars));
    }
    bar->setSliderDown(false);
    // The speed box is unchanged: the drag touches only the star count.
    EXPECT_EQ(Find<QLineEdit>("Text2")->text(), speed);
}

// ---------------------------------------------------------------- buttons

TEST_F(SetupDialogTest, OkWritesTheSettingsFileAndClosesTheDialog) {
    Open();
    // Two changes are made before OK so the saved file can be checked for both.
    TypeInto(Find<QLineEdit>("Text3"), "HELLO");
    QTest::mouseClick(Find<QCheckBox>("chkShad"), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(Find<QPushButton>("Command1(0)"), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    Settings saved;
    LoadSettings(saved, SettingsFile(), state.AppPath);
    // Reading the file back must give settings equal to those in memory.
    EXPECT_EQ(saved, settings);
    EXPECT_EQ(saved.UserText, "HELLO");
    EXPECT_EQ(saved.ShadEnabl, -1);
    // OK closes the dialog without ending the program.
    EXPECT_EQ(programEnds, 0);
}

TEST_F(SetupDialogTest, OkPressedWhileABoxIsInvalidSavesNothing) {
    Open();
    // With Text1 invalid, OK first runs the box's check, so the message comes up, nothing is
    // written and the dialog stays.
    TypeInto(Find<QLineEdit>("Text1"), "abc");
    QTest::mouseClick(Find<QPushButton>("Command1(0)"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Messages(), std::vector<std::string>{PicsMessage});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsFile())));
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("Text1"));
}

TEST_F(SetupDialogTest, OkOnAReadOnlyFileSaysSoAndKeepsTheFileAndTheDialog) {
    const std::string old = "[nimbolo]\nUserText=Old\n";
    { std::ofstream(SettingsFile()) << old; }
    // Owner and group may only read, so the save below is refused and OK must report it.
    QFile::setPermissions(QString::fromStdString(SettingsFile()), QFile::ReadOwner | QFile::ReadGroup);
    Open();
    TypeInto(Find<QLineEdit>("Text3"), "NEW");
    QTest::mouseClick(Find<QPushButton>("Command1(0)"), Qt::LeftButton);
    Settle();
    ASSERT_EQ(Messages().size(), 1U);
    // The message names the file and says it is read-only.
    EXPECT_NE(Messages().front().find(SettingsFile()), std::string::npos) << Messages().front();
    EXPECT_NE(Messages().front().find("read-only"), std::string::npos) << Messages().front();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ReadFile(SettingsFile()), old);
    // A failed save keeps the edits in memory and the file as it was.
    EXPECT_EQ(settings.UserText, "NEW");
}

TEST_F(SetupDialogTest, OkThatCannotSaveNamesTheFileAndKeepsTheDialogOpen) {
    // A folder that is a plain file cannot hold the settings file.
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Load();
    // Re-created with the file under the blocking name.
    dialog.reset();
    const std::string unreachable = folder.filePath(QStringLiteral("blocker/nimbolo.ini")).toStdString();
    // The new dialog gets the same settings, state, services, opener and choosers but a settings
    // path under the plain file, and counts program ends like the fixture's.
    dialog = std::make_unique<frmSetup>(SetupDialogContext{settings, state, services, unreachable, [] {},
                                                           [this] { ++programEnds; }, opener, choosers});
    dialog->Load();
    Open();
    TypeInto(Find<QLineEdit>("Text3"), "KEEP ME");
    QTest::mouseClick(Find<QPushButton>("Command1(0)"), Qt::LeftButton);
    Settle();
    ASSERT_EQ(Messages().size(), 1U);
    // The message names the unreachable path.
    EXPECT_NE(Messages().front().find(unreachable), std::string::npos) << Messages().front();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(settings.UserText, "KEEP ME");
}

struct EndRow {
    const char* name;
    std::function<void(frmSetup&)> act;
    int programEnds;
};

class EndingTest : public SetupDialogTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(EndingTest, LeavesTheSettingsFileUntouched) {
    // A comment line and another section around the program's section make a byte-exact comparison
    // show that the file was not rewritten at all.
    const std::string original = "; kept as it is\n[nimbolo]\nUserText=FROM FILE\n[other]\nx=1\n";
    {
        std::ofstream out(SettingsFile(), std::ios::binary);
        out << original;
    }
    Open();
    TypeInto(Find<QLineEdit>("Text3"), "CHANGED");
    // The message is changed first, so any save would make the file differ.
    GetParam().act(*dialog);
    Settle();
    EXPECT_EQ(ReadFile(SettingsFile()), original);
    EXPECT_EQ(programEnds, GetParam().programEnds);
    EXPECT_FALSE(dialog->isVisible());
}

// Cancel and Escape end the program once, the close box only hides the dialog, and none of the
// three writes the file.
INSTANTIATE_TEST_SUITE_P(
    Ways, EndingTest,
    ::testing::Values(
        EndRow{"Cancel",
               [](frmSetup& d) {
                   QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command1(1)")),
                                     Qt::LeftButton);
               },
               1},
        EndRow{"Escape", [](frmSetup&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, 1},
        EndRow{"CloseBox", [](frmSetup& d) { d.close(); }, 0}),
    RowName{});

TEST_F(SetupDialogTest, EnterPressesNoButton) {
    Open();
    // Return on OK, Cancel or Preview must do nothing: no end, no show and no file.
    for (const char* name : {"Command1(0)", "Command1(1)", "Command1(2)"}) {
        auto* button = Find<QPushButton>(name);
        MoveFocusTo(button);
        QTest::keyClick(button, Qt::Key_Return);
        Settle();
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(showsStarted, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsFile())));
}

TEST_F(SetupDialogTest, PreviewRunsTheShowWithTheDialogsSettingsAndComesBackActive) {
    Open();
    TypeInto(Find<QLineEdit>("Text3"), "NOW");
    std::string seen;
    // Runs while the show does; UserText at that moment proves the show sees what was typed,
    // without OK.
    duringShow = [&] {
        seen = settings.UserText;
        // The show sets the hourglass and takes the focus away.
        services.SetMousePointer(MousePointer::Hourglass);
        QWidget show;
        show.show();
        show.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&show));
    };
    QTest::mouseClick(Find<QPushButton>("Command1(2)"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(showsStarted, 1);
    EXPECT_EQ(seen, "NOW");
    // After the show the dialog is active again and the pointer is back to the default.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(services.CurrentPointer(), MousePointer::Default);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SetupDialogTest, AboutIsOwnedByTheSetupWindowWhileOpen) {
    Open();
    QPointer<QWidget> about;
    QWidget* ownerWhileOpen = nullptr;
    // A non-null marker, so the later nullptr check fails if the callback never reaches the line
    // that sets it.
    QWidget* ownerAfterCancel = reinterpret_cast<QWidget*>(1);
    // A zero-length timer fires inside the About box's modal loop, since the click below blocks
    // until About is closed.
    QTimer::singleShot(0, [&] {
        // QPointer becomes null if the box is deleted.
        about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        ownerWhileOpen = about->parentWidget();
        EXPECT_EQ(about->windowTitle(), QStringLiteral("Nimbolo vs 2.01"));
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Command1(1)")), Qt::LeftButton);
        // Read after Cancel, when the About box no longer has the setup window as its parent.
        ownerAfterCancel = about->parentWidget();
    });
    QTest::mouseClick(Find<QPushButton>("Command1(3)"), Qt::LeftButton);
    Settle();
    // AboutFromSetup is -1 when About was opened from the setup dialog.
    EXPECT_EQ(state.AboutFromSetup, -1);
    EXPECT_EQ(ownerWhileOpen, dialog.get());
    EXPECT_EQ(ownerAfterCancel, nullptr) << "the previous owner is back";
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
}

} // namespace
} // namespace nimbolo::test
