// F1 in the setup dialog and the About dialog: the help document in the
// program's own help window, titled with the document's title, with its links
// followed inside it; with no desktop opener at all, or a broken one; and a
// missing document reported.
#include "DialogFixture.h"
#include "dialogs/HelpWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

#include <fstream>
#include <string>

namespace nimbolo::test {
namespace {

class HelpWindowTest : public SetupDialogTest {
protected:
    // A two-page help document: the second page is reached by a link.
    std::string WriteHelp() {
        const std::string help = folder.filePath(QStringLiteral("nimbolo.html")).toStdString();
        std::ofstream(help) << "<html><head><title>Nimbolo Help Pages</title></head><body>"
                               "<p><a href=\"more.html\">More</a></p></body></html>";
        std::ofstream(folder.filePath(QStringLiteral("more.html")).toStdString())
            << "<html><head><title>More about Nimbolo</title></head><body><p id=\"x\">Second page</p>"
               "</body></html>";
        services.SetHelpFile(help);
        return help;
    }

    HelpWindow* PressF1() {
        // The dialog in front, as when the user presses F1 there.
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        QTest::keyClick(Find<QComboBox>("Combo1"), Qt::Key_F1);
        Settle();
        return dialog->findChild<HelpWindow*>();
    }
};

TEST_F(HelpWindowTest, F1ShowsTheDocumentWithItsTitleAndFollowsItsLinks) {
    WriteHelp();
    Open();
    HelpWindow* window = PressF1();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Nimbolo Help Pages"));
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("More")));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(opener.opened.empty()) << "the desktop opener is not involved";

    // A click on the link, as a user would follow it.
    QTextBrowser* browser = window->Browser();
    QTextCursor cursor(browser->document());
    cursor.setPosition(1);
    const QPoint link = browser->cursorRect(cursor).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, link);
    Settle();
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("Second page")))
        << window->Browser()->toPlainText().toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("More about Nimbolo"));

    // F1 again brings the same window back rather than a second one.
    window->hide();
    EXPECT_EQ(PressF1(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(dialog->findChildren<HelpWindow*>().size(), 1);
}

TEST_F(HelpWindowTest, EscClosesTheHelpWindowAndLeavesTheDialogOpen) {
    WriteHelp();
    Open();
    QPointer<HelpWindow> window = PressF1();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    QTest::keyClick(window->Browser(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(programEnds, 0) << "Esc in the help window is not the dialog's Cancel";
    // F1 brings the help back.
    EXPECT_NE(PressF1(), nullptr);
}

TEST_F(HelpWindowTest, OpensWithoutADesktopOpenerOrWithABrokenOne) {
    WriteHelp();
    // No xdg-open on PATH; then one that fails with a message of its own.
    const QString broken = folder.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(broken));
    {
        QFile script(broken + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho 'no handler' >&2\nexit 3\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    for (const QString& path : {folder.filePath(QStringLiteral("empty")), broken}) {
        EnvironmentVariable variable("PATH", path.toStdString());
        Open();
        HelpWindow* window = PressF1();
        ASSERT_NE(window, nullptr) << path.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Nimbolo Help Pages"));
        EXPECT_TRUE(Messages().empty());
        dialog.reset();
    }
}

TEST_F(HelpWindowTest, AMissingDocumentIsReportedAndNoWindowOpens) {
    services.SetHelpFile(folder.filePath(QStringLiteral("missing.html")).toStdString());
    Open();
    EXPECT_EQ(PressF1(), nullptr);
    ASSERT_EQ(Messages().size(), 1U);
    EXPECT_NE(Messages().front().find("missing.html"), std::string::npos) << Messages().front();
    EXPECT_NE(Messages().front().find("is missing"), std::string::npos) << Messages().front();
}

TEST_F(HelpWindowTest, F1InTheAboutDialogOpensAWindowThatItsModalityLeavesUsable) {
    WriteHelp();
    Open();
    HelpWindow* seen = nullptr;
    bool blocked = true;
    // Runs inside the About dialog's own event loop, once it is up.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* about = QApplication::activeModalWidget();
        if (about == nullptr || about == dialog.get() || !about->isVisible()) {
            return;
        }
        poll.stop();
        QTest::keyClick(about, Qt::Key_F1);
        seen = about->findChild<HelpWindow*>();
        blocked = seen == nullptr || QApplication::activeModalWidget() != about || !seen->isVisible() ||
                  seen->testAttribute(Qt::WA_Disabled);
        static_cast<QDialog*>(about)->reject();
    });
    poll.start();
    QTest::mouseClick(Find<QPushButton>("Command1(3)"), Qt::LeftButton);
    Settle();
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(blocked);
}

} // namespace
} // namespace nimbolo::test
