// JoinPath and FileExists: joining with '/', and searching a real folder for
// patterns, directories, hidden files and names with glob-special characters.
#include "common/CommonRoutines.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace nimbolo {
namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ JoinPath

struct JoinCase {
    // Used by RowName as the test's suffix, so each row's name must be unique in its table and
    // made only of letters, digits and underscores, as gtest requires of parameter names.
    const char* name;
    std::string directory;
    std::string file;
    std::string expected;
};

// Carries no state: each row is one independent call of JoinPath.
class JoinPathTest : public testing::TestWithParam<JoinCase> {};

// JoinPath adds '/' only when the directory does not already end in one, and leaves the name
// untouched: "/usr/share" and "a.bmp" give "/usr/share/a.bmp", while "/" and "a.bmp" give "/a.bmp"
// because the root already ends in the separator.
TEST_P(JoinPathTest, AddsOneSeparatorUnlessThereIsOne) {
    const auto& row = GetParam();
    EXPECT_EQ(JoinPath(row.directory, row.file), row.expected);
}

// The rows tie the rule to the directory's last character alone: "/dir//" keeps both slashes,
// "dir\\" still gets a '/', an empty directory still yields a leading '/', and a name starting
// with '/' gives a doubled slash instead of being trimmed.
INSTANTIATE_TEST_SUITE_P(
    Table, JoinPathTest,
    testing::Values(JoinCase{"Root", "/", "a.bmp", "/a.bmp"},
                    JoinCase{"DirectoryAndName", "/usr/share", "a.bmp", "/usr/share/a.bmp"},
                    JoinCase{"EmptyNameGivesTrailingSeparator", "/opt/nimbolo", "", "/opt/nimbolo/"},
                    JoinCase{"TrailingSeparatorKept", "/opt/nimbolo/", "", "/opt/nimbolo/"},
                    JoinCase{"EmptyDirectory", "", "x", "/x"}, JoinCase{"BothEmpty", "", "", "/"},
                    JoinCase{"OnlyTheLastCharacterCounts", "/dir//", "x", "/dir//x"},
                    JoinCase{"BackslashIsNoSeparator", "dir\\", "x", "dir\\/x"},
                    JoinCase{"NameAppendedUnchanged", "/dir", "/x", "/dir//x"},
                    JoinCase{"RelativeDirectory", "pics", "sub/a.bmp", "pics/sub/a.bmp"}),
    RowName());

// ---------------------------------------------------------------- FileExists

// A private folder holding files of every kind the search must tell apart.
class FileExistsFolder {
  public:
    // Builds one fresh folder with an entry for each case the table tells apart: plain, hidden,
    // read-only and glob-special names, subfolders, a directory whose name looks like a picture, a
    // symbolic link, a dangling link and a named pipe.
    FileExistsFolder() {
        // mkdtemp needs a template ending in six X characters and overwrites them in place, which
        // is why it gets the string's writable buffer.
        std::string pattern = (fs::temp_directory_path() / "nimbolo-fileexists-XXXXXX").string();
        // A null return means no folder was made; throwing here makes the suite's setup fail
        // before any row runs against a missing root.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        // Assigned before any Write call, since Write and Path both join onto root_.
        root_ = pattern;
        Write("a.bmp");
        Write("photo [2].bmp");
        Write("back\\slash.bmp");
        Write("star*.bmp");
        Write(".hidden.bmp");
        Write("readonly.bmp");
        // Leaves only read bits, so the ReadOnly row shows that a file that cannot be written
        // still counts as found.
        fs::permissions(root_ / "readonly.bmp", fs::perms::owner_read | fs::perms::group_read);
        fs::create_directory(root_ / "sub");
        Write("sub/inner.txt");
        // A directory named like a picture, so the pattern "folder.*" matches a name that is not a
        // regular file.
        fs::create_directory(root_ / "folder.bmp");
        // Its only entry is a dotfile, so a star in this folder has nothing visible to match.
        fs::create_directory(root_ / "only-hidden");
        Write("only-hidden/.secret");
        // Holds nothing but a subfolder, for the row where a star sees only directories.
        fs::create_directory(root_ / "only-dirs");
        fs::create_directory(root_ / "only-dirs/one");
        // This link points at a regular file and counts as one; the next link names a target that
        // is never created.
        fs::create_symlink(root_ / "a.bmp", root_ / "link.bmp");
        fs::create_symlink(root_ / "missing-target.bmp", root_ / "dangling.bmp");
        ::mkfifo((root_ / "pipe.bmp").c_str(), 0600);
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~FileExistsFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // Copying is deleted so that exactly one object removes the folder.
    FileExistsFolder(const FileExistsFolder&) = delete;
    FileExistsFolder& operator=(const FileExistsFolder&) = delete;

    // fs::path's operator/ inserts the separator; an empty relative path gives the root with a
    // trailing '/', which the FolderItself row relies on.
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  private:
    // The temporary stream is destroyed at the end of the statement, so the one-byte file is
    // closed before the next step; a name with a subfolder needs that subfolder created first, as
    // sub/inner.txt does.
    void Write(const std::string& relative) { std::ofstream(root_ / relative) << "x"; }

    fs::path root_;
};

struct FileExistsCase {
    const char* name;
    std::string relative;
    // FileExists reports -1 for a match and 0 for none, and each row is compared against those
    // exact values.
    std::int16_t expected;
};

class FileExistsTest : public testing::TestWithParam<FileExistsCase> {
  protected:
    // gtest calls these static hooks once around all rows of the suite, so the folder is built
    // once and shared by every row.
    static void SetUpTestSuite() { folder_ = new FileExistsFolder(); }
    // Deleting the object runs its destructor, which removes the folder; the pointer is then
    // cleared.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static FileExistsFolder* folder_;
};

FileExistsFolder* FileExistsTest::folder_ = nullptr;

TEST_P(FileExistsTest, FindsRegularVisibleFilesOnly) {
    const auto& row = GetParam();
    // Streaming the relative path puts the pattern into the failure message, since the row name
    // alone does not show it.
    EXPECT_EQ(FileExists(folder_->Path(row.relative)), row.expected) << row.relative;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileExistsTest,
    testing::Values(FileExistsCase{"PlainFile", "a.bmp", -1}, FileExistsCase{"Missing", "b.bmp", 0},
                    FileExistsCase{"Star", "*.bmp", -1}, FileExistsCase{"Question", "?.bmp", -1},
                    FileExistsCase{"QuestionNeedsOneCharacter", "??.bmp", 0},
                    FileExistsCase{"StarMatchingNothing", "*.gif", 0}, FileExistsCase{"Directory", "sub", 0},
                    FileExistsCase{"DirectoryWithSlash", "sub/", 0},
                    FileExistsCase{"DirectoryMatchedByPattern", "folder.*", 0},
                    FileExistsCase{"FileInsideDirectory", "sub/*", -1},
                    FileExistsCase{"WildcardInFolderMatchesNothing", "s?b/inner.txt", 0},
                    FileExistsCase{"StarFolderIsNotSearched", "*/inner.txt", 0},
                    FileExistsCase{"WildcardsNeverDescend", "*/*", 0},
                    FileExistsCase{"PlainFolderThenWildcard", "sub/inn?r.*", -1},
                    FileExistsCase{"DotFolderThenWildcard", "./sub/*.txt", -1},
                    FileExistsCase{"OnlySubdirectories", "only-dirs/*", 0},
                    FileExistsCase{"MissingDirectory", "nowhere/a.bmp", 0},
                    FileExistsCase{"HiddenFile", ".hidden.bmp", 0},
                    FileExistsCase{"HiddenByPattern", ".hid*", 0},
                    FileExistsCase{"StarSkipsHiddenFiles", "only-hidden/*", 0},
                    FileExistsCase{"BracketsAreLiteral", "photo [2].bmp", -1},
                    FileExistsCase{"BracketsAreNoCharacterClass", "photo 2.bmp", 0},
                    FileExistsCase{"BracketsWithWildcard", "photo?[2].bmp", -1},
                    FileExistsCase{"BackslashIsLiteral", "back\\slash.bmp", -1},
                    FileExistsCase{"StarInTheName", "star*.bmp", -1},
                    FileExistsCase{"ReadOnly", "readonly.bmp", -1},
                    FileExistsCase{"SymbolicLinkToFile", "link.bmp", -1},
                    FileExistsCase{"DanglingLink", "dangling.bmp", 0}, FileExistsCase{"Fifo", "pipe.bmp", 0},
                    FileExistsCase{"FolderItself", "", 0}),
    RowName());

// Each input is malformed in a different way and must give 0 rather than an error.
TEST(FileExists, MalformedPathsGiveFalse) {
    EXPECT_EQ(FileExists(""), 0);
    // The length of 13 keeps the embedded NUL and the 'x' after it, so this is no valid path even
    // though its first 11 characters name an existing file.
    EXPECT_EQ(FileExists(std::string("/etc/passwd\0x", 13)), 0);
    // 5000 characters is longer than Linux's usual path limit of 4096.
    EXPECT_EQ(FileExists(std::string(5000, 'a')), 0);
    // A folder that does not exist, with a wildcard after it.
    EXPECT_EQ(FileExists("/proc/self/nonexistent/*"), 0);
}

// A hand-edited ImageName of folder wildcards under ImagePath=/ once walked
// the whole file system; now nothing below the root is read (the ctest
// timeout is the hang guard).
TEST(FileExists, WildcardsUnderTheRootReadNoFolderBelowIt) {
    // Seven levels of folder wildcards must return 0 without reading any folder below the root.
    EXPECT_EQ(FileExists("/*/*/*/*/*/*/*"), 0);
    // /etc/passwd exists, but a wildcard folder is not searched, so this still gives 0.
    EXPECT_EQ(FileExists("/*/passwd"), 0);
    // A wildcard in the last component under a plain folder still matches, so the restriction
    // applies only to folder components.
    EXPECT_EQ(FileExists("/etc/passw?"), -1);
}

} // namespace
} // namespace nimbolo
