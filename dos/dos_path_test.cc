/*
 * Pins down how DOS paths are split, merged and upper-cased. The split is checked part by part
 * from a table, and a separate test covers the limit of 80 characters, where the parts after the
 * cut are shortened or missing.
 */
#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include <string>

namespace bruntel {
namespace {

TEST(DosPathTest, SplitsLikeTheDosRunTime) {
  // `spec` and `directory` are strings because one row builds them at run time; a pointer into
  // such a temporary would dangle.
  struct Row {
    std::string spec;
    const char* drive;
    std::string directory;
    const char* name;
    const char* extension;
    bool wildcards;
  };
  // This is 1 + 70 + 1 = 72 characters, so the 65 that are kept lack the closing backslash. With
  // "f.txt" the whole spec has 77, within the 80 considered, so the name is still found.
  const std::string longDirectory = "\\" + std::string(70, 'd') + "\\";
  const Row rows[] = {
      {"topics.txt", "", "", "topics", ".txt", false},
      {"  C:\\help\\a.b.txt", "C:", "\\help\\", "a.b", ".txt", false},
      {"D:x.txt", "D:", "", "x", ".txt", false},
      {"help\\x.txt", "", "help\\", "x", ".txt", false},
      {"a/x.txt", "", "a/", "x", ".txt", false},
      {"\\help\\*.txt", "", "\\help\\", "*", ".txt", true},
      {"\\h*\\a.txt", "", "\\h*\\", "a", ".txt", false},
      {"topic?", "", "", "topic?", "", true},
      {"\\help\\", "", "\\help\\", "", "", false},
      {"C:", "C:", "", "", "", false},
      {"x\\..", "", "x\\..", "", "", false},
      {".", "", ".", "", "", false},
      {"averyverylongname.text", "", "", "averyver", ".tex", false},
      {".profile", "", "", "", ".pro", false},
      {"a:b:c", "a:", "", "b:c", "", false},
      {"1:x", "1:", "", "x", "", false},
      {longDirectory + "f.txt", "", longDirectory.substr(0, 65), "f", ".txt",
       false},
      {"name.", "", "", "name", ".", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spec);
    DosPathParts parts = splitDosPath(row.spec);
    EXPECT_EQ(parts.drive, row.drive);
    EXPECT_EQ(parts.directory, row.directory);
    EXPECT_EQ(parts.name, row.name);
    EXPECT_EQ(parts.extension, row.extension);
    EXPECT_EQ(parts.wildcards, row.wildcards);
  }
}

TEST(DosPathTest, ConsidersOnlyEightyCharactersAfterLeadingSpaces) {
  // 76 characters of directory, then "abcdefgh.txt": only "abcd" is seen.
  std::string spec = "   \\" + std::string(74, 'd') + "\\abcdefgh.txt";
  DosPathParts parts = splitDosPath(spec);
  // The directory is cut to 65 only after the split, so the name still starts behind all 76
  // characters.
  EXPECT_EQ(parts.directory,
            ("\\" + std::string(74, 'd') + "\\").substr(0, 65));
  EXPECT_EQ(parts.name, "abcd");
  EXPECT_EQ(parts.extension, "");
  // A wildcard beyond the 80th character is not seen either.
  EXPECT_FALSE(splitDosPath(std::string(80, 'n') + "*").wildcards);
}

TEST(DosPathTest, MergesWithSeparatorsAndDotOnlyWhereMissing) {
  EXPECT_EQ(mergeDosPath("C:", "\\WORK\\", "TOPICS", ".TXT"),
            "C:\\WORK\\TOPICS.TXT");
  EXPECT_EQ(mergeDosPath("C:", "\\WORK", "TOPICS", "TXT"),
            "C:\\WORK\\TOPICS.TXT");
  // A slash at the end is a separator too, so no backslash is added and the slash stays as it is.
  EXPECT_EQ(mergeDosPath("C:", "A/", "X", ".TXT"), "C:A/X.TXT");
  // An extension that is only a dot is kept, which is how a name without an extension is written.
  EXPECT_EQ(mergeDosPath("C:", "\\", "README", "."), "C:\\README.");
  EXPECT_EQ(mergeDosPath("", "", "NAME", ""), "NAME");
  EXPECT_EQ(mergeDosPath("c", "\\", "N", ""), "c:\\N");
}

TEST(DosPathTest, UpperCasesOnlyAsciiLetters) {
  // The underscore also ends the hex escape, which a digit or a letter from a to f would lengthen.
  EXPECT_EQ(upperCased("abz\xe9_1.txt"), "ABZ\xe9_1.TXT");
}

}  // namespace
}  // namespace bruntel
