/*
 * Exercises a key=value reader and writer, a line-list reader and a journal appender on real files
 * in a temporary folder that every test makes for itself. Reading tests put exact bytes on disk
 * and compare the parsed result; writing tests compare the bytes left on disk. Failures come in
 * distinct forms that callers can tell apart: no value for a missing or unusable file,
 * EKeyValueFileError for bad content or a failed open or write, std::invalid_argument for a pair
 * the format cannot hold, and false from the journal.
 */
#include "platform/DeviceTextFiles.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct TReadCase {
  const char* name;
  std::string text;
  TKeyValues expected;
};

class KeyValueFileRead : public testing::TestWithParam<TReadCase> {};

TEST_P(KeyValueFileRead, GivesThePairs) {
  TTempFolder folder;
  WriteFileBytes(folder / "card.txt", GetParam().text);
  const auto pairs = ReadKeyValueFile((folder / "card.txt").string());
  // Must be fatal: the next line dereferences the optional, which is undefined when it is empty.
  ASSERT_TRUE(pairs.has_value());
  EXPECT_EQ(*pairs, GetParam().expected);
}

// An empty file gives a present but empty set of pairs, unlike a missing one. Blanks go only at
// the ends: "  Guest Name \t=\t Zhang  Wei " keeps the blank inside the key and both blanks inside
// the value. The first equals sign splits, so "Expr=a=b" gives "a=b". The byte order mark is a
// separate literal because the A after it would otherwise be taken as another hex digit of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Files, KeyValueFileRead,
    testing::Values(
        TReadCase{"Empty", "", {}},
        TReadCase{"OnePair", "CardNo=7\n", {{"CardNo", "7"}}},
        TReadCase{"NoLineEndAtTheEnd", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
        TReadCase{"BlankAndCommentLinesSkipped", "\n# a comment\n   \n\t# indented comment\nA=1\n\n", {{"A", "1"}}},
        TReadCase{"CrLfAndByteOrderMark", "\xEF\xBB\xBF" "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
        TReadCase{"BlanksAroundKeyAndValueDropped", "  Guest Name \t=\t Zhang  Wei \n", {{"Guest Name", "Zhang  Wei"}}},
        TReadCase{"EqualsSignInTheValueKept", "Expr=a=b\n", {{"Expr", "a=b"}}},
        TReadCase{"EmptyValue", "RegisterId=\n", {{"RegisterId", ""}}},
        TReadCase{"Utf8KeptAsBytes", "GuestName=\xE5\xBC\xA0\xE4\xBC\x9F\n", {{"GuestName", "\xE5\xBC\xA0\xE4\xBC\x9F"}}}),
    [](const testing::TestParamInfo<TReadCase>& info) { return info.param.name; });

struct TMalformedCase {
  const char* name;
  std::string text;
};

class KeyValueFileMalformed : public testing::TestWithParam<TMalformedCase> {};

TEST_P(KeyValueFileMalformed, Throws) {
  TTempFolder folder;
  WriteFileBytes(folder / "card.txt", GetParam().text);
  EXPECT_THROW(ReadKeyValueFile((folder / "card.txt").string()), EKeyValueFileError);
}

// One bad line condemns the whole file, even after a good "A=1". " =1" fails because its key is
// empty once trimmed, and a repeated key is an error here rather than a case of first or last
// wins.
INSTANTIATE_TEST_SUITE_P(
    Files, KeyValueFileMalformed,
    testing::Values(TMalformedCase{"LineWithoutEquals", "A=1\njust text\n"},
                    TMalformedCase{"EmptyKey", " =1\n"},
                    TMalformedCase{"KeyGivenTwice", "A=1\nA=2\n"}),
    [](const testing::TestParamInfo<TMalformedCase>& info) { return info.param.name; });

TEST(KeyValueFile, MissingFileGivesNone) {
  TTempFolder folder;
  EXPECT_FALSE(ReadKeyValueFile((folder / "card.txt").string()).has_value());
  // A missing parent folder counts as a missing file too, not as an error.
  EXPECT_FALSE(ReadKeyValueFile((folder / "no-folder" / "card.txt").string()).has_value());
}

TEST(KeyValueFile, FileThatIsNoRegularFileCountsAsMissing) {
  TTempFolder folder;
  fs::create_directory(folder / "folder.txt");
  EXPECT_FALSE(ReadKeyValueFile((folder / "folder.txt").string()).has_value());
#ifndef _WIN32
  // A FIFO without a writer: reading it must neither wait nor fail.
  ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
  // A plain blocking open would wait here for a writer, so a regression shows as a hanging test
  // rather than a failed check.
  EXPECT_FALSE(ReadKeyValueFile((folder / "fifo.txt").string()).has_value());
#endif
}

TEST(KeyValueFile, FileOfUpTo64KiBIsReadALargerOneCountsAsMissing) {
  TTempFolder folder;
  const std::string pair = "A=1\n";
  // The filler is one comment line that brings the total to the limit exactly: 4 bytes for the
  // pair, 2 for "#" and the line feed, the rest x. With a limit of 65536 that makes 65530 x.
  const std::string filler = "#" + std::string(MaxSmallFileSize - pair.size() - 2, 'x') + "\n";
  ASSERT_EQ((pair + filler).size(), MaxSmallFileSize);
  WriteFileBytes(folder / "card.txt", pair + filler);
  // Comparing the optional itself with the pairs also covers the empty case, since an empty
  // optional never equals a value.
  EXPECT_EQ(ReadKeyValueFile((folder / "card.txt").string()), (TKeyValues{{"A", "1"}}));

  // The added "#" is only one more comment, so nothing but the size can change the result.
  WriteFileBytes(folder / "card.txt", pair + filler + "#");
  EXPECT_FALSE(ReadKeyValueFile((folder / "card.txt").string()).has_value());
}

// Symbolic links: Linux's.
#ifndef _WIN32
TEST(KeyValueFile, FileThatExistsButCannotBeOpenedThrows) {
  TTempFolder folder;
  // A loop of symbolic links cannot be opened, even by root.
  fs::create_symlink(folder / "b.txt", folder / "a.txt");
  fs::create_symlink(folder / "a.txt", folder / "b.txt");
  // Such a path is an error, not a missing file: the caller must not go on as if nothing had been
  // configured.
  EXPECT_THROW(ReadKeyValueFile((folder / "a.txt").string()), EKeyValueFileError);
  EXPECT_THROW(ReadLineListFile((folder / "a.txt").string()), EKeyValueFileError);
}

#endif

TEST(KeyValueFile, LineListDropsBlanksCommentsAndLineEnds) {
  TTempFolder folder;
  WriteFileBytes(folder / "fail.txt", "\xEF\xBB\xBF" "ReadCard\r\n\n# IssueCard\n  EraseCard \t\n");
  EXPECT_EQ(ReadLineListFile((folder / "fail.txt").string()), (std::vector<std::string>{"ReadCard", "EraseCard"}));
  // The list has no separate "none": a missing file and one without entries look the same to the
  // caller.
  EXPECT_TRUE(ReadLineListFile((folder / "missing.txt").string()).empty());
}

TEST(KeyValueFile, WriteGivesThePairsInTheirOrderAndReadsBack) {
  TTempFolder folder;
  const std::string file = (folder / "encoder.txt").string();
  // The old keys differ from the new ones, which shows that writing replaces the whole content
  // instead of merging into it.
  WriteFileBytes(file, "Old=1\nOther=2\n");
  WriteKeyValueFile(file, {{"LastCardNo", "3"}, {"CardNo", "3"}, {"GuestName", "\xE5\xBC\xA0"}, {"Empty", ""}});
  EXPECT_EQ(ReadFileBytes(file), "LastCardNo=3\nCardNo=3\nGuestName=\xE5\xBC\xA0\nEmpty=\n");
  EXPECT_EQ(ReadKeyValueFile(file),
            (TKeyValues{{"LastCardNo", "3"}, {"CardNo", "3"}, {"GuestName", "\xE5\xBC\xA0"}, {"Empty", ""}}));
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

struct TBadPairCase {
  const char* name;
  std::string key;
  std::string value;
};

class KeyValueFileBadPair : public testing::TestWithParam<TBadPairCase> {};

// The good pair comes first, so a writer that put pairs into the file before checking them all
// would be caught by the unchanged bytes.
TEST_P(KeyValueFileBadPair, IsRefusedAndTheFileKeptAsItWas) {
  TTempFolder folder;
  const std::string file = (folder / "encoder.txt").string();
  WriteFileBytes(file, "LastCardNo=1\n");
  EXPECT_THROW(WriteKeyValueFile(file, {{"CardNo", "2"}, {GetParam().key, GetParam().value}}), std::invalid_argument);
  EXPECT_EQ(ReadFileBytes(file), "LastCardNo=1\n");
}

// Each pair would read back as something else: "#A=1" as a comment, "A=B=1" as key A with value
// "B=1", and the value "1\nB=2" as two pairs. A carriage return at the end of a value would be
// lost as part of the line end.
INSTANTIATE_TEST_SUITE_P(
    Pairs, KeyValueFileBadPair,
    testing::Values(TBadPairCase{"EmptyKey", "", "1"}, TBadPairCase{"BlankKey", "  ", "1"},
                    TBadPairCase{"CommentKey", "#A", "1"}, TBadPairCase{"EqualsInKey", "A=B", "1"},
                    TBadPairCase{"LineFeedInKey", "A\nB", "1"}, TBadPairCase{"LineFeedInValue", "A", "1\nB=2"},
                    TBadPairCase{"CarriageReturnInValue", "A", "1\r"}),
    [](const testing::TestParamInfo<TBadPairCase>& info) { return info.param.name; });

TEST(KeyValueFile, WriteIntoAMissingFolderThrows) {
  TTempFolder folder;
  EXPECT_THROW(WriteKeyValueFile((folder / "no-folder" / "encoder.txt").string(), {{"A", "1"}}),
               EKeyValueFileError);
}

TEST(KeyValueFile, WriteOverAFolderThrowsAndLeavesNoTemporaryFile) {
  TTempFolder folder;
  fs::create_directory(folder / "encoder.txt");
  EXPECT_THROW(WriteKeyValueFile((folder / "encoder.txt").string(), {{"A", "1"}}), EKeyValueFileError);
  // The one entry counted is the folder that stands in the file's place.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

// A tab parts the fields and a line feed ends the record, so both are escaped inside a field, as
// is the carriage return. The backslash is doubled to keep escapes unambiguous: C:\x becomes
// C:\\x. An empty field stays as two tabs in a row, which keeps later fields in their columns.
TEST(KeyValueFile, JournalLinesAreAppendedWithTheirFieldsApart) {
  TTempFolder folder;
  const std::string file = (folder / "encoder.log").string();
  WriteFileBytes(file, "earlier\n");
  ASSERT_TRUE(AppendJournalLine(file, {"ReadCard", "5", "1"}));
  ASSERT_TRUE(AppendJournalLine(file, {"IssueCard", "a\tb", "line\r\nbreak", "C:\\x", "", "0"}));
  ASSERT_TRUE(AppendJournalLine(file, {"Beep"}));
  EXPECT_EQ(ReadFileBytes(file),
            "earlier\n"
            "ReadCard\t5\t1\n"
            "IssueCard\ta\\tb\tline\\r\\nbreak\tC:\\\\x\t\t0\n"
            "Beep\n");
}

TEST(KeyValueFile, JournalLineMakesAMissingFileAndReportsAFailure) {
  TTempFolder folder;
  ASSERT_TRUE(AppendJournalLine((folder / "encoder.log").string(), {"OpenPort"}));
  EXPECT_EQ(ReadFileBytes(folder / "encoder.log"), "OpenPort\n");
  // Only the file is made, not its folder, and the failure is returned instead of thrown.
  EXPECT_FALSE(AppendJournalLine((folder / "no-folder" / "encoder.log").string(), {"OpenPort"}));
}

}  // namespace
