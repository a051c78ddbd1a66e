// The choosers: what RunChooser hands the Open and Font dialogs and stores
// from them, our font dialog's choices, and the Open dialog's rules.
#include "DialogFixture.h"

#include "dialogs/Choosers.h"
#include "dialogs/FontChooser.h"
#include "dialogs/StandardChoosers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace nimbolo::test {
namespace {

// path is DirectoryOf's input and directory its expected result.
struct DirectoryRow {
    const char* name;
    const char* path;
    const char* directory;
};

class DirectoryOfTest : public ::testing::TestWithParam<DirectoryRow> {};

// The result keeps the last '/' itself, so "/pics/sun.bmp" gives "/pics/" and a name without any
// '/' gives "".
TEST_P(DirectoryOfTest, KeepsThePathUpToItsLastSeparator) {
    EXPECT_EQ(DirectoryOf(GetParam().path), GetParam().directory);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DirectoryOfTest,
    ::testing::Values(DirectoryRow{"FullPath", "/pics/sun.bmp", "/pics/"},
                      DirectoryRow{"Root", "/sun.bmp", "/"}, DirectoryRow{"BareName", "sun.bmp", ""},
                      DirectoryRow{"Empty", "", ""},
                      DirectoryRow{"ColonIsAnOrdinaryCharacter", "/a:b/c:d.bmp", "/a:b/"},
                      DirectoryRow{"Folder", "/pics/", "/pics/"}),
    RowName{});

// ---------------------------------------------------------------- RunChooser through cmdFont

class RunChooserTest : public SetupDialogTest {
protected:
    // Every chooser in these tests is run through the cmdFont button: the image chooser when
    // IsImage is 1, the font chooser in the font tests.
    void ClickChooser() {
        QTest::mouseClick(Find<QPushButton>("cmdFont"), Qt::LeftButton);
        Settle();
    }
};

// openedWith records the properties each Open call received, in order; exactly one call is
// expected here.
TEST_F(RunChooserTest, TheImageChooserGetsTheTitleFilterFlagsAndStartingPlace) {
    settings.IsImage = 1;
    settings.ImageName = "sun.bmp";
    settings.ImagePath = "/pics/";
    Open();
    ClickChooser();
    ASSERT_EQ(choosers.openedWith.size(), 1U);
    const CommonDialogProperties& p = choosers.openedWith.front();
    EXPECT_EQ(p.DialogTitle, "Select Image");
    EXPECT_EQ(p.Filter, "Pictures(*.bmp;*.dib;*.ico;*.cur;*.png;*.jpg;*.jpeg;*.jpe;*.gif;*.webp;*.tif;*.tiff;"
                        "*.svg;*.svgz;*.xpm;*.pbm;*.pgm;*.ppm;*.pnm)|"
                        "*.bmp;*.dib;*.ico;*.cur;*.png;*.jpg;*.jpeg;*.jpe;*.gif;*.webp;*.tif;*.tiff;"
                        "*.svg;*.svgz;*.xpm;*.pbm;*.pgm;*.ppm;*.pnm|All files|*");
    EXPECT_EQ(p.Flags, 0x205804) << "no refusal of read-only files (&H8000)";
    EXPECT_EQ(p.FileName, "sun.bmp");
    EXPECT_EQ(p.InitDir, "/pics/");
    EXPECT_FALSE(p.CancelError);
}

// The script answers as a user picking a file: ImageName takes the bare name and ImagePath the
// full path up to and including the last '/'.
TEST_F(RunChooserTest, AChosenImageStoresItsNameAndFolder) {
    settings.IsImage = 1;
    Open();
    choosers.open = [](CommonDialogProperties& p) {
        p.FileName = "/home/me/Pics/sun.bmp";
        p.FileTitle = "sun.bmp";
        return true;
    };
    ClickChooser();
    EXPECT_EQ(settings.ImageName, "sun.bmp");
    EXPECT_EQ(settings.ImagePath, "/home/me/Pics/");
    EXPECT_EQ(Find<QLabel>("Label1")->text(), QStringLiteral("sun.bmp"));
}

// No open script is set, and the stored name, folder and label must stay as they were.
TEST_F(RunChooserTest, ACancelledImageChooserChangesNothing) {
    settings.IsImage = 1;
    settings.ImageName = "old.bmp";
    settings.ImagePath = "/old/";
    Open();
    ClickChooser();
    EXPECT_EQ(settings.ImageName, "old.bmp");
    EXPECT_EQ(settings.ImagePath, "/old/");
    EXPECT_EQ(Find<QLabel>("Label1")->text(), QStringLiteral("old.bmp"));
}

// ---------------------------------------------------------------- where the image chooser starts

// A home folder of the test's own, with the desktop's user folders file.
class StartFolderTest : public RunChooserTest {
public:
    std::string Home() const { return home_.path().toStdString(); }
    // mkpath also makes missing parent folders; an ASSERT failure returns only from this helper,
    // not from the test.
    void MakeFolder(const std::string& name) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Home() + "/" + name)));
    }
    // Writes the user folders file with a comment line and then the given line; the temporary
    // stream closes the file before the helper returns.
    void NamePicturesFolder(const std::string& line) {
        MakeFolder(".config");
        std::ofstream(Home() + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                          << line << "\n";
    }

protected:
    // Declared before the two variables below because members are initialised in declaration order
    // and their initialisers read this folder's path.
    QTemporaryDir home_;
    // HOME and XDG_CONFIG_HOME name the temporary folder, so the chooser consults the test's user
    // folders file and not the real one.
    EnvironmentVariable homeVariable_{"HOME", home_.path().toStdString()};
    EnvironmentVariable configVariable_{"XDG_CONFIG_HOME", home_.path().toStdString() + "/.config"};
};

struct StartFolderRow {
    const char* name;
    // Runs against the fixture before the dialog opens, to lay out the home folder for its row.
    std::function<void(StartFolderTest&)> prepare;
    const char* expected; // below the home folder; "" is the home folder itself
};

class StartFolderTable : public StartFolderTest, public ::testing::WithParamInterface<StartFolderRow> {};

TEST_P(StartFolderTable, TheProgramsFolderGivesWayToTheUsersPictures) {
    settings.IsImage = 1;
    settings.ImageName = "";
    // The program's own folder with no picture named, which is the case where the start folder
    // moves to the user's pictures.
    settings.ImagePath = folder.path().toStdString() + "/"; // AppPath, the default
    GetParam().prepare(*this);
    Open();
    ClickChooser();
    ASSERT_EQ(choosers.openedWith.size(), 1U);
    EXPECT_EQ(choosers.openedWith.front().InitDir, Home() + "/" + GetParam().expected);
}

// The rows rank the choices: the folder named in the user folders file if it exists, else Pictures
// under home, else home itself.
INSTANTIATE_TEST_SUITE_P(
    Homes, StartFolderTable,
    ::testing::Values(StartFolderRow{"TheDesktopsPicturesFolder",
                                     [](StartFolderTest& home) {
                                         home.MakeFolder("Bilder");
                                         home.MakeFolder("Pictures");
                                         home.NamePicturesFolder("XDG_PICTURES_DIR=\"$HOME/Bilder\"");
                                     },
                                     "Bilder/"},
                      StartFolderRow{"PicturesWhenTheNamedFolderIsMissing",
                                     [](StartFolderTest& home) {
                                         home.MakeFolder("Pictures");
                                         home.NamePicturesFolder("XDG_PICTURES_DIR=\"$HOME/Bilder\"");
                                     },
                                     "Pictures/"},
                      StartFolderRow{"PicturesWithoutAUserFoldersFile",
                                     [](StartFolderTest& home) { home.MakeFolder("Pictures"); }, "Pictures/"},
                      StartFolderRow{"HomeWhenNoPicturesFolderExists", [](StartFolderTest&) {}, ""}),
    RowName{});

// The first click starts where the user chose, /pics/, although Pictures exists; the second keeps
// the program's folder because a picture in it is named.
TEST_F(StartFolderTest, AChosenFolderOrAPictureInTheProgramsFolderIsWhereItStarts) {
    MakeFolder("Pictures");
    settings.IsImage = 1;
    settings.ImagePath = "/pics/";
    settings.ImageName = "sun.bmp";
    Open();
    ClickChooser();
    // A picture the user did choose in the program's own folder.
    const std::string appPath = folder.path().toStdString() + "/";
    // Creates the named picture so that it exists in the program's folder.
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(appPath + "mine.bmp"), "BMP");
    settings.ImagePath = appPath;
    settings.ImageName = "mine.bmp";
    ClickChooser();
    ASSERT_EQ(choosers.openedWith.size(), 2U);
    EXPECT_EQ(choosers.openedWith[0].InitDir, "/pics/");
    EXPECT_EQ(choosers.openedWith[1].InitDir, appPath);
}

// The real Open dialog, run through the setup dialog's button.
class RealOpenDialogTest : public StartFolderTest {
protected:
    // Points the fixture's runner at the real dialogs instead of the scripted choosers.
    RealOpenDialogTest() { chooserRunner = &real_; }

    // Once the Open dialog is up, hands it to `act`; a message box on top of
    // it (a refusal) is recorded and closed.
    void WhenTheOpenDialogIsUp(std::function<void(OpenPictureDialog&)> act) {
        // The Open dialog runs its own modal loop inside ClickChooser, so the test can act only
        // through a timer, polled every 10 ms.
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this, act = std::move(act)] {
            QWidget* modal = QApplication::activeModalWidget();
            // A refusal box is modal above the Open dialog; its text is recorded and it is
            // rejected so the Open dialog regains control.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                refusals.push_back(box->text().toStdString());
                box->reject();
                return;
            }
            auto* open = qobject_cast<OpenPictureDialog*>(modal);
            if (open == nullptr || !open->isVisible()) {
                return;
            }
            // acted_ lets the action run once; a dialog still visible after that is rejected so
            // ClickChooser returns instead of waiting forever.
            if (acted_) {
                // Still up after its turn: a refusal kept it open.
                open->reject();
                return;
            }
            acted_ = true;
            // Queued, so that this poll has returned (and can run again)
            // should the action open a message box of its own.
            QMetaObject::invokeMethod(
                open, [open, act] { act(*open); }, Qt::QueuedConnection);
        });
        poll_.start();
    }

    // The real dialog runner, which chooserRunner points at from the constructor.
    StandardChoosers real_;
    QTimer poll_;
    bool acted_ = false;
    // Texts of every message box seen above the Open dialog, in order.
    std::vector<std::string> refusals;
};

// The action reads the folder the dialog actually shows, then cancels.
TEST_F(RealOpenDialogTest, StartsInTheUsersPicturesFolder) {
    MakeFolder("Bilder");
    NamePicturesFolder("XDG_PICTURES_DIR=\"$HOME/Bilder\"");
    settings.IsImage = 1;
    settings.ImagePath = folder.path().toStdString() + "/";
    QString shown;
    WhenTheOpenDialogIsUp([&](OpenPictureDialog& open) {
        shown = open.directory().absolutePath();
        open.reject();
    });
    Open();
    ClickChooser();
    EXPECT_EQ(shown, QString::fromStdString(Home() + "/Bilder"));
    EXPECT_EQ(settings.ImagePath, folder.path().toStdString() + "/") << "cancelled: nothing changes";
}

// For the test's run, the process acts as a user whom file permissions bind:
// the superuser (as tests may run) reads and writes whatever the modes say.
class PermissionsBind {
public:
    PermissionsBind() {
        // Identity is dropped only for the superuser; any other user is already bound by the
        // modes.
        if (geteuid() == 0) {
            // nobody; the saved user id stays 0, so the destructor can return.
            dropped_ = setresuid(65534, 65534, 0) == 0;
            EXPECT_TRUE(dropped_);
        }
    }
    // Restores the superuser only when the constructor dropped to the other user.
    ~PermissionsBind() {
        if (dropped_) {
            EXPECT_EQ(setresuid(0, 0, 0), 0);
        }
    }
    // Not copyable, so the identity is restored once.
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    bool dropped_ = false;
};

// Opens the temporary home to the unprivileged user the test switches to below.
TEST_F(RealOpenDialogTest, AcceptsAReadOnlyPictureInAReadOnlyFolder) {
    // Under the home folder, which everyone may enter: the picture 0444 in a
    // folder 0555, as system wallpapers and read-only mounts are.
    ASSERT_EQ(chmod(home_.path().toLocal8Bit().constData(), 0755), 0);
    MakeFolder("wallpapers");
    const std::string wallpapers = Home() + "/wallpapers";
    const std::string picture = wallpapers + "/sun.bmp";
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(picture), "BMP"));
    // Read and execute bits only: the picture first, then its folder, so the folder can still be
    // written until this line.
    ASSERT_EQ(chmod(picture.c_str(), 0444), 0);
    ASSERT_EQ(chmod(wallpapers.c_str(), 0555), 0);
    settings.IsImage = 1;
    settings.ImagePath = wallpapers + "/";
    settings.ImageName = "";
    WhenTheOpenDialogIsUp([](OpenPictureDialog& open) {
        // The user types the picture's name and presses Open.
        auto* name = open.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = open.findChild<QDialogButtonBox*>();
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        QTest::keyClicks(name, QStringLiteral("sun.bmp"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    Open();
    {
        // Scoped to the click, so the dialog's checks run under the reduced identity and the
        // superuser is back before cleanup.
        PermissionsBind bind;
        // access() checks against the real user id, which setresuid also changed, so these confirm
        // that the modes now bind.
        EXPECT_NE(access(picture.c_str(), W_OK), 0) << "the picture is read-only for this test";
        EXPECT_NE(access(wallpapers.c_str(), W_OK), 0) << "so is its folder";
        ClickChooser();
    }
    // Write permission on the folder is restored so the picture can be removed at cleanup.
    chmod(wallpapers.c_str(), 0755);
    // gtest evaluates the streamed message only when the check fails, when refusals is not empty,
    // so front() is reached only then.
    EXPECT_TRUE(refusals.empty()) << refusals.front();
    EXPECT_EQ(settings.ImageName, "sun.bmp");
    EXPECT_EQ(settings.ImagePath, wallpapers + "/");
    EXPECT_EQ(Find<QLabel>("Label1")->text(), QStringLiteral("sun.bmp"));
}

// The settings use mixed forms, strings "False" and "-1" and integers -1 and 0, with "-1" and -1
// read as true and "False" and 0 as false.
TEST_F(RunChooserTest, TheFontChooserIsPresetFromTheSettings) {
    settings.UserFntNm = "Liberation Serif";
    settings.UserFntBd = "False";
    settings.UserFntIt = "-1";
    settings.UserFntSt = -1;
    settings.UserFntUl = 0;
    settings.UserFntSz = 30;
    settings.UserColor = "255";
    Open();
    ClickChooser();
    ASSERT_EQ(choosers.fontWith.size(), 1U);
    const CommonDialogProperties& p = choosers.fontWith.front();
    EXPECT_EQ(p.Flags, 0x22501);
    EXPECT_EQ(p.FontName, "Liberation Serif");
    EXPECT_FALSE(p.FontBold);
    EXPECT_TRUE(p.FontItalic);
    EXPECT_TRUE(p.FontStrikethru);
    EXPECT_FALSE(p.FontUnderline);
    EXPECT_EQ(p.FontSize, 30.0);
    EXPECT_EQ(p.Color, 255);
    EXPECT_EQ(p.Min, 12);
    EXPECT_EQ(p.Max, 48);
}

// script answers the font dialog, before adjusts the settings before Open, and check inspects them
// afterwards.
struct FontStoreRow {
    const char* name;
    ScriptedChoosers::Script script;
    std::function<void(Settings&)> before;
    std::function<void(const Settings&)> check;
};

class FontStoreTest : public RunChooserTest, public ::testing::WithParamInterface<FontStoreRow> {};

TEST_P(FontStoreTest, StoresTheFieldsInTheirOwnForms) {
    // before may be empty, so it is called only when set.
    if (GetParam().before) {
        GetParam().before(settings);
    }
    Open();
    choosers.font = GetParam().script;
    ClickChooser();
    GetParam().check(settings);
}

// After a cancel, values held as "-1" are still rewritten as "True"; 13.5 and 12.5 show halves
// rounding to the even integer; effects are stored as -1 or 0; a chosen colour is stored as its
// decimal string, 0x00FF00 as "65280".
INSTANTIATE_TEST_SUITE_P(
    Choices, FontStoreTest,
    ::testing::Values(FontStoreRow{"BoldIsStoredAsTrue",
                                   [](CommonDialogProperties& p) {
                                       p.FontBold = true;
                                       p.FontItalic = false;
                                       return true;
                                   },
                                   {},
                                   [](const Settings& s) {
                                       EXPECT_EQ(s.UserFntBd, "True");
                                       EXPECT_EQ(s.UserFntIt, "False");
                                   }},
                      FontStoreRow{"CancelStillRewritesMinusOneAsTrue",
                                   [](CommonDialogProperties&) { return false; },
                                   {},
                                   [](const Settings& s) {
                                       EXPECT_EQ(s.UserFntBd, "True");
                                       EXPECT_EQ(s.UserFntIt, "True");
                                       EXPECT_EQ(s.UserFntNm, "Liberation Sans");
                                       EXPECT_EQ(s.UserFntSz, 24);
                                       EXPECT_EQ(s.UserColor, "16711680");
                                   }},
                      FontStoreRow{"ThirteenAndAHalfPointsGiveFourteen",
                                   [](CommonDialogProperties& p) {
                                       p.FontSize = 13.5;
                                       return true;
                                   },
                                   {},
                                   [](const Settings& s) { EXPECT_EQ(s.UserFntSz, 14); }},
                      FontStoreRow{"TwelveAndAHalfPointsGiveTwelve",
                                   [](CommonDialogProperties& p) {
                                       p.FontSize = 12.5;
                                       return true;
                                   },
                                   {},
                                   [](const Settings& s) { EXPECT_EQ(s.UserFntSz, 12); }},
                      FontStoreRow{"EffectsAreMinusOneOrZero",
                                   [](CommonDialogProperties& p) {
                                       p.FontStrikethru = true;
                                       p.FontUnderline = false;
                                       return true;
                                   },
                                   [](Settings& s) { s.UserFntUl = 5; },
                                   [](const Settings& s) {
                                       EXPECT_EQ(s.UserFntSt, -1);
                                       EXPECT_EQ(s.UserFntUl, 0);
                                   }},
                      FontStoreRow{"ColourAndNameAsChosen",
                                   [](CommonDialogProperties& p) {
                                       p.Color = 0x00FF00;
                                       p.FontName = "DejaVu Serif";
                                       return true;
                                   },
                                   {},
                                   [](const Settings& s) {
                                       EXPECT_EQ(s.UserColor, "65280");
                                       EXPECT_EQ(s.UserFntNm, "DejaVu Serif");
                                   }},
                      // A colour the dialog cannot take keeps the control's previous one.
                      FontStoreRow{"AColourThatIsNoNumberIsReplacedOnCancel",
                                   [](CommonDialogProperties&) { return false; },
                                   [](Settings& s) { s.UserColor = "blue"; },
                                   [](const Settings& s) { EXPECT_EQ(s.UserColor, "0"); }}),
    RowName{});

// ---------------------------------------------------------------- our font dialog

CommonDialogProperties FontPreset() {
    // Baseline properties for the font dialog tests; colours keep red in the low byte, as the Red
    // choice below yields 0x0000FF.
    CommonDialogProperties p;
    p.Flags = FontChooserFlags;
    p.FontName = "Liberation Sans";
    p.FontBold = true;
    p.FontItalic = false;
    p.FontSize = 24;
    p.Color = 0xFF0000; // blue
    p.Min = 12;
    p.Max = 48;
    return p;
}

TEST(FontChooser, ListsOnlySizesWithinTheLimits) {
    const QList<int> sizes = FontChooser::ListedSizes(12, 48);
    // Sizes come out ascending and inside 12 to 48; the dialog's list is then checked to hold
    // nothing outside those limits.
    EXPECT_EQ(sizes, (QList<int>{12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48}));
    FontChooser dialog(FontPreset());
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("sizeList"));
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < list->count(); ++row) {
        const int size = list->item(row)->text().toInt();
        EXPECT_GE(size, 12);
        EXPECT_LE(size, 48);
    }
}

TEST(FontChooser, OffersScalableLatinFontsOnly) {
    const QStringList families = FontChooser::OfferedFamilies();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_TRUE(families.contains(QStringLiteral("Liberation Sans")));
    for (const QString& family : families) {
        EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(family)) << family.toStdString();
        EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            << family.toStdString();
        EXPECT_FALSE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol))
            << family.toStdString();
        // Each family appears once and without a bracketed foundry suffix.
        EXPECT_EQ(families.count(family), 1) << family.toStdString() << " is listed once";
        EXPECT_FALSE(family.contains(QStringLiteral(" ["))) << family.toStdString() << " names no foundry";
    }
}

// The URW fonts (scripts/install-deps.sh) come from two foundries each, and
// include a symbol and a dingbat font that claim Latin.
TEST(FontChooser, ListsEachFamilyOnceAndNoSymbolFonts) {
    // These fonts must be installed; the ASSERTs stop the test instead of letting it pass with
    // nothing to check.
    const QStringList installed = QFontDatabase::families();
    ASSERT_TRUE(installed.contains(QStringLiteral("C059 [urw]"))) << "fonts-urw-base35 is installed";
    ASSERT_TRUE(installed.contains(QStringLiteral("Standard Symbols PS [urw]")));
    const QStringList families = FontChooser::OfferedFamilies();
    EXPECT_EQ(families.count(QStringLiteral("C059")), 1);
    EXPECT_EQ(families.count(QStringLiteral("Nimbus Sans")), 1);
    EXPECT_FALSE(families.contains(QStringLiteral("Standard Symbols PS")));
    EXPECT_FALSE(families.contains(QStringLiteral("D050000L")));

    // The name chosen from the list is the family's own, which the show's
    // font lookup finds.
    CommonDialogProperties preset = FontPreset();
    preset.FontName = "C059";
    FontChooser dialog(preset);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("familyList"));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("C059"));
    // The family the font system resolves for the name, once stripped, must be the listed name
    // again, so a chosen name finds its font.
    EXPECT_EQ(FontChooser::WithoutFoundry(QFontInfo(QFont(QStringLiteral("C059"))).family()),
              QStringLiteral("C059"));
}

TEST(FontChooser, TheFoundryIsTakenOffTheFamilysName) {
    EXPECT_EQ(FontChooser::WithoutFoundry(QStringLiteral("C059 [urw]")), QStringLiteral("C059"));
    EXPECT_EQ(FontChooser::WithoutFoundry(QStringLiteral("URW Gothic [UKWN]")), QStringLiteral("URW Gothic"));
    EXPECT_EQ(FontChooser::WithoutFoundry(QStringLiteral("Liberation Sans")),
              QStringLiteral("Liberation Sans"));
    // A bracket with no name before it is left as it is.
    EXPECT_EQ(FontChooser::WithoutFoundry(QStringLiteral("[odd]")), QStringLiteral("[odd]"));
}

TEST(FontChooser, ShowsThePresetAndReturnsTheUsersChoice) {
    FontChooser dialog(FontPreset());
    auto* family = dialog.findChild<QLineEdit*>(QStringLiteral("familyEdit"));
    auto* styles = dialog.findChild<QListWidget*>(QStringLiteral("styleList"));
    auto* size = dialog.findChild<QLineEdit*>(QStringLiteral("sizeEdit"));
    auto* colour = dialog.findChild<QComboBox*>(QStringLiteral("colour"));
    EXPECT_EQ(family->text(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(styles->currentItem()->text(), QStringLiteral("Bold"));
    EXPECT_EQ(size->text(), QStringLiteral("24"));
    EXPECT_EQ(colour->currentText(), QStringLiteral("Blue"));

    auto* families = dialog.findChild<QListWidget*>(QStringLiteral("familyList"));
    const auto serif = families->findItems(QStringLiteral("Liberation Serif"), Qt::MatchExactly);
    ASSERT_FALSE(serif.isEmpty());
    families->setCurrentItem(serif.front());
    EXPECT_EQ(family->text(), QStringLiteral("Liberation Serif")) << "a pick in the list fills the box";
    // Row 3 of the style list gives bold italic, as the stored result below shows.
    styles->setCurrentRow(3);
    // ListedSizes(12, 48) puts 36 at index 9.
    dialog.findChild<QListWidget*>(QStringLiteral("sizeList"))->setCurrentRow(9); // 36
    QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("strikeout")), Qt::LeftButton, {},
                      QPoint(6, 6));
    QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("underline")), Qt::LeftButton, {},
                      QPoint(6, 6));
    // Red is stored as 0x0000FF, with red in the low byte.
    colour->setCurrentIndex(colour->findText(QStringLiteral("Red")));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    // Store overwrites the copy of the preset with the dialog's choices.
    CommonDialogProperties chosen = FontPreset();
    dialog.Store(chosen);
    EXPECT_EQ(chosen.FontName, "Liberation Serif");
    EXPECT_TRUE(chosen.FontBold);
    EXPECT_TRUE(chosen.FontItalic);
    EXPECT_EQ(chosen.FontSize, 36.0);
    EXPECT_TRUE(chosen.FontStrikethru);
    EXPECT_TRUE(chosen.FontUnderline);
    EXPECT_EQ(chosen.Color, 0x0000FF);
}

struct RefusedRow {
    const char* name;
    const char* family;
    const char* size;
};

class FontChooserRefusalTest : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(FontChooserRefusalTest, OkIsRefusedWithAMessage) {
    FontChooser dialog(FontPreset());
    dialog.findChild<QLineEdit*>(QStringLiteral("familyEdit"))
        ->setText(QString::fromLatin1(GetParam().family));
    dialog.findChild<QLineEdit*>(QStringLiteral("sizeEdit"))->setText(QString::fromLatin1(GetParam().size));
    QString shown;
    // The zero-delay timer fires inside the message box's own modal loop, which accept() starts
    // when it refuses; it records the text and closes the box so accept() can return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    dialog.accept();
    EXPECT_FALSE(shown.isEmpty());
    // The refusal leaves the dialog not accepted.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Choices, FontChooserRefusalTest,
                         ::testing::Values(RefusedRow{"SizeBelowTwelve", "Liberation Sans", "8"},
                                           RefusedRow{"SizeAboveFortyEight", "Liberation Sans", "49"},
                                           RefusedRow{"SizeNotANumber", "Liberation Sans", "big"},
                                           RefusedRow{"UnknownFont", "No Such Font At All", "24"}),
                         RowName{});

TEST(FontChooser, TheUnchangedPresetNameIsAcceptedEvenWhenNotListed) {
    CommonDialogProperties preset = FontPreset();
    preset.FontName = "MS Sans Serif";
    // A colour outside the sixteen named ones must show as Custom and come back unchanged.
    preset.Color = 0x123456; // not one of the sixteen
    FontChooser dialog(preset);
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("colour"))->currentText(),
              QStringLiteral("Custom"));
    // The preset name is accepted unchanged although the family list lacks it.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    CommonDialogProperties chosen;
    dialog.Store(chosen);
    EXPECT_EQ(chosen.FontName, "MS Sans Serif");
    EXPECT_EQ(chosen.Color, 0x123456);
}

TEST(StandardChoosers, ACancelledFontDialogLeavesThePropertiesAlone) {
    StandardChoosers runner;
    CommonDialogProperties properties = FontPreset();
    // Rejects whichever dialog is modal once ShowFont's loop starts.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    // ShowFont returns false on cancel and leaves the properties as given.
    EXPECT_FALSE(runner.ShowFont(properties, nullptr));
    EXPECT_EQ(properties.FontName, "Liberation Sans");
    EXPECT_EQ(properties.FontSize, 24.0);
}

// ---------------------------------------------------------------- the Open dialog

struct FilterRow {
    const char* name;
    const char* filter;
    QStringList expected;
};

class NameFiltersTest : public ::testing::TestWithParam<FilterRow> {};

// The label before each '|' loses its parenthesised part and gets the pattern after the '|' in
// parentheses, with ';' turned into spaces: "Bitmaps|*.bmp" becomes "Bitmaps (*.bmp)".
TEST_P(NameFiltersTest, TurnsTheControlsFilterIntoQtsForm) {
    EXPECT_EQ(NameFiltersOf(GetParam().filter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFiltersTest,
    ::testing::Values(
        FilterRow{"Pictures",
                  "Pictures(*.bmp;*.dib;*.ico;*.cur)|*.bmp;*.dib;*.ico;*.cur",
                  {"Pictures (*.bmp *.dib *.ico *.cur)"}},
        FilterRow{"TwoEntries", "Bitmaps|*.bmp|All files|*.*", {"Bitmaps (*.bmp)", "All files (*.*)"}},
        FilterRow{"Empty", "", {}}),
    RowName{});

TEST(OpenPictureDialog, HasTheTitleFilterAndRulesOfTheImageChooser) {
    QTemporaryDir folder;
    CommonDialogProperties p;
    p.Flags = ImageChooserFlags;
    p.DialogTitle = "Select Image";
    p.Filter = std::string(ImageChooserFilter);
    // InitDir has a trailing '/', and the dialog's directory must still equal the folder's own
    // path.
    p.InitDir = folder.path().toStdString() + "/";
    p.FileName = "sun.bmp";
    OpenPictureDialog dialog(p);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Image"));
    EXPECT_EQ(
        dialog.nameFilters(),
        (QStringList{"Pictures (*.bmp *.dib *.ico *.cur *.png *.jpg *.jpeg *.jpe *.gif *.webp *.tif *.tiff "
                     "*.svg *.svgz *.xpm *.pbm *.pgm *.ppm *.pnm)",
                     "All files (*)"}));
    // Only a file that exists can be picked, and the dialog opens rather than saves.
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.directory().absolutePath(), folder.path());
}

// The names the dialog's file list shows, once it has read the folder.
QStringList ListedFiles(OpenPictureDialog& dialog, int expected) {
    // Polls the dialog's list model until it holds at least expected rows, then returns the names
    // sorted; an empty list if the view or its model is missing.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (view == nullptr || view->model() == nullptr) {
        return {};
    }
    QStringList names;
    QElapsedTimer waited;
    waited.start();
    // The folder is read in the background; the limit only detects a hang.
    for (;;) {
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            names.push_back(view->model()->index(row, 0, root).data().toString());
        }
        if (names.size() >= expected || waited.elapsed() > 20000) {
            break;
        }
        // qWait processes events while it waits, so the background read can add rows.
        QTest::qWait(20);
    }
    names.sort();
    return names;
}

// Includes upper-case extensions, which must be listed too, and a text file that may appear only
// under All files.
TEST(OpenPictureDialog, ListsEveryKindOfPictureAndAllFilesOnRequest) {
    QTemporaryDir folder;
    const QStringList pictures{"a.bmp", "b.png",  "c.jpg", "d.jpeg", "e.gif", "f.webp",
                               "g.tif", "h.tiff", "i.svg", "j.xpm",  "k.pbm", "l.pgm",
                               "m.ppm", "n.ico",  "o.cur", "p.dib",  "q.JPG", "r.Png"};
    for (const QString& name : pictures + QStringList{"notes.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CommonDialogProperties p;
    p.Flags = ImageChooserFlags;
    p.DialogTitle = "Select Image";
    p.Filter = std::string(ImageChooserFilter);
    p.InitDir = folder.path().toStdString() + "/";
    OpenPictureDialog dialog(p);
    dialog.show();
    QStringList expected = pictures;
    expected.sort();
    EXPECT_EQ(ListedFiles(dialog, static_cast<int>(expected.size())), expected);

    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    EXPECT_TRUE(types->itemText(0).startsWith(QStringLiteral("Pictures")));
    EXPECT_EQ(types->itemText(1), QStringLiteral("All files (*)"));
    // The user picks "All files" from the list.
    types->setFocus();
    // With the type box focused, Down moves from Pictures to All files.
    QTest::keyClick(types, Qt::Key_Down);
    expected.push_back(QStringLiteral("notes.txt"));
    expected.sort();
    EXPECT_EQ(ListedFiles(dialog, static_cast<int>(expected.size())), expected);
}

TEST(StandardChoosers, TheOpenDialogReturnsTheFullPathAndTheFileName) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("sun.bmp"));
    QImage(4, 4, QImage::Format_RGB32).save(file, "BMP");
    CommonDialogProperties p;
    p.Flags = ImageChooserFlags;
    p.DialogTitle = "Select Image";
    p.Filter = std::string(ImageChooserFilter);
    // InitDir lacks a trailing '/' here, unlike the other tests.
    p.InitDir = folder.path().toStdString();
    p.FileName = "sun.bmp";
    QTimer::singleShot(0, [] {
        // The file is preselected: Open as the user would press it.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->accept();
        }
    });
    StandardChoosers runner;
    // The timer accepts the modal dialog once shown, with sun.bmp preselected from FileName.
    ASSERT_TRUE(runner.ShowOpen(p, nullptr));
    // FileName comes back as the full path and FileTitle as the bare name.
    EXPECT_EQ(p.FileName, file.toStdString());
    EXPECT_EQ(p.FileTitle, "sun.bmp");
}

} // namespace
} // namespace nimbolo::test
