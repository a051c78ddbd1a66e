// The INI reader and writer: lookups and edits on files as Windows writes them
// and as people edit them by hand.
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

using namespace std::string_literals;

// Names each instantiated test after its row, so the row names must be valid test-name characters.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& row) {
    return row.param.name;
}

struct LookupCase {
    const char* name;
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

// Prints a row by its name only, instead of its strings, some of which run to millions of bytes or
// hold binary.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class IniLookup : public testing::TestWithParam<LookupCase> {};

// Value gives nullopt when the section or key is absent. That is distinct from a present key with
// an empty value, which gives "".
TEST_P(IniLookup, FindsTheValueTheProfileRulesGive) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(IniFile::Parse(c.text).Value(c.section, c.key), c.expected);
}

// Parsing must keep the input byte for byte, including the byte order mark, each line's ending and
// junk lines, so Text() returns it unchanged.
TEST_P(IniLookup, ParsingAloneChangesNoByte) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(IniFile::Parse(c.text).Text(), c.text);
}

// Built once and shared by the long rows. The 0x7f line has no `=`, so it is read as no key at
// all.
const std::string longValue(1'000'000, 'x');
const std::string longJunk(2'000'000, '\x7f');

// Together the rows fix the lookup rules. Names match regardless of case, and blanks around keys
// and values are trimmed. One matching pair of quotes is removed, the first duplicate key wins,
// and only the first section of a name is searched (so `[NIMBOLO]` later in the file is not). A
// lone `\r` ends a line just as `\n` does.
INSTANTIATE_TEST_SUITE_P(
    Files, IniLookup,
    testing::Values(
        LookupCase{"WindowsCrlf", "[nimbolo]\r\nPlayspeed=70\r\nNumPics=15\r\n", "nimbolo", "NumPics", "15"},
        LookupCase{"UnixLf", "[nimbolo]\nPlayspeed=70\n", "nimbolo", "Playspeed", "70"},
        LookupCase{"NoFinalNewline", "[nimbolo]\nPlayspeed=70", "nimbolo", "Playspeed", "70"},
        LookupCase{"CrlfNoFinalNewline", "[nimbolo]\r\nPlayspeed=70", "nimbolo", "Playspeed", "70"},
        LookupCase{"SectionCaseIgnored", "[NimBOLO]\nPlayspeed=70\n", "nimbolo", "Playspeed", "70"},
        LookupCase{"KeyCaseIgnored", "[nimbolo]\nPLAYSPEED=70\n", "nimbolo", "playSpeed", "70"},
        LookupCase{"BlanksAroundKeyAndValue", "[nimbolo]\n  Playspeed \t=   70  \n", "nimbolo", "Playspeed",
                   "70"},
        LookupCase{"SectionHeaderWithBlanks", "  [  nimbolo\t]  \nPlayspeed=70\n", "nimbolo", "Playspeed",
                   "70"},
        LookupCase{"HeaderWithTextAfterBracket", "[nimbolo] old settings\nPlayspeed=70\n", "nimbolo",
                   "Playspeed", "70"},
        LookupCase{"HeaderWithoutClosingBracket", "[nimbolo\nPlayspeed=70\n", "nimbolo", "Playspeed", "70"},
        LookupCase{"SimilarSectionNameIsAnother", "[nimbolo2]\nPlayspeed=70\n", "nimbolo", "Playspeed",
                   std::nullopt},
        LookupCase{"InnerBlankMakesAnotherKey", "[nimbolo]\nPlay speed=70\n", "nimbolo", "Playspeed",
                   std::nullopt},
        LookupCase{"DoubleQuotesRemoved", "[nimbolo]\nUserText=\"Hello world\"\n", "nimbolo", "UserText",
                   "Hello world"},
        LookupCase{"SingleQuotesRemoved", "[nimbolo]\nUserText='Hello'\n", "nimbolo", "UserText", "Hello"},
        LookupCase{"BlanksInsideQuotesKept", "[nimbolo]\nUserText=  \"  Hi  \"  \n", "nimbolo", "UserText",
                   "  Hi  "},
        LookupCase{"OnlyOnePairOfQuotesRemoved", "[nimbolo]\nUserText=\"\"Hi\"\"\n", "nimbolo", "UserText",
                   "\"Hi\""},
        LookupCase{"MismatchedQuotesKept", "[nimbolo]\nUserText=\"Hi'\n", "nimbolo", "UserText", "\"Hi'"},
        LookupCase{"OpeningQuoteAloneKept", "[nimbolo]\nUserText=\"Hi\n", "nimbolo", "UserText", "\"Hi"},
        LookupCase{"LoneQuoteKept", "[nimbolo]\nUserText=\"\n", "nimbolo", "UserText", "\""},
        LookupCase{"EmptyQuotesGiveEmptyText", "[nimbolo]\nUserText=\"\"\n", "nimbolo", "UserText", ""},
        LookupCase{"EmptyValueIsPresent", "[nimbolo]\nUserText=\n", "nimbolo", "UserText", ""},
        LookupCase{"BlankValueIsPresent", "[nimbolo]\nUserText=   \r\n", "nimbolo", "UserText", ""},
        LookupCase{"EqualsSignInsideValue", "[nimbolo]\nUserText=a=b=c\n", "nimbolo", "UserText", "a=b=c"},
        LookupCase{"FirstOfDuplicateKeysWins", "[nimbolo]\nPlayspeed=10\nplayspeed=20\n", "nimbolo",
                   "Playspeed", "10"},
        LookupCase{"FirstOfDuplicateSectionsHoldsTheKeys",
                   "[nimbolo]\nA=1\n[other]\nB=2\n[NIMBOLO]\nPlayspeed=5\n", "nimbolo", "Playspeed",
                   std::nullopt},
        LookupCase{"KeyInAnotherSection", "[other]\nPlayspeed=70\n[nimbolo]\nNumPics=3\n", "nimbolo",
                   "Playspeed", std::nullopt},
        LookupCase{"KeyFoundAfterOtherSection", "[other]\nPlayspeed=1\n\n[nimbolo]\nPlayspeed=2\n", "nimbolo",
                   "Playspeed", "2"},
        LookupCase{"KeyBeforeAnySection", "Playspeed=70\n[nimbolo]\nNumPics=3\n", "nimbolo", "Playspeed",
                   std::nullopt},
        LookupCase{"CommentedOutKey", "[nimbolo]\n;Playspeed=70\n", "nimbolo", "Playspeed", std::nullopt},
        LookupCase{"IndentedComment", "[nimbolo]\n   ; Playspeed=70\nPlayspeed=5\n", "nimbolo", "Playspeed",
                   "5"},
        LookupCase{"LineWithoutEqualsIsNoKey", "[nimbolo]\nPlayspeed\nPlayspeed 9\n", "nimbolo", "Playspeed",
                   std::nullopt},
        LookupCase{"MissingSection", "[other]\nPlayspeed=70\n", "nimbolo", "Playspeed", std::nullopt},
        LookupCase{"EmptyFile", "", "nimbolo", "Playspeed", std::nullopt},
        LookupCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[nimbolo]\r\nPlayspeed=70\r\n", "nimbolo", "Playspeed",
                   "70"},
        LookupCase{"BinaryBytesInValueKept", "[nimbolo]\nUserText=a\0\x01\xFF b\n"s, "nimbolo", "UserText",
                   "a\0\x01\xFF b"s},
        LookupCase{"BinaryJunkLines", "\0\x01\x02\n[nimbolo]\n\xFE\xFF\0=\n\x80\x81\nPlayspeed=7\n"s,
                   "nimbolo", "Playspeed", "7"},
        LookupCase{"LoneCarriageReturnEndsALine", "[nimbolo]\rPlayspeed=70\n", "nimbolo", "Playspeed", "70"},
        LookupCase{"CarriageReturnInsideValueEndsIt", "[nimbolo]\nUserText=a\rb\r\n", "nimbolo", "UserText",
                   "a"},
        LookupCase{"CarriageReturnOnlyFile", "[other]\rNumPics=1\r[nimbolo]\rPlayspeed=70\rNumPics=15\r",
                   "nimbolo", "NumPics", "15"},
        LookupCase{"CarriageReturnOnlyNoFinalEnding", "[nimbolo]\rPlayspeed=70\rNumPics=15", "nimbolo",
                   "NumPics", "15"},
        LookupCase{"MixedLineEnds", "[nimbolo]\rPlayspeed=70\r\nNumPics=15\nUserText=x\r", "nimbolo",
                   "UserText", "x"},
        LookupCase{"CarriageReturnsBeforeLineFeed", "[nimbolo]\r\r\nPlayspeed=70\r\r\n", "nimbolo",
                   "Playspeed", "70"},
        LookupCase{"MillionCarriageReturnLines", "[nimbolo]\r" + std::string(1'000'000, '\r') + "Playspeed=70",
                   "nimbolo", "Playspeed", "70"},
        LookupCase{"VeryLongValueReadWhole", "[nimbolo]\nUserText=" + longValue + "\n", "nimbolo", "UserText",
                   longValue},
        LookupCase{"VeryLongJunkLineSkipped", "[nimbolo]\n" + longJunk + "\nPlayspeed=70", "nimbolo",
                   "Playspeed", "70"},
        LookupCase{"VeryLongKeyName", "[nimbolo]\n" + longValue + "=1\nPlayspeed=70", "nimbolo", "Playspeed",
                   "70"}),
    CaseName<LookupCase>);

// The section is "nimbolo" in every edit row; `after` is the whole expected text.
struct EditCase {
    const char* name;
    std::string before;
    std::string key;
    std::string value;
    std::string after;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class IniEdit : public testing::TestWithParam<EditCase> {};

// The whole text is compared, so any byte changed outside the edited line fails. Parsing the
// result again checks that the written value reads back unchanged.
TEST_P(IniEdit, ChangesOnlyTheOneLine) {
    const EditCase& c = GetParam();
    IniFile file = IniFile::Parse(c.before);
    ASSERT_TRUE(file.SetValue("nimbolo", c.key, c.value));
    EXPECT_EQ(file.Text(), c.after);
    EXPECT_EQ(IniFile::Parse(file.Text()).Value("nimbolo", c.key), c.value);
}

// Edit rules shown by the rows: a replaced line becomes `key=value` in the file's spelling of the
// key, without its blanks or quotes. A new key goes after the last key line of the first matching
// section, before trailing comments and blank lines. A new section is added after a blank line.
// New lines take the ending of the file's first line, and a missing final newline stays missing.
INSTANTIATE_TEST_SUITE_P(
    Files, IniEdit,
    testing::Values(EditCase{"ReplaceInPlaceKeepingEverythingElse",
                             "; Nimbolo\r\n[other]\r\nPlayspeed=1\r\n\r\n[nimbolo]\r\n; "
                             "speed\r\nPlayspeed=70\r\nNumPics=15\r\n"
                             "\r\n[last]\r\nx=y\r\n",
                             "Playspeed", "99",
                             "; Nimbolo\r\n[other]\r\nPlayspeed=1\r\n\r\n[nimbolo]\r\n; "
                             "speed\r\nPlayspeed=99\r\nNumPics=15\r\n"
                             "\r\n[last]\r\nx=y\r\n"},
                    EditCase{"ReplaceKeepsTheFilesSpellingOfTheKey", "[NIMBOLO]\n  PLAYSPEED = \"70\"\n",
                             "Playspeed", "5", "[NIMBOLO]\nPLAYSPEED=5\n"},
                    EditCase{"ReplaceOnlyTheFirstOfDuplicates", "[nimbolo]\nPlayspeed=1\nPlayspeed=2\n",
                             "Playspeed", "3", "[nimbolo]\nPlayspeed=3\nPlayspeed=2\n"},
                    EditCase{"AppendToTheFirstOfDuplicateSections",
                             "[nimbolo]\nA=1\n[nimbolo]\nPlayspeed=2\n", "Playspeed", "3",
                             "[nimbolo]\nA=1\nPlayspeed=3\n[nimbolo]\nPlayspeed=2\n"},
                    EditCase{"ReplaceWithEmptyValue", "[nimbolo]\nUserText=ZEB\n", "UserText", "",
                             "[nimbolo]\nUserText=\n"},
                    EditCase{"ReplaceKeepsNoFinalNewline", "[nimbolo]\r\nPlayspeed=70", "Playspeed", "1",
                             "[nimbolo]\r\nPlayspeed=1"},
                    EditCase{"AppendAfterTheSectionsLastKey",
                             "[nimbolo]\r\nPlayspeed=70\r\n; note\r\n\r\n[other]\r\nA=1\r\n", "NumPics", "15",
                             "[nimbolo]\r\nPlayspeed=70\r\nNumPics=15\r\n; note\r\n\r\n[other]\r\nA=1\r\n"},
                    EditCase{"AppendToSectionWithoutKeys", "[nimbolo]\n\n[other]\nA=1\n", "NumPics", "15",
                             "[nimbolo]\nNumPics=15\n\n[other]\nA=1\n"},
                    EditCase{"AppendToLastSectionWithoutFinalNewline", "[nimbolo]\r\nPlayspeed=70", "NumPics",
                             "15", "[nimbolo]\r\nPlayspeed=70\r\nNumPics=15"},
                    EditCase{"AppendSectionAtTheEnd", "; top\r\n[other]\r\nA=1\r\n", "Playspeed", "70",
                             "; top\r\n[other]\r\nA=1\r\n\r\n[nimbolo]\r\nPlayspeed=70\r\n"},
                    EditCase{"AppendSectionAfterBlankLine", "[other]\nA=1\n\n", "Playspeed", "70",
                             "[other]\nA=1\n\n[nimbolo]\nPlayspeed=70\n"},
                    EditCase{"AppendSectionWithoutFinalNewline", "[other]\nA=1", "Playspeed", "70",
                             "[other]\nA=1\n\n[nimbolo]\nPlayspeed=70"},
                    EditCase{"AppendSectionToEmptyFile", "", "Playspeed", "70", "[nimbolo]\nPlayspeed=70\n"},
                    EditCase{"KeyBeforeAnySectionIsNotTheSectionsKey", "Playspeed=1\n", "Playspeed", "70",
                             "Playspeed=1\n\n[nimbolo]\nPlayspeed=70\n"},
                    EditCase{"NewLinesTakeTheFirstLinesEnding", "[nimbolo]\r\nA=1\nB=2\n", "C", "3",
                             "[nimbolo]\r\nA=1\nB=2\nC=3\r\n"},
                    EditCase{"CarriageReturnOnlyReplace", "[nimbolo]\rPlayspeed=70\rNumPics=15\r", "Playspeed",
                             "1", "[nimbolo]\rPlayspeed=1\rNumPics=15\r"},
                    EditCase{"CarriageReturnOnlyAppend", "[nimbolo]\rPlayspeed=70\r; note\r", "NumPics", "15",
                             "[nimbolo]\rPlayspeed=70\rNumPics=15\r; note\r"},
                    EditCase{"CarriageReturnOnlyNewSection", "[other]\rA=1", "Playspeed", "70",
                             "[other]\rA=1\r\r[nimbolo]\rPlayspeed=70"},
                    EditCase{"MixedEndsEachKept", "[nimbolo]\rA=1\r\nB=2\nC=3", "B", "9",
                             "[nimbolo]\rA=1\r\nB=9\nC=3"},
                    EditCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[nimbolo]\nA=1\n", "B", "2",
                             "\xEF\xBB\xBF[nimbolo]\nA=1\nB=2\n"},
                    EditCase{"BinaryNeighboursKept", "[nimbolo]\n\0\xFF\x01\nA=\x80\0\n"s, "B", "\0\xFE"s,
                             "[nimbolo]\n\0\xFF\x01\nA=\x80\0\nB=\0\xFE\n"s}),
    CaseName<EditCase>);

// A write the file must refuse, with the section, key and value to try.
struct RefusedCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class IniRefusedEdit : public testing::TestWithParam<RefusedCase> {};

TEST_P(IniRefusedEdit, LeavesTheTextAsItWas) {
    const RefusedCase& c = GetParam();
    const std::string before = "[nimbolo]\nA=1\n";
    IniFile file = IniFile::Parse(before);
    // SetValue reports a refusal by returning false, and the text must stay exactly as parsed.
    EXPECT_FALSE(file.SetValue(c.section, c.key, c.value));
    EXPECT_EQ(file.Text(), before);
}

// A line break in a value would add lines, e.g. `x\n[nimbolo]\nA=2` would write a second header.
// Keys with `=`, surrounding blanks or a leading `;`, empty names, and sections with `]` could not
// be read back as written.
INSTANTIATE_TEST_SUITE_P(Names, IniRefusedEdit,
                         testing::Values(RefusedCase{"LineFeedInValue", "nimbolo", "A", "x\n[nimbolo]\nA=2"},
                                         RefusedCase{"CarriageReturnInValue", "nimbolo", "A", "x\ry"},
                                         RefusedCase{"EqualsInKey", "nimbolo", "A=B", "1"},
                                         RefusedCase{"EmptyKey", "nimbolo", "", "1"},
                                         RefusedCase{"BlankAroundKey", "nimbolo", " A", "1"},
                                         RefusedCase{"CommentKey", "nimbolo", ";A", "1"},
                                         RefusedCase{"BracketInSection", "nim]bolo", "A", "1"},
                                         RefusedCase{"EmptySection", "", "A", "1"}),
                         CaseName<RefusedCase>);

// Random files built from the kinds of lines that real and broken INI files
// hold; after one write, that key reads back as written and every other
// lookup is as before.
TEST(IniRandomFiles, AWriteChangesOnlyItsOwnKey) {
    // Mixes case variants, an unclosed header, an empty header, comments, quotes, an orphan `=`
    // and binary bytes. The std::string with length 3 keeps its embedded NULs, which a plain
    // literal would cut short.
    const std::vector<std::string> pieces = {"[nimbolo]",
                                             "[NIMBOLO]",
                                             " [ nimbolo ] ",
                                             "[other]",
                                             "[nimbolo",
                                             "[]",
                                             "; comment",
                                             ";Playspeed=1",
                                             "Playspeed=1",
                                             "playspeed = \"2\"",
                                             "NumPics=3",
                                             "numpics=",
                                             "UserText='x y'",
                                             "junk",
                                             "",
                                             "   ",
                                             "=orphan",
                                             "\x01\xFF\x80",
                                             std::string("\0=\0", 3),
                                             "Playspeed",
                                             "A=B=C",
                                             "\t\tNumPics\t=\t4\t"};
    const std::vector<std::string> endings = {"\n", "\r\n", "\r", ""};
    const std::vector<std::string> keys = {"Playspeed", "NumPics", "UserText", "New"};
    const std::vector<std::string> sections = {"nimbolo", "other", "fresh"};

    // A fixed seed makes every run build the same 3000 files, so a failing text can be reproduced
    // from its printout.
    std::mt19937 random(20240601);
    auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // From 0 to 11 lines, so an empty file is one of the cases.
        const int lineCount = static_cast<int>(random() % 12);
        for (int i = 0; i < lineCount; ++i) {
            text += pick(pieces);
            // Only the last line may lack an ending. Inner lines always get one, so two pieces
            // never merge into one line.
            text += (i + 1 == lineCount) ? pick(endings) : pick(std::vector<std::string>{"\n", "\r\n", "\r"});
        }
        const std::string section = pick(sections);
        const std::string key = pick(keys);
        // A value unique to the round, e.g. "v42", so a stale value from another key cannot pass
        // as the written one.
        const std::string value = "v" + std::to_string(round);

        // Parsed twice so that `before` stays as the reference for every other lookup.
        const IniFile before = IniFile::Parse(text);
        IniFile after = IniFile::Parse(text);
        ASSERT_TRUE(after.SetValue(section, key, value));
        const IniFile reread = IniFile::Parse(after.Text());
        ASSERT_EQ(reread.Value(section, key), value) << testing::PrintToString(text);
        // Checks the remaining 11 of the 3 × 4 section and key pairs, each against its value
        // before the write.
        for (const std::string& otherSection : sections) {
            for (const std::string& otherKey : keys) {
                if (otherSection == section && otherKey == key) {
                    continue;
                }
                ASSERT_EQ(reread.Value(otherSection, otherKey), before.Value(otherSection, otherKey))
                    << testing::PrintToString(text) << " set " << section << "/" << key;
            }
        }
    }
}

// Writing several keys in one pass gives the text that writing them one by
// one gives, and looking several up at once the values of single lookups:
// random files of the same kinds of lines, with keys that repeat, differ
// only in case, or are missing.
TEST(IniRandomFiles, ABatchOfWritesAndLookupsIsTheSameAsOneAtATime) {
    // "A" and "a" differ only in case, so to the file they are one key.
    const std::vector<std::string> pieces = {"[nimbolo]", "[Nimbolo]", "[other]", "; c",   "",   "  ", "junk",
                                             "A=1",       "a = 2",     "B=",      "C='3'", "=x", "[x"};
    const std::vector<std::string> endings = {"\n", "\r\n", "\r", ""};
    const std::vector<std::string> keys = {"A", "a", "B", "C", "D"};
    std::mt19937 random(20261218);
    auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    for (int round = 0; round < 3000; ++round) {
        // About one file in four starts with a UTF-8 byte order mark.
        std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
        const int lineCount = static_cast<int>(random() % 10);
        for (int i = 0; i < lineCount; ++i) {
            text += pick(pieces);
            text += (i + 1 == lineCount) ? pick(endings) : pick(std::vector<std::string>{"\n", "\r\n", "\r"});
        }
        // About a third of rounds write to "fresh", which no piece holds, so the batch must create
        // the section.
        const std::string section = random() % 3 == 0 ? "fresh" : "nimbolo";
        std::vector<std::string> values;
        std::vector<IniFile::Assignment> batch;
        // One to four writes. Keys are drawn with repeats, so a batch may set one key more than
        // once; the distinct values v0, v1, … show that later writes win as they do one at a time.
        const int writes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < writes; ++i) {
            values.push_back("v" + std::to_string(i));
        }
        for (int i = 0; i < writes; ++i) {
            batch.push_back({keys[random() % keys.size()], values[static_cast<std::size_t>(i)]});
        }

        IniFile oneByOne = IniFile::Parse(text);
        for (const IniFile::Assignment& write : batch) {
            ASSERT_TRUE(oneByOne.SetValue(section, write.key, write.value));
        }
        IniFile together = IniFile::Parse(text);
        ASSERT_TRUE(together.SetValues(section, batch));
        ASSERT_EQ(together.Text(), oneByOne.Text()) << testing::PrintToString(text);

        // Values takes the names as views and returns one result per name in the same order, so
        // found[k] belongs to keys[k].
        const std::vector<std::string_view> wanted(keys.begin(), keys.end());
        const auto found = together.Values(section, wanted);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            ASSERT_EQ(found[k], together.Value(section, keys[k])) << testing::PrintToString(text);
        }
    }
}

TEST(IniBatchWrite, ARefusedValueChangesNothing) {
    const std::string before = "[nimbolo]\nA=1\n";
    IniFile file = IniFile::Parse(before);
    // The first assignment is valid and the second holds a line feed.
    const std::vector<IniFile::Assignment> batch{{"A", "2"}, {"B", "x\ny"}};
    // The whole batch is refused, and the valid write before the bad one must not be applied
    // either.
    EXPECT_FALSE(file.SetValues("nimbolo", batch));
    EXPECT_EQ(file.Text(), before);
}

} // namespace
} // namespace nimbolo
