/*
 * Runs the POSIX host against real files, FIFOs and symbolic links in scratch directories, from
 * locating the working directory, through opening and searching by DOS path, to creating and
 * removing output. Opened sources go through one helper that turns them into text, so a refusal
 * and a file's contents are compared the same way. Tests that move the process's working directory
 * do so before the host first asks for it, because the host keeps the first answer. Several
 * expectations need a file system that tells upper and lower case apart.
 */
#include "host/posix_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/text_file.h"
#include "testing/scratch_dir.h"

namespace bruntel {
namespace {

using testing::ScratchDir;

std::string contentsOf(std::unique_ptr<ByteSource> source) {
  if (!source) return "<none>";
  TextReader reader(std::move(source));
  return std::string(reader.readLine(255));
}

TEST(PosixHostTest, DriveCIsTheRootAndItsDirectoryTheWorkingDirectory) {
  ScratchDir dir(true);
  dir.makeDirectory("Sub Dir");
  std::filesystem::current_path(dir.path() + "/Sub Dir");
  PosixHost host;
  EXPECT_EQ(host.currentDrive(), 'C');
  // Built by the same steps as currentDirectory: the leading slash goes and the others turn into
  // backslashes, so /tmp/x gives tmp\x\Sub Dir.
  std::string expected = dir.path().substr(1) + "/Sub Dir";
  for (char& c : expected) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(host.currentDirectory(3), expected);
  EXPECT_EQ(host.currentDirectory(4), std::nullopt);
  EXPECT_EQ(host.currentDirectory(1), std::nullopt);
  EXPECT_EQ(contentsOf(host.openDosPath("D:\\X.TXT")), "<none>");
  std::filesystem::current_path(dir.path());
}

TEST(PosixHostTest, ResolvesDosPathsOntoHostNames) {
  ScratchDir dir;
  dir.write("help/topics.hlp", "topics");
  dir.write("help/readme", "readme");
  dir.write("help/averyverylongname.txt", "long");
  dir.write("help/TWIN.HLP", "twin upper");
  dir.write("help/twin.hlp", "twin lower");
  dir.write("help/Case.txt", "one");
  dir.write("help/CASE.TXT", "two");
  // Cut to eight characters, both names become LONGNAME, so the short form cannot choose between
  // them.
  dir.write("help/longnameone.txt", "1");
  dir.write("help/longnametwo.txt", "2");
  // DOTTED. must pick the name that really ends in a dot, while README. falls back to readme
  // because no such name exists for it.
  dir.write("help/dotted.", "dotted itself");
  dir.write("help/dotted", "undotted");
  dir.write("Mixed/Deep/file.hlp", "deep");
  dir.makeDirectory("help/subdir.hlp");
  // Has no writer, so a blocking open for reading would hang the test instead of failing it.
  dir.makeFifo("help/pipe.hlp");
  dir.makeSymlink("topics.hlp", "help/link.hlp");
  dir.makeSymlink("nowhere.hlp", "help/dangling.hlp");
  PosixHost host;
  struct Row {
    std::string path;
    const char* contents;
  };
  const Row rows[] = {
      {"HELP\\TOPICS.HLP", "topics"},
      {"help/topics.hlp", "topics"},
      {"HELP\\README.", "readme"},
      {"HELP\\README", "readme"},
      {"HELP\\AVERYVER.TXT", "long"},
      {"HELP\\twin.hlp", "twin lower"},
      {"HELP\\TWIN.HLP", "twin upper"},
      {"HELP\\Twin.Hlp", "<none>"},  // two case matches, none exact
      {"HELP\\CASE.TXT", "two"},
      {"HELP\\case.TXT", "<none>"},
      {"HELP\\LONGNAME.TXT", "<none>"},  // two names with this cut
      {"HELP\\DOTTED.", "dotted itself"},
      {"MIXED\\DEEP\\FILE.HLP", "deep"},
      {"HELP\\..\\MIXED\\.\\DEEP\\FILE.HLP", "deep"},
      {"HELP\\SUBDIR.HLP", "<none>"},
      {"HELP\\PIPE.HLP", "<none>"},
      {"HELP\\LINK.HLP", "topics"},
      {"HELP\\DANGLING.HLP", "<none>"},
      {"HELP\\MISSING.HLP", "<none>"},
      {"HELP\\", "<none>"},
      {"NOWHERE\\TOPICS.HLP", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(contentsOf(host.openDosPath(dir.dosPath(row.path))),
              row.contents);
  }
}

TEST(PosixHostTest, WorkingDirectoryIsFoundWhateverItsSiblings) {
  ScratchDir dir(true);
  dir.write("help/a.hlp", "lower");
  dir.write("Help/a.hlp", "mixed");
  std::filesystem::current_path(dir.path() + "/help");
  PosixHost host;
  std::string cwd = "C:\\" + upperCased(host.currentDirectory(3).value());
  EXPECT_EQ(contentsOf(host.openDosPath(cwd + "\\A.HLP")), "lower");
  // A relative path starts from "." itself, so the sibling Help in the parent is not considered.
  EXPECT_EQ(contentsOf(host.openDosPath("A.HLP")), "lower");
  // Reached any other way the two spellings are ambiguous.
  EXPECT_EQ(contentsOf(host.openDosPath("..\\HELP\\A.HLP")), "<none>");
  EXPECT_EQ(contentsOf(host.openDosPath("..\\help\\A.HLP")), "lower");
  std::filesystem::current_path(dir.path());
}

// Host paths go to the system as spelled, without DOS matching, so LIST.RSP does not find
// list.rsp. A directory can be opened for reading, and is refused only by the fstat check that
// follows.
TEST(PosixHostTest, OpensHostPathsExactlyAndOnlyRegularFiles) {
  ScratchDir dir;
  dir.write("list.rsp", "listed");
  dir.makeFifo("fifo.rsp");
  PosixHost host;
  EXPECT_EQ(contentsOf(host.openHostPath(dir.path() + "/list.rsp")), "listed");
  EXPECT_EQ(contentsOf(host.openHostPath(dir.path() + "/LIST.RSP")), "<none>");
  EXPECT_EQ(contentsOf(host.openHostPath(dir.path() + "/fifo.rsp")), "<none>");
  EXPECT_EQ(contentsOf(host.openHostPath(dir.path())), "<none>");
  EXPECT_EQ(contentsOf(host.openHostPath("")), "<none>");
}

TEST(PosixHostTest, FindsOrdinaryFilesMatchingInByteOrder) {
  ScratchDir dir;
  for (const char* name : {"a.hlp", "B.HLP", "chapter-introduction.hlp",
                           ".hidden.hlp", "notes.txt", "README", "Makefile",
                           "topic.hlp", "topic1.hlp", "topic12.hlp"}) {
    dir.write(std::string("src/") + name, name);
  }
  dir.makeDirectory("src/x.hlp");
  dir.makeFifo("src/fifo.hlp");
  // kindOf follows links, so linked.hlp counts as a regular file and is found, while broken.hlp
  // leads nowhere and is left out like the directory and the FIFO.
  dir.makeSymlink("a.hlp", "src/linked.hlp");
  dir.makeSymlink("missing", "src/broken.hlp");
  PosixHost host;
  struct Row {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Byte order puts capitals first, so B.HLP precedes a.hlp. The ? stands for one character or
  // none: topic and topic1 match, topic12 does not.
  const Row rows[] = {
      {"*.HLP",
       {"B.HLP", "a.hlp", "chapter-introduction.hlp", "linked.hlp", "topic.hlp",
        "topic1.hlp", "topic12.hlp"}},
      {"*", {"Makefile", "README"}},
      {"TOPIC?.HLP", {"topic.hlp", "topic1.hlp"}},
      {"*.*",
       {"B.HLP", "Makefile", "README", "a.hlp", "chapter-introduction.hlp",
        "linked.hlp", "notes.txt", "topic.hlp", "topic1.hlp", "topic12.hlp"}},
      {"Q*.*", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(host.findFiles(dir.dosPath("SRC\\") + row.pattern), row.names);
  }
  EXPECT_TRUE(host.findFiles(dir.dosPath("NOPE\\*.*")).empty());
}

TEST(PosixHostTest, CreatesWritesAndRemovesOutputFiles) {
  // createFile resolves a relative name against the working directory, so the checks through dir
  // need that to be the scratch directory.
  ScratchDir dir(true);
  PosixHost host;
  {
    std::unique_ptr<ByteSink> sink = host.createFile("INDEX.TXT");
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(sink->write("abc", 3));
    EXPECT_TRUE(sink->close());
  }
  EXPECT_EQ(dir.read("INDEX.TXT"), "abc");
  // Differs only in case, and must survive because removeFile unlinks the exact name.
  dir.write("index.txt", "other");
  host.removeFile("INDEX.TXT");
  EXPECT_FALSE(dir.exists("INDEX.TXT"));
  EXPECT_EQ(dir.read("index.txt"), "other");

  dir.makeFifo("INDEX.TXT");  // no reader: refused at once, not a hang
  // A non-blocking open for writing fails on a FIFO without a reader, so createFile returns null
  // before it arms the removal on interrupt.
  EXPECT_EQ(host.createFile("INDEX.TXT"), nullptr);
}

}  // namespace
}  // namespace bruntel
