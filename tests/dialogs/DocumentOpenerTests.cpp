// The freedesktop opener: started without a shell, with the path as its only
// argument, and 31 when no opener is installed.
#include "dialogs/DocumentOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DialogFixture.h"

namespace nimbolo::test {
namespace {

// Puts a stand-in xdg-open (or none) first on PATH for one test.
class OpenerPath {
public:
    explicit OpenerPath(bool withOpener) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        if (withOpener) {
            const QString script = bin_.filePath(QStringLiteral("xdg-open"));
            QFile file(script);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // Writes how many arguments it got and each on a line of its own.
            file.write("#!/bin/sh\nout=\"$(dirname \"$0\")/called\"\nprintf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\nmv \"$out.tmp\" "
                       "\"$out\"\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The stand-in needs the usual tools; without it, nothing else on PATH
        // may be an opener.
        const QString path = withOpener ? bin_.path() + QStringLiteral(":/usr/bin:/bin") : bin_.path();
        ::setenv("PATH", path.toLocal8Bit().constData(), 1);
    }
    ~OpenerPath() { ::setenv("PATH", saved_.c_str(), 1); }

    // What the stand-in recorded, once it has run.
    std::string Called() const {
        const QString called = bin_.filePath(QStringLiteral("called"));
        for (int i = 0; i < 200 && !QFile::exists(called); ++i) {
            QTest::qWait(10);
        }
        std::ifstream in(called.toStdString());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    QTemporaryDir bin_;
    std::string saved_;
};

struct PathRow {
    const char* name;
    const char* fileName;
};

class XdgOpenerTest : public ::testing::TestWithParam<PathRow> {};

TEST_P(XdgOpenerTest, PassesThePathAsItsOnlyArgument) {
    OpenerPath path(true);
    QTemporaryDir folder;
    const std::string file = folder.filePath(QString::fromUtf8(GetParam().fileName)).toStdString();
    XdgDocumentOpener opener;
    EXPECT_GE(opener.Open(file), 32);
    EXPECT_EQ(path.Called(), "1\n" + file + "\n");
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("pwned")))) << "no shell ran";
}

INSTANTIATE_TEST_SUITE_P(
    Names, XdgOpenerTest,
    ::testing::Values(PathRow{"Plain", "sun.bmp"}, PathRow{"Blanks", "my sun picture.bmp"},
                      PathRow{"ShellCharacters", "a;touch pwned;$(touch pwned)`touch pwned`.bmp"},
                      PathRow{"Quotes", "it's \"sun\".bmp"}),
    RowName{});

TEST(XdgOpener, ARelativePathThatLooksLikeAnOptionIsMadeAbsolute) {
    OpenerPath path(true);
    XdgDocumentOpener opener;
    EXPECT_GE(opener.Open("--help"), 32);
    EXPECT_EQ(path.Called(),
              "1\n" + QDir::current().absoluteFilePath(QStringLiteral("--help")).toStdString() + "\n");
}

TEST(XdgOpener, WithoutAnOpenerTheResultIsNoAssociation) {
    OpenerPath path(false);
    XdgDocumentOpener opener;
    EXPECT_EQ(opener.Open("/tmp/sun.bmp"), OpenResult::NoAssociation);
}

} // namespace
} // namespace nimbolo::test
