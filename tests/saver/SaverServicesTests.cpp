// The system services nimbolo-saver runs with: it has Qt's GUI application
// only (no Qt Widgets), so a message can be no dialog. Each message is one
// line on standard error, in the caption's name; the call returns at once.
#include "platform/qt/QtSystemServices.h"

#include "common/RowName.h"
#include "support/PrintRow.h"
#include "support/StandardError.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbolo::test {
namespace {

struct MessageRow {
    const char* name;
    const char* message;
    const char* shown;
};

class SaverServicesTest : public ::testing::TestWithParam<MessageRow> {};

TEST_P(SaverServicesTest, AMessageIsOneLineOnStandardError) {
    QtSystemServices services;
    const MessageRow& row = GetParam();
    const std::string shown = StandardErrorOf([&] { services.ShowExclamation(row.message, "Nimbolo"); });
    EXPECT_EQ(shown, row.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SaverServicesTest,
    ::testing::Values(MessageRow{"Plain", "7 Out of memory.", "Nimbolo: 7 Out of memory.\n"},
                      MessageRow{"LineFeeds", "first\nsecond\n", "Nimbolo: first second \n"},
                      MessageRow{"CarriageReturnLineFeed", "first\r\nsecond", "Nimbolo: first second\n"},
                      MessageRow{"CarriageReturns", "first\rsecond", "Nimbolo: first second\n"},
                      MessageRow{"Empty", "", "Nimbolo: \n"}),
    RowName{});

} // namespace
} // namespace nimbolo::test
