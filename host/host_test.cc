// One table of cases run against both the in-memory host and the real one
// in a scratch directory, so that the double answers as the real host does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/path_route.h"
#include "host/dos_files.h"
#include "host/posix_hidden.h"
#include "host/posix_host.h"
#include "host/process.h"
#include "testing/fake_host.h"
#include "testing/faulty_host.h"
#include "testing/host_cases.h"
#include "testing/memory_stream.h"
#include "testing/scratch_dir.h"

namespace bruntel {
namespace {

using test::contentsOf;
using test::ScratchDir;

using test::opened;
using test::search;

enum class Kind { file, directory, fifo, unlistable, brokenLink };

struct Item {
  const char* path;
  Kind kind;
  const char* contents = "";
};

// Every case below runs in this tree and the one all hosts share, relative
// to the working directory.
const Item kTree[] = {
    {"help/TWIN.HLP", Kind::file, "twin upper"},
    {"help/twin.hlp", Kind::file, "twin lower"},
    {"help/Abc.hlp", Kind::file, "abc one"},
    {"help/abc.HLP", Kind::file, "abc two"},
    {"help/dotted.", Kind::file, "dotted itself"},
    {"help/dotted", Kind::file, "undotted"},
    {"help/pipe.hlp", Kind::fifo},
    {"help/dangling.hlp", Kind::brokenLink},
    {".averyverylong.hlp", Kind::file, "dot-led"},
    {"dots/README.", Kind::file, "readme with dot"},
    {"twins/Help/a.hlp", Kind::file, "twin dir one"},
    {"twins/help/a.hlp", Kind::file, "twin dir two"},
    {"src/a.hlp", Kind::file, "a"},
    {"src/B.HLP", Kind::file, "b"},
    {"src/.hidden.hlp", Kind::file, "hidden"},
    {"src/notes.txt", Kind::file, "notes"},
    {"src/README", Kind::file, "readme"},
    {"src/chapter-introduction.hlp", Kind::file, "intro"},
    {"src/x.hlp", Kind::directory},
    {"src/fifo.hlp", Kind::fifo},
    {"locked", Kind::unlistable},
    {"locked/inside.hlp", Kind::file, "inside"},
    {"locked/sub/deeper.hlp", Kind::file, "deeper"},
    {"locked/broken.hlp", Kind::brokenLink},
    {"gone", Kind::directory},
};

std::vector<Item> wholeTree() {
  std::vector<Item> items(std::begin(kTree), std::end(kTree));
  for (const test::HostFile& file : test::kHostFiles)
    items.push_back({file.path, Kind::file, file.contents});
  for (const char* directory : test::kHostDirectories)
    items.push_back({directory, Kind::directory});
  return items;
}

// A host holding wholeTree() below `dir`, with `dir`/`working` as its working
// directory.
struct TestHost {
  const char* name;
  std::function<std::unique_ptr<Host>(const ScratchDir& dir,
                                      const std::string& working)>
      make;
  std::function<void(Host& host, const ScratchDir& dir)> removeWorking;
  bool canRefuseListing;
};

std::unique_ptr<Host> makeFake(const ScratchDir& dir,
                               const std::string& working) {
  auto host = std::make_unique<FakeHost>();
  for (const Item& item : wholeTree()) {
    std::string path = dir.path() + "/" + item.path;
    switch (item.kind) {
      case Kind::file:
        host->addFile(path, item.contents);
        break;
      case Kind::directory:
        host->addDirectory(path);
        break;
      case Kind::fifo:
        host->addFifo(path);
        break;
      case Kind::unlistable:
        host->makeUnlistable(path);
        break;
      case Kind::brokenLink:
        host->addBrokenLink(path);
        break;
    }
  }
  host->setWorkingDirectory(dir.path() + "/" + working);
  return host;
}

std::unique_ptr<Host> makePosix(const ScratchDir& dir,
                                const std::string& working) {
  const std::vector<Item> tree = wholeTree();
  for (const Item& item : tree) {
    switch (item.kind) {
      case Kind::file:
        dir.write(item.path, item.contents);
        break;
      case Kind::directory:
      case Kind::unlistable:
        dir.makeDirectory(item.path);
        break;
      case Kind::fifo:
        dir.makeFifo(item.path);
        break;
      case Kind::brokenLink:
        dir.makeSymlink("nowhere", item.path);
        break;
    }
  }
  // Directory modes last, once their files are in; root ignores them.
  for (const Item& item : tree) {
    if (item.kind == Kind::unlistable)
      std::filesystem::permissions(dir.path() + "/" + item.path,
                                   std::filesystem::perms(0311));
  }
  std::filesystem::current_path(dir.path() + "/" + working);
  return std::make_unique<PosixHost>();
}

std::vector<TestHost> hosts() {
  return {{"fake", makeFake,
           [](Host& host, const ScratchDir&) {
             static_cast<FakeHost&>(host).removeWorkingDirectory();
           },
           true},
          {"posix", makePosix,
           [](Host&, const ScratchDir&) {
             std::filesystem::remove(std::filesystem::current_path());
           },
           ::geteuid() != 0}};
}

TEST(HostTest, OpensDosPathsByTheDosRules) {
  // Beyond the cases every host shares: names that differ only in case,
  // and what only a POSIX file system holds.
  const test::OpenCase rows[] = {
      {"HELP\\twin.hlp", "twin lower"},
      {"HELP\\TWIN.HLP", "twin upper"},
      {"HELP\\Twin.Hlp", "<none>"},  // two case matches, none exact
      {"HELP\\ABC.HLP", "<none>"},
      {"HELP\\DOTTED.", "dotted itself"},
      {".AVERYVE.HLP", "dot-led"},
      {"DOTS\\README..", "readme with dot"},
      {"TWINS\\HELP\\A.HLP", "<none>"},
      {"TWINS\\help\\A.HLP", "twin dir two"},
      {"HELP\\PIPE.HLP", "<none>"},
      // A directory that cannot be listed is walked by the names as given.
      {"locked\\inside.hlp", "inside"},
  };
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    ScratchDir dir(true);
    std::unique_ptr<Host> host = testHost.make(dir, "");
    DosFiles files(*host);
    for (std::span<const test::OpenCase> table :
         {std::span<const test::OpenCase>(test::kOpenCases),
          std::span<const test::OpenCase>(rows)}) {
      for (const test::OpenCase& row : table) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(opened(files, dir.dosPath(row.path)), row.contents);
      }
    }
    EXPECT_EQ(opened(files, "D:\\X.TXT"), "<none>");
  }
}

TEST(HostTest, FindsVisibleRegularFilesInByteOrder) {
  struct Row {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"SRC\\*.HLP", {"B.HLP", "a.hlp", "chapter-introduction.hlp"}},
      {"SRC\\*", {"README"}},
      {"SRC\\*.*",
       {"B.HLP", "README", "a.hlp", "chapter-introduction.hlp", "notes.txt"}},
      {"SRC\\Q*.*", {}},
      {"NOPE\\*.*", {}},
      {"*.HLP", {"user.guide.chapter1.hlp"}},
  };
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    ScratchDir dir(true);
    std::unique_ptr<Host> host = testHost.make(dir, "");
    DosFiles files(*host);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.pattern);
      DosFiles::Found found = search(files, dir.dosPath(row.pattern));
      EXPECT_FALSE(found.failure.failed());
      EXPECT_EQ(found.names, row.names);
    }
    // An ambiguous directory is no directory to search either.
    EXPECT_EQ(search(files, dir.dosPath("TWINS\\HELP\\*.*")).failure.failure,
              OpenFailure::ambiguousDirectory);
    if (testHost.canRefuseListing) {
      DosFiles::Found locked = search(files, dir.dosPath("LOCKED\\*.HLP"));
      EXPECT_EQ(locked.failure.failure, OpenFailure::unlistable);
      EXPECT_TRUE(locked.names.empty());
      // Below it, a name the walk cannot choose may still exist as the
      // host spells it ("sub"): unknown, so no empty match either.
      EXPECT_EQ(
          search(files, dir.dosPath("LOCKED\\SUB\\*.HLP")).failure.failure,
          OpenFailure::unlistable);
      EXPECT_EQ(search(files, dir.dosPath("LOCKED\\sub\\*.HLP")).names,
                std::vector<std::string>{"deeper.hlp"});
    }
  }
}

TEST(HostTest, SaysWhyAPathOpensNothing) {
  // Beyond the cases every host shares: what only a case-sensitive file
  // system holds, a FIFO, and a symbolic link to nothing, told as that
  // whether the listing shows it or the name is taken as written.
  const test::FailureCase rows[] = {
      {"HELP\\Twin.Hlp", OpenFailure::ambiguousFile, "Twin.Hlp",
       "TWIN.HLP, twin.hlp"},
      {"TWINS\\HELP\\A.HLP", OpenFailure::ambiguousDirectory, "HELP",
       "Help, help"},
      {"HELP\\PIPE.HLP", OpenFailure::notRegularFile, "PIPE.HLP"},
      {"HELP\\DANGLING.HLP", OpenFailure::brokenLink, "DANGLING.HLP"},
      {"LOCKED\\broken.hlp", OpenFailure::brokenLink, "broken.hlp", "",
       &test::kLockedListing},
  };
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    ScratchDir dir(true);
    std::unique_ptr<Host> host = testHost.make(dir, "");
    for (std::span<const test::FailureCase> table :
         {std::span<const test::FailureCase>(test::kFailureCases),
          std::span<const test::FailureCase>(rows)}) {
      for (const test::FailureCase& row : table) {
        test::expectFailure(
            *host, row, [&](const char* path) { return dir.dosPath(path); },
            'D', 'C');
      }
    }
  }
}

TEST(PosixHostTest, OnlyDotLedNamesAreHidden) {
  EXPECT_TRUE(hiddenOnPosix(".profile"));
  EXPECT_TRUE(hiddenOnPosix(".."));
  EXPECT_FALSE(hiddenOnPosix("a.hlp"));
  EXPECT_FALSE(hiddenOnPosix(""));
}

TEST(HostTest, DriveCIsTheRootAndItsDirectoryTheWorkingDirectory) {
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    ScratchDir dir(true);
    std::unique_ptr<Host> host = testHost.make(dir, "");
    std::string expected = dir.path().substr(1);
    for (char& c : expected) {
      if (c == '/') c = '\\';
    }
    EXPECT_EQ(host->currentDrive(), 'C');
    EXPECT_EQ(host->currentDirectory('C'), expected);
    EXPECT_EQ(host->currentDirectory('D'), std::nullopt);
    DosFiles files(*host);
    EXPECT_EQ(opened(files, "C:HELP\\TOPICS.HLP"), "topics");
  }
}

TEST(HostTest, WorkingDirectoryIsReachedAsItselfWhateverItsSiblings) {
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    ScratchDir dir(true);
    std::unique_ptr<Host> host = testHost.make(dir, "twins/help");
    DosFiles files(*host);
    // The route of a path the file list completed from the working
    // directory starts there, whatever sits beside it.
    PathRoute here{'C', PathRoute::Start::currentDirectory, {}, "A.HLP"};
    DosFiles::Found found = files.findFile(here);
    ASSERT_FALSE(found.failure.failed());
    EXPECT_EQ(contentsOf(files.open(found, 0).source), "twin dir two");
    EXPECT_EQ(opened(files, "A.HLP"), "twin dir two");
    // Reached any other way the two spellings are ambiguous, also as
    // written out from the root: its spelling is never recognised back.
    std::string cwd = "C:\\" + upperCased(host->currentDirectory('C').value());
    EXPECT_EQ(opened(files, cwd + "\\A.HLP"), "<none>");
    EXPECT_EQ(opened(files, "..\\HELP\\A.HLP"), "<none>");
    EXPECT_EQ(opened(files, "..\\Help\\A.HLP"), "twin dir one");
    EXPECT_EQ(opened(files, dir.dosPath("HELP\\TOPICS.HLP")), "topics");
  }
}

TEST(HostTest, RemovedWorkingDirectoryHasNoCurrentDirectory) {
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    ScratchDir dir(true);
    std::unique_ptr<Host> host = testHost.make(dir, "gone");
    testHost.removeWorking(*host, dir);
    EXPECT_EQ(host->currentDirectory('C'), std::nullopt);
    DosFiles files(*host);
    EXPECT_EQ(files.openDosPath("C:TOPICS.HLP").failure.failure,
              OpenFailure::noCurrentDirectory);
    EXPECT_EQ(search(files, "C:*.HLP").failure.failure,
              OpenFailure::noCurrentDirectory);
    // Paths from the root still reach their files.
    EXPECT_EQ(opened(files, dir.dosPath("HELP\\TOPICS.HLP")), "topics");
  }
}

// The names in the working directory, as the host lists them.
std::vector<std::string> workingNames(Host& host) {
  Host::Result<Host::Directory> working = host.openStart('C', false);
  std::vector<std::string> names;
  if (!working.value) return names;
  for (const DirectoryEntry& entry : host.list(*working.value).entries)
    names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostTest, AnOutputFileTakesItsPlaceInOneStep) {
  std::vector<TestHost> all = hosts();
  all.push_back({"posix, scratch files by name",
                 [](const ScratchDir& dir, const std::string& working) {
                   (void)makePosix(dir, working);
                   return std::make_unique<PosixHost>(
                       PosixHost::ScratchFiles::named);
                 },
                 {},
                 false});
  enum class End { closed, dropped };
  for (const TestHost& testHost : all) {
    for (bool earlier : {true, false}) {
      for (End end : {End::closed, End::dropped}) {
        SCOPED_TRACE(std::string(testHost.name) +
                     (earlier ? ", earlier INDEX.TXT" : ", none") + ", end " +
                     std::to_string(static_cast<int>(end)));
        ScratchDir dir(true);
        std::unique_ptr<Host> host = testHost.make(dir, "src");
        DosFiles files(*host);
        if (earlier) {
          std::unique_ptr<ByteSink> first = host->createFile("INDEX.TXT");
          ASSERT_NE(first, nullptr);
          ASSERT_TRUE(first->write("earlier", 7) && first->close());
        }
        const std::vector<std::string> before = workingNames(*host);
        const std::vector<std::string> found = search(files, "C:*.*").names;
        const std::string kept = earlier ? "earlier" : "<none>";
        {
          std::unique_ptr<ByteSink> output = host->createFile("INDEX.TXT");
          ASSERT_NE(output, nullptr);
          EXPECT_TRUE(output->write("new", 3));
          // Meanwhile the earlier file is whole, and a search finds no
          // file of the run's: another run's "*.*" reads nothing half done.
          EXPECT_EQ(contentsOf(host->openHostPath("INDEX.TXT")), kept);
          DosFiles again(*host);
          EXPECT_EQ(search(again, "C:*.*").names, found);
          if (end == End::closed) {
            EXPECT_TRUE(output->close());
          }
        }
        EXPECT_EQ(contentsOf(host->openHostPath("INDEX.TXT")),
                  end == End::closed ? "new" : kept);
        // No scratch file is left whatever the end.
        std::vector<std::string> after = before;
        if (!earlier && end == End::closed) {
          after.push_back("INDEX.TXT");
          std::sort(after.begin(), after.end());
        }
        EXPECT_EQ(workingNames(*host), after);
      }
    }
  }
}

TEST(HostTest, NoOutputFileWhereADirectoryOrAFifoStands) {
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    // A FIFO without a reader is refused at once, not waited on.
    for (auto [working, name] :
         {std::pair{"", "help"}, std::pair{"help", "pipe.hlp"}}) {
      ScratchDir dir(true);
      std::unique_ptr<Host> host = testHost.make(dir, working);
      const std::vector<std::string> before = workingNames(*host);
      EXPECT_EQ(host->createFile(name), nullptr) << name;
      EXPECT_EQ(workingNames(*host), before);
    }
  }
}

TEST(HostTest, OpensHostPathsExactlyAndOnlyRegularFiles) {
  for (const TestHost& testHost : hosts()) {
    SCOPED_TRACE(testHost.name);
    ScratchDir dir(true);
    std::unique_ptr<Host> host = testHost.make(dir, "");
    EXPECT_EQ(contentsOf(host->openHostPath(dir.path() + "/help/topics.hlp")),
              "topics");
    EXPECT_EQ(contentsOf(host->openHostPath("help/topics.hlp")), "topics");
    EXPECT_EQ(contentsOf(host->openHostPath("help/TOPICS.HLP")), "<none>");
    EXPECT_EQ(contentsOf(host->openHostPath("help/pipe.hlp")), "<none>");
    EXPECT_EQ(contentsOf(host->openHostPath("help")), "<none>");
    EXPECT_EQ(contentsOf(host->openHostPath("")), "<none>");
  }
}

// What only the real host has: symbolic links, and a FIFO as output.
TEST(PosixHostTest, FollowsLinksAndRefusesAFifoAsOutput) {
  ScratchDir dir(true);
  dir.write("help/topics.hlp", "topics");
  dir.makeSymlink("topics.hlp", "help/link.hlp");
  dir.makeSymlink("nowhere.hlp", "help/dangling.hlp");
  dir.makeSymlink("help", "linkdir");
  PosixHost host;
  DosFiles files(host);
  EXPECT_EQ(opened(files, dir.dosPath("HELP\\LINK.HLP")), "topics");
  EXPECT_EQ(opened(files, dir.dosPath("HELP\\DANGLING.HLP")), "<none>");
  EXPECT_EQ(opened(files, dir.dosPath("LINKDIR\\TOPICS.HLP")), "topics");
  EXPECT_EQ(search(files, dir.dosPath("HELP\\*.HLP")).names,
            (std::vector<std::string>{"link.hlp", "topics.hlp"}));
}

// Writes `text` as the output file `name` of `host`, put in place.
bool writeOutput(Host& host, const std::string& name, const std::string& text) {
  std::unique_ptr<ByteSink> output = host.createFile(name);
  return output && output->write(text.data(), text.size()) && output->close();
}

TEST(PosixHostTest, AnOutputFileReplacesWhatItsLinksLeadTo) {
  ScratchDir dir(true);
  PosixHost host;
  // A link, through a second one, to a file in another directory.
  dir.write("out/target.txt", "earlier");
  dir.makeSymlink("out/link", "INDEX.TXT");
  dir.makeSymlink("target.txt", "out/link");
  ASSERT_TRUE(writeOutput(host, "INDEX.TXT", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/INDEX.TXT"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/out/link"));
  EXPECT_EQ(dir.read("out/target.txt"), "new");
  // A link to nothing yet makes the file it names.
  dir.makeSymlink("made.txt", "DANGLING.TXT");
  ASSERT_TRUE(writeOutput(host, "DANGLING.TXT", "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/DANGLING.TXT"));
  EXPECT_EQ(dir.read("made.txt"), "made");
  // Links that lead round make nothing.
  dir.makeSymlink("ROUND.TXT", "ROUND.TXT");
  EXPECT_EQ(host.createFile("ROUND.TXT"), nullptr);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            5);
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir.path() + "/out"),
                    std::filesystem::directory_iterator()),
      2);
}

TEST(PosixHostTest, AnOutputFileKeepsTheBitsAndOwnerOfTheOneItReplaces) {
  ScratchDir dir(true);
  PosixHost host;
  dir.write("INDEX.TXT", "earlier");
  dir.setMode("INDEX.TXT", 0640);
  // Root may give the file back to its owner; another user keeps it as
  // its own, as any file it makes.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("INDEX.TXT", 65534, 65534), 0);
  }
  ASSERT_TRUE(writeOutput(host, "INDEX.TXT", "new"));
  struct stat status {};
  ASSERT_EQ(::stat("INDEX.TXT", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  // A new one gets what the user's mask leaves, as any new file.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(writeOutput(host, "NEW.TXT", "new"));
  ::umask(mask);
  ASSERT_EQ(::stat("NEW.TXT", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST(PosixHostTest, ADeviceOrAFifoIsWrittenInPlaceAndNeverRemoved) {
  ScratchDir dir(true);
  PosixHost host;
  dir.makeSymlink("/dev/null", "NULL.TXT");
  EXPECT_TRUE(writeOutput(host, "NULL.TXT", "gone"));
  // A write that fails there fails, and leaves the link as it was.
  dir.makeSymlink("/dev/full", "FULL.TXT");
  {
    std::unique_ptr<ByteSink> output = host.createFile("FULL.TXT");
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->write("x", 1));
    EXPECT_FALSE(output->close());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/NULL.TXT"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/FULL.TXT"));
  // A FIFO with a reader takes the bytes.
  dir.makeFifo("PIPE.TXT");
  int reader = ::open("PIPE.TXT", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(writeOutput(host, "PIPE.TXT", "piped"));
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  ::close(reader);
  EXPECT_EQ(std::string(got), "piped");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            3);
}

// The lowest descriptor free now; a leaked one would raise it.
int lowestFreeDescriptor() {
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

TEST(PosixHostTest, NoMemoryToListADirectoryIsOutOfMemory) {
  // Not "unable to open": a search, by pattern or for a name's DOS form,
  // that cannot get memory ends the run as any exhausted allocation does,
  // and leaves no directory open behind it.
  ScratchDir dir(true);
  dir.write("help/topics.hlp", "topics");
  PosixHost real;
  FaultyHost host(real);
  host.fail(FaultyHost::Call::list, HostError::noMemory, "help");
  DosFiles files(host);
  const int freeBefore = lowestFreeDescriptor();
  EXPECT_THROW((void)search(files, dir.dosPath("HELP\\*.HLP")), std::bad_alloc);
  EXPECT_THROW((void)files.openDosPath(dir.dosPath("HELP\\TOPICS.HLP")),
               std::bad_alloc);
  EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
  // The directory above it was listed and the walk went on.
  DosFiles fresh(real);
  EXPECT_EQ(opened(fresh, dir.dosPath("HELP\\TOPICS.HLP")), "topics");
}

// Only the real host is interrupted: each case runs in a child that ends
// by SIGTERM, then the scratch directory shows what stayed: the earlier
// INDEX.TXT, or the new one once it took its place, and nothing else.
TEST(PosixHostTest, AnInterruptLeavesTheEarlierFileOrTheNewOneWhole) {
  using ScratchFiles = PosixHost::ScratchFiles;
  struct Row {
    const char* name;
    std::function<void(PosixHost&)> before;
    const char* left;  // INDEX.TXT afterwards; null: the earlier one
  };
  auto create = [](PosixHost& host) {
    std::unique_ptr<ByteSink> output = host.createFile("INDEX.TXT");
    if (!output || !output->write("new", 3)) ::_exit(1);
    return output;
  };
  const Row rows[] = {
      {"being written", [&](PosixHost& host) { (void)create(host).release(); },
       nullptr},
      {"in place",
       [&](PosixHost& host) {
         if (!create(host)->close()) ::_exit(1);
       },
       "new"},
      {"a write that failed",
       [&](PosixHost& host) {
         std::unique_ptr<ByteSink> output = create(host);
         rlimit limit{4, 4};
         (void)::setrlimit(RLIMIT_FSIZE, &limit);
         if (output->write("past the limit", 14) || output->close()) ::_exit(1);
         (void)output.release();
       },
       nullptr},
      {"another run's file put in place meanwhile",
       [&](PosixHost& host) {
         std::unique_ptr<ByteSink> output = create(host);
         // As another process puts its own in place.
         std::FILE* other = std::fopen("other", "w");
         if (other == nullptr || std::fputs("other's", other) < 0 ||
             std::fclose(other) != 0 || std::rename("other", "INDEX.TXT") != 0)
           ::_exit(1);
         (void)output.release();
       },
       "other's"},
  };
  for (ScratchFiles scratchFiles :
       {ScratchFiles::unnamedWhereSupported, ScratchFiles::named}) {
    for (bool earlier : {true, false}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) +
                     (scratchFiles == ScratchFiles::named ? ", named" : "") +
                     (earlier ? ", earlier INDEX.TXT" : ""));
        ScratchDir dir(true);
        if (earlier) dir.write("INDEX.TXT", "earlier");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          prepareProcess();
          PosixHost host(scratchFiles);
          row.before(host);
          (void)std::raise(SIGTERM);
          ::_exit(2);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        const bool left = row.left != nullptr || earlier;
        EXPECT_EQ(dir.exists("INDEX.TXT"), left);
        if (left) {
          EXPECT_EQ(dir.read("INDEX.TXT"), row.left ? row.left : "earlier");
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  left ? 1 : 0);
      }
    }
  }
}

}  // namespace
}  // namespace bruntel
