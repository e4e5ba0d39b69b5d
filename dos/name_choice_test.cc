/*
 * Checks the rules that lead from a DOS name to one host directory entry, and from a host name
 * back to its DOS form. Most tests run a table of rows against listings built from entries written
 * out in memory, with the row named by SCOPED_TRACE so that a failure shows which one it was. The
 * round-trip test joins the parts: a search feeds the DOS forms, each form is merged into a path,
 * the path is routed, and the chooser must return to the entry it began with. Scratch names and
 * their salts are tested apart, and again as something a search must leave out.
 */
#include "dos/name_choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/path_route.h"

namespace bruntel {
namespace {

constexpr EntryKind kFile = EntryKind::regular;
constexpr EntryKind kDir = EntryKind::directory;
constexpr EntryKind kOther = EntryKind::other;

// DirectoryListing deletes its copy constructor and so has no move either. Returning the temporary
// works because it is built directly in the caller's variable; a named local could not be returned
// here.
DirectoryListing listingOf(const std::vector<DirectoryEntry>& entries) {
  return DirectoryListing(entries);
}

// "name" when one entry is chosen, else "<none>" or "<ambiguous>".
std::string outcome(const Choice& choice) {
  switch (choice.result) {
    case ChoiceResult::found:
      return choice.entry->name;
    case ChoiceResult::none:
      return "<none>";
    case ChoiceResult::ambiguous:
      return "<ambiguous>";
    // With wrongKind `entry` is set too, to the entry of the other kind, so a row can state which
    // one stood in the way.
    case ChoiceResult::wrongKind:
      return "<not " + choice.entry->name + ">";
  }
  return "?";
}

TEST(NameChoiceTest, FinalComponentNamesOneRegularFile) {
  struct Row {
    const char* name;
    std::vector<DirectoryEntry> entries;
    const char* dosName;
    const char* chosen;
  };
  // Several rows set one step against a later one. Both chapter1.hlp and chapter10.hlp cut to
  // CHAPTER1.HLP, yet the first is chosen because the case-blind step finds it before cuts are
  // tried. AVERYVER. matches no name as it stands, loses its dot, and then equals the cut of
  // averyverylongname.
  const Row rows[] = {
      {"exact name", {{"topics.hlp", kFile}}, "topics.hlp", "topics.hlp"},
      {"upper-cased name finds lower case",
       {{"topics.hlp", kFile}},
       "TOPICS.HLP",
       "topics.hlp"},
      {"exact wins over a case twin",
       {{"TWIN.HLP", kFile}, {"twin.hlp", kFile}},
       "twin.hlp",
       "twin.hlp"},
      {"two case twins and none exact",
       {{"Abc.hlp", kFile}, {"abc.HLP", kFile}},
       "ABC.HLP",
       "<ambiguous>"},
      {"lone trailing dot", {{"readme", kFile}}, "README.", "readme"},
      {"dotted name itself wins",
       {{"dotted.", kFile}, {"dotted", kFile}},
       "DOTTED.",
       "dotted."},
      {"two dots name the dotted file",
       {{"README.", kFile}},
       "README..",
       "README."},
      {"8.3 cut",
       {{"averyverylongname.txt", kFile}},
       "AVERYVER.TXT",
       "averyverylongname.txt"},
      {"cut with dots in the name",
       {{"user.guide.chapter1.hlp", kFile}},
       "USER.GUI.HLP",
       "user.guide.chapter1.hlp"},
      {"cut with several dots",
       {{"a.b.longname.txt", kFile}},
       "A.B.LONG.TXT",
       "a.b.longname.txt"},
      {"cut of a dot-led name",
       {{".averyverylong.hlp", kFile}},
       ".AVERYVE.HLP",
       ".averyverylong.hlp"},
      {"cut of a long name without extension, from a wildcard dot",
       {{"averyverylongname", kFile}},
       "AVERYVER.",
       "averyverylongname"},
      {"cut of a long extension",
       {{"notes.markdown", kFile}},
       "NOTES.MAR",
       "notes.markdown"},
      {"two names with one cut",
       {{"chapter10.hlp", kFile}, {"chapter11.hlp", kFile}},
       "CHAPTER1.HLP",
       "<ambiguous>"},
      {"a name that is its own cut is found by name first",
       {{"chapter1.hlp", kFile}, {"chapter10.hlp", kFile}},
       "CHAPTER1.HLP",
       "chapter1.hlp"},
      {"a directory is not a file",
       {{"sub.hlp", kDir}, {"pipe.hlp", kOther}},
       "SUB.HLP",
       "<not sub.hlp>"},
      {"nor is a FIFO",
       {{"sub.hlp", kDir}, {"pipe.hlp", kOther}},
       "pipe.hlp",
       "<not pipe.hlp>"},
      {"a directory twin leaves the file unambiguous",
       {{"Topics.hlp", kDir}, {"topics.hlp", kFile}},
       "TOPICS.HLP",
       "topics.hlp"},
      {"bytes 128-255 compare exactly",
       {{"\xe9t\xe9.hlp", kFile}},
       "\xe9T\xe9.HLP",
       "\xe9t\xe9.hlp"},
      {"bytes 128-255 are not folded",
       {{"\xe9t\xe9.hlp", kFile}},
       "\xc9T\xc9.HLP",
       "<none>"},
      {"missing", {{"other.hlp", kFile}}, "TOPICS.HLP", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs its own listing, since a listing keeps the indexes it has built for its
    // entries.
    DirectoryListing listing = listingOf(row.entries);
    EXPECT_EQ(outcome(chooseFile(listing, row.dosName)), row.chosen);
  }
}

TEST(NameChoiceTest, DirectoryComponentNamesOneDirectory) {
  struct Row {
    std::vector<DirectoryEntry> entries;
    const char* dosName;
    const char* chosen;
  };
  // The same two directories give both outcomes: HELP equals help and Help only with case ignored,
  // which is a tie, while Help is spelled exactly like one of them and ends the search there.
  const Row rows[] = {
      {{{"Mixed", kDir}}, "MIXED", "Mixed"},
      {{{"help", kDir}, {"Help", kDir}}, "HELP", "<ambiguous>"},
      {{{"help", kDir}, {"Help", kDir}}, "Help", "Help"},
      {{{"help", kFile}}, "HELP", "<not help>"},
      {{{"other", kDir}}, "HELP", "<none>"},
      // The lone dot and the 8.3 cut are for file names only.
      {{{"averyverylongdir", kDir}}, "AVERYVER", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dosName);
    DirectoryListing listing = listingOf(row.entries);
    EXPECT_EQ(outcome(chooseDirectory(listing, row.dosName)), row.chosen);
  }
}

TEST(NameChoiceTest, CutsLikeTheFileList) {
  struct Row {
    const char* name;
    const char* cut;
  };
  // The split is at the last dot, and a leading dot counts among the eight characters:
  // .averyverylong becomes .AVERYVE. In .profile the only dot is the first character, so the name
  // part is empty and just the extension is cut. An empty extension leaves no dot behind, as name.
  // shows.
  const Row rows[] = {
      {"averyverylongname.txt", "AVERYVER.TXT"},
      {"user.guide.chapter1.hlp", "USER.GUI.HLP"},
      {".averyverylong.hlp", ".AVERYVE.HLP"},
      {".profile", ".PRO"},
      {"README", "README"},
      {"name.", "NAME"},
      {"x.html", "X.HTM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cutTo83(row.name), row.cut);
  }
}

TEST(NameChoiceTest, SearchFindsVisibleRegularFilesInByteOrder) {
  // Deliberately out of order, so the expected lists below hold only if the listing sorts its
  // entries.
  std::vector<DirectoryEntry> entries = {
      {"topic12.hlp", kFile},
      {"b.HLP", kFile},
      {"B.HLP", kFile},
      {".hidden.hlp", kFile, true},  // as the host marks it
      {"sub.hlp", kDir},
      {"fifo.hlp", kOther},
      {"topic1.hlp", kFile},
      {"topic.hlp", kFile},
      {"README", kFile},
      {"notes.txt", kFile},
      {"x.y.hlp", kFile},
      {"chapter-introduction.hlp", kFile},
      {"a\\b.hlp", kFile},
      // Another run's file beside its output, even where no host hides it.
      {scratchNameFor(1234, 0x9f3a1c2e), kFile},
  };
  DirectoryListing listing(entries);
  struct Row {
    const char* pattern;
    std::vector<std::string> names;
  };
  // A question mark at the end of a name may match nothing, so TOPIC?.HLP finds topic.hlp as well
  // as topic1.hlp, but not topic12.hlp. A lone star takes only names without an extension, while
  // *.* takes both sorts. Byte order puts capitals before small letters, and topic.hlp before
  // topic1.hlp because a dot sorts below a digit.
  const Row rows[] = {
      // A backslash in a name is no reason to leave the file out.
      {"*.HLP",
       {"B.HLP", "a\\b.hlp", "b.HLP", "chapter-introduction.hlp", "topic.hlp",
        "topic1.hlp", "topic12.hlp", "x.y.hlp"}},
      {"TOPIC?.HLP", {"topic.hlp", "topic1.hlp"}},
      {"*", {"README"}},
      {"*.*",
       {"B.HLP", "README", "a\\b.hlp", "b.HLP", "chapter-introduction.hlp",
        "notes.txt", "topic.hlp", "topic1.hlp", "topic12.hlp", "x.y.hlp"}},
      {"Q*.*", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(searchDirectory(listing, row.pattern), row.names);
  }
}

TEST(NameChoiceTest, AScratchNameHasNoDosNameToBeReachedBy) {
  const std::string name = scratchNameFor(1234, 0x9f3a1c2e);
  // 1234 is 4d2 in hex, padded with zeros to eight digits. The padding is what keeps the length
  // the same for the zero arguments on the next line.
  EXPECT_EQ(name, ".bruntel-000004d2-9f3a1c2e");
  EXPECT_EQ(scratchNameFor(0, 0).size(), name.size());
  EXPECT_TRUE(isScratchName(name));
  // Its cut is an extension alone, which a file specification without a
  // name never becomes.
  EXPECT_EQ(cutTo83(name), ".BRU");
  // Near misses: no dash, no leading dot, a second dot, a capital letter, text before the dot.
  // Searches drop whatever passes as a scratch name, so too loose a test would hide a user's own
  // file.
  for (const char* other :
       {".bruntel", "bruntel-1", ".bruntel-1.txt", ".Bruntel-1", "x.bruntel-1"})
    EXPECT_FALSE(isScratchName(other)) << other;
}

TEST(NameChoiceTest, ScratchSaltsOfOneClockTickDiffer) {
  // A host's clock may read the same for every retry after a clash.
  for (std::uint64_t clock :
       {std::uint64_t{0}, std::uint64_t{123456789}, ~std::uint64_t{0}}) {
    SCOPED_TRACE(clock);
    // A set drops repeats, so its size equals the number of calls only if all 64 * 64 = 4096 salts
    // differ.
    std::set<std::uint32_t> salts;
    for (std::uint32_t call = 1; call <= kScratchAttempts * 64; ++call)
      salts.insert(scratchSalt(clock, call));
    EXPECT_EQ(salts.size(), std::size_t{kScratchAttempts} * 64);
  }
  EXPECT_NE(scratchSalt(1, 1), scratchSalt(2, 1));
}

TEST(NameChoiceTest, EveryFoundNameComesBackAsTheSameEntry) {
  // The twins make the lone dot matter. The form of alone is "alone.", which meets only a
  // directory, so the chooser drops the dot and finds the file. For plain that dot would select
  // Plain. instead, so its form must go without.
  const std::vector<DirectoryEntry> entries = {
      {"README", kFile},  // and its case twin
      {"readme", kFile},
      {"plain", kFile},  // and its dotted twin, in another case
      {"Plain.", kFile},
      {"alone", kFile},  // a directory with the dotted name
      {"alone.", kDir},
      {"chapter.", kFile},  // a FIFO with the undotted name
      {"chapter", kOther},
      {"ends.", kFile},
      {"two..", kFile},
      {"a.b.c", kFile},
      {"x.y.hlp", kFile},
      {".dot-led.hlp", kFile},
      {"averyverylongname.txt", kFile},  // and a name that is its cut
      {"AVERYVER.TXT", kFile},
      {"notes.markdown", kFile},
      {"\xe9t\xe9", kFile},
  };
  DirectoryListing listing(entries);
  const std::vector<std::string> found = searchDirectory(listing, "*.*");
  ASSERT_EQ(found.size(), entries.size() - 2);  // not the directory or FIFO
  // The forms are views into the strings of `found`, which must stay alive and unchanged while
  // they are used.
  const std::vector<DosName> forms = dosFormsOf(found);
  ASSERT_EQ(forms.size(), found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(found[i]);
    ASSERT_TRUE(forms[i].reopens);
    std::string path =
        mergeDosPath("C:", "\\HELP", forms[i].name, forms[i].extension);
    // The route in turn views `path`, so the merged text has to be held in a variable and not
    // passed as a temporary.
    PathRoute route = routeOf(path, 'C');
    ASSERT_EQ(route.directories, std::vector<std::string_view>{"HELP"});
    EXPECT_EQ(outcome(chooseFile(listing, route.name)), found[i]);
  }
}

TEST(NameChoiceTest, ANameWithASeparatorIsMergedButReopensNothing) {
  const std::vector<std::string> found = {"x\\readme", "a.hlp"};
  const std::vector<DosName> forms = dosFormsOf(found);
  ASSERT_EQ(forms.size(), 2u);
  // Routing the merged path would take x for a directory and "readme." for the file, so it cannot
  // lead back to this entry.
  EXPECT_FALSE(forms[0].reopens);
  // Merged like every other name without a dot, with the lone dot.
  EXPECT_EQ(mergeDosPath("C:", "\\", forms[0].name, forms[0].extension),
            "C:\\x\\readme.");
  EXPECT_TRUE(forms[1].reopens);
}

TEST(NameChoiceTest, AmbiguityNamesItsCandidatesAndTheStepThatMetIt) {
  struct Row {
    const char* name;
    std::vector<DirectoryEntry> entries;
    const char* dosName;
    bool byCut;
    std::vector<std::string> candidates;
  };
  // The directory ABC.hlp also equals the name with case ignored, but it is no candidate for a
  // file.
  const Row rows[] = {
      {"case twins",
       {{"Abc.hlp", kFile}, {"abc.HLP", kFile}, {"ABC.hlp", kDir}},
       "ABC.HLP",
       false,
       {"Abc.hlp", "abc.HLP"}},
      {"one cut, three names",
       {{"chapter10.hlp", kFile},
        {"chapter11.hlp", kFile},
        {"chapter12.hlp", kFile}},
       "CHAPTER1.HLP",
       true,
       {"chapter10.hlp", "chapter11.hlp", "chapter12.hlp"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The candidates point into the listing, so it must outlive the choice.
    DirectoryListing listing = listingOf(row.entries);
    Choice choice = chooseFile(listing, row.dosName);
    ASSERT_EQ(choice.result, ChoiceResult::ambiguous);
    EXPECT_EQ(choice.byCut, row.byCut);
    std::vector<std::string> names;
    for (const DirectoryEntry* entry : choice.candidates)
      names.push_back(entry->name);
    EXPECT_EQ(names, row.candidates);
  }
  DirectoryListing listing = listingOf({{"averyverylongname.txt", kFile}});
  // The flag is set for a single match as well as for a tie; the same file asked for by its full
  // name leaves it false.
  EXPECT_TRUE(chooseFile(listing, "AVERYVER.TXT").byCut);
  EXPECT_FALSE(chooseFile(listing, "averyverylongname.txt").byCut);
}

TEST(NameChoiceTest, ANameOfEightLettersMayBeACut) {
  // The dot inside USER.GUI counts as one of its eight characters; TOPICS and README have six.
  EXPECT_TRUE(mayBeCut("AVERYVER.TXT"));
  EXPECT_TRUE(mayBeCut("AVERYVER."));
  EXPECT_TRUE(mayBeCut("USER.GUI.HLP"));
  EXPECT_FALSE(mayBeCut("TOPICS.HLP"));
  EXPECT_FALSE(mayBeCut("README"));
}

}  // namespace
}  // namespace bruntel
