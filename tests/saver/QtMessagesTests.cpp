// The filter in front of Qt's messages that both programs install: the
// runtime folder's notes never reach standard error; other messages do, as
// Qt prints them or (for the saver) only the critical ones, on one line each.
#include "platform/qt/QtMessages.h"

#include "support/StandardError.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <string>

namespace nimbolo {
namespace {

using test::StandardErrorOf;

TEST(QtMessages, TheRuntimeFolderNotesAreDroppedAndOtherMessagesKept) {
    FilterQtMessages(QtMessageLevel::AllButRuntimeFolder, "nimbolo");
    const std::string shown = StandardErrorOf([] {
        qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
        qWarning("QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700");
        qWarning("a warning of another kind");
    });
    EXPECT_EQ(shown.find("XDG_RUNTIME_DIR"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("runtime directory"), std::string::npos) << shown;
    EXPECT_NE(shown.find("a warning of another kind"), std::string::npos) << shown;
}

TEST(QtMessages, CriticalOnlyShowsCriticalMessagesWithTheProgramsName) {
    FilterQtMessages(QtMessageLevel::CriticalOnly, "nimbolo-saver");
    const std::string shown = StandardErrorOf([] {
        qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
        qWarning("a warning");
        qCritical("something broke");
    });
    EXPECT_EQ(shown, "nimbolo-saver: something broke\n");
    // Installed twice, the filter still ends in Qt's own printing.
    FilterQtMessages(QtMessageLevel::AllButRuntimeFolder, "nimbolo");
    EXPECT_NE(StandardErrorOf([] { qWarning("shown again"); }).find("shown again"), std::string::npos);
}

} // namespace
} // namespace nimbolo
