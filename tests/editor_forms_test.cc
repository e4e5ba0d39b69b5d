// The lines the user's README gives vim, Emacs, VS Code and GitHub Actions,
// taken from the README itself and run on what the built bruntel-check
// really prints: each must find every problem, at its file and line, with
// its severity. vim is the real one (from Debian); the others are checked
// by a matcher of their own rules written here: VS Code's regular
// expressions are JavaScript's, which std::regex's ECMAScript grammar
// reads alike; Emacs' few constructs used are translated to it; GitHub's
// workflow commands are parsed as GitHub documents them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/run_process.h"
#include "testing/scratch_dir.h"

namespace bruntel {
namespace {

using test::ScratchDir;

// What an editor should make of one line of the report.
struct Problem {
  std::string file;  // empty: none
  int line = 0;
  std::string severity;  // error, warning or note
  std::string message;   // what the message begins with
};

std::string describe(const Problem& p) {
  return p.file + ":" + std::to_string(p.line) + " " + p.severity + " " +
         p.message;
}

// Every problem matches the expected one at its place, message by prefix.
void expectProblems(const std::vector<Problem>& found,
                    const std::vector<Problem>& expected) {
  ASSERT_EQ(found.size(), expected.size()) << [&] {
    std::string all;
    for (const Problem& p : found) all += describe(p) + "\n";
    return all;
  }();
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(describe(expected[i]));
    EXPECT_EQ(found[i].file, expected[i].file);
    EXPECT_EQ(found[i].line, expected[i].line);
    EXPECT_EQ(found[i].severity, expected[i].severity);
    EXPECT_TRUE(found[i].message.starts_with(expected[i].message))
        << found[i].message;
  }
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first fenced block of the user's README whose info string is `kind`.
std::string readmeBlock(const std::string& kind) {
  const std::string readme = readFile(BRUNTEL_SOURCE_DIR "/doc/README.user.md");
  const std::string fence = "\n```" + kind + "\n";
  std::size_t start = readme.find(fence);
  if (start == std::string::npos) return "";
  start += fence.size();
  return readme.substr(start, readme.find("\n```", start) + 1 - start);
}

// A project with a problem of every sort a line can carry: a source's
// line, a note elsewhere, a response file's line, the command line, a
// file name with a blank.
class EditorForms : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("alpha.hlp",
              ";CONTEXT alpha\r\n;INDEX apple\r\n;INDEX Banana\r\n"
              ";ENDCONTEXT\r\n");
    dir.write("help/edit.hlp",
              ";CONTEXT edit\r\n;INDEX apple\r\n;INDEXfig\r\n  ;INDEX pear\r\n"
              ";ENDCONTEXT\r\n");
    dir.write("my topics.hlp", ";Indx x\r\n");
    dir.write("HELP.RSP", "alpha.hlp\r\nhelp\\*.hlp\r\ngone.hlp\r\n");
  }

  std::string check(std::vector<std::string> options) {
    options.insert(options.begin(), BRUNTEL_CHECK_BINARY);
    for (const char* arg : {"100", "@HELP.RSP", "*.HPL", "my topics.hlp"})
      options.emplace_back(arg);
    test::ProcessResult result = test::runProcess(options, dir.path());
    EXPECT_EQ(result.status, 4);
    return result.output;
  }

  ScratchDir dir;
  const std::vector<Problem> all = {
      {"help/edit.hlp", 2, "error", "index \"apple\" is duplicate"},
      {"alpha.hlp", 2, "note", "\"apple\" is first here"},
      {"help/edit.hlp", 3, "warning", "the keyword \";INDEX\" runs into"},
      {"help/edit.hlp", 4, "warning", "the keyword \";INDEX\" after leading"},
      {"HELP.RSP", 3, "error", "unable to open "},
      {"", 0, "warning", "\"*.HPL\" matches no file"},
      {"my topics.hlp", 1, "warning", "\";Indx\" is no keyword"},
      {"my topics.hlp", 1, "warning", "no topic"},
  };
  // What an editor takes, which jumps only to a file.
  std::vector<Problem> withFiles() const {
    std::vector<Problem> some;
    for (const Problem& p : all) {
      if (!p.file.empty()) some.push_back(p);
    }
    return some;
  }
};

TEST_F(EditorForms, VimsQuickfixListHoldsEveryProblem) {
  const std::string lines = readmeBlock("vim");
  ASSERT_NE(lines.find("errorformat"), std::string::npos) << "no vim lines";
  ASSERT_NE(std::string(BRUNTEL_VIM), "")
      << "vim, of scripts/deps.sh's test set, is not installed";
  dir.write("report.txt", check({}));
  dir.write("setup.vim",
            lines +
                "cgetfile report.txt\n"
                "call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . "
                "'|' . e.lnum . '|' . e.type . '|' . e.text}), 'qf.txt')\n"
                "qall!\n");
  test::ProcessResult vim =
      test::runProcess({BRUNTEL_VIM, "-Nu", "NONE", "-i", "NONE", "-n", "-es",
                        "-S", "setup.vim"},
                       dir.path());
  ASSERT_EQ(vim.status, 0) << vim.output;
  const std::map<std::string, std::string> types = {
      {"e", "error"}, {"w", "warning"}, {"n", "note"}};
  std::vector<Problem> found;
  for (const std::string& entry : linesOf(dir.read("qf.txt"))) {
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(entry, m, std::regex("(.*)\\|(\\d+)\\|(.)\\|(.*)")))
        << entry;
    found.push_back({m[1], std::stoi(m[2]), types.at(m[3]), m[4]});
  }
  expectProblems(found, all);
}

// Just enough JSON for a task file: objects, arrays, strings, numbers.
struct Json {
  enum class Kind { object, array, string, number, literal } kind;
  std::map<std::string, Json> members;
  std::vector<Json> items;
  std::string text;
  std::size_t number = 0;

  const Json* at(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text(text) {}
  Json value() {
    skip();
    const char c = text.at(at);
    if (c == '{') {
      Json object{Json::Kind::object, {}, {}, {}, 0};
      ++at;
      while (skip(), text.at(at) != '}') {
        std::string key = value().text;
        skip();
        expect(':');
        object.members.emplace(key, value());
        skip();
        if (text.at(at) == ',') ++at;
      }
      ++at;
      return object;
    }
    if (c == '[') {
      Json array{Json::Kind::array, {}, {}, {}, 0};
      ++at;
      while (skip(), text.at(at) != ']') {
        array.items.push_back(value());
        skip();
        if (text.at(at) == ',') ++at;
      }
      ++at;
      return array;
    }
    if (c == '"') {
      Json string{Json::Kind::string, {}, {}, {}, 0};
      for (++at; text.at(at) != '"'; ++at) {
        if (text[at] == '\\') {
          const char escaped = text.at(++at);
          string.text += escaped == 'n'   ? '\n'
                         : escaped == 't' ? '\t'
                                          : escaped;
        } else {
          string.text += text[at];
        }
      }
      ++at;
      return string;
    }
    std::size_t end = at;
    while (end < text.size() && (std::isalnum(text[end]) || text[end] == '-'))
      ++end;
    Json scalar{std::isdigit(c) ? Json::Kind::number : Json::Kind::literal,
                {},
                {},
                text.substr(at, end - at),
                0};
    if (scalar.kind == Json::Kind::number)
      scalar.number = std::stoul(scalar.text);
    at = end;
    return scalar;
  }

 private:
  void skip() {
    while (at < text.size() &&
           std::isspace(static_cast<unsigned char>(text[at])))
      ++at;
  }
  void expect(char c) {
    if (text.at(at) != c)
      throw std::runtime_error("JSON: expected " + std::string(1, c));
    ++at;
  }

  const std::string& text;
  std::size_t at = 0;
};

TEST_F(EditorForms, VsCodesProblemMatchersKeepEveryProblemAndItsNotes) {
  const Json tasks = JsonReader(readmeBlock("json")).value();
  const Json& matchers = *tasks.at("tasks")->items.at(0).at("problemMatcher");
  ASSERT_EQ(matchers.kind, Json::Kind::array);
  std::vector<Problem> found;
  for (const std::string& line : linesOf(check({}))) {
    // Each line goes to the matchers in turn, as VS Code hands it on.
    for (const Json& matcher : matchers.items) {
      const Json& pattern = *matcher.at("pattern");
      std::smatch m;
      if (!std::regex_search(
              line, m,
              std::regex(pattern.at("regexp")->text, std::regex::ECMAScript)))
        continue;
      auto group = [&](const char* name) -> std::string {
        const Json* index = pattern.at(name);
        return index ? m[index->number].str() : "";
      };
      std::string severity = group("severity");
      if (severity.empty()) severity = matcher.at("severity")->text;
      // VS Code's word for a note.
      if (severity == "info") severity = "note";
      found.push_back({group("file"), std::stoi(group("line")), severity,
                       group("message")});
      break;
    }
  }
  expectProblems(found, withFiles());
}

// An Emacs regexp as ECMAScript: "\(", "\(?:", "\|" and "\)" are its
// groups and alternatives; "(", ")", "|", "{" and "}" alone are plain
// characters; brackets hold no escapes.
std::string fromEmacs(const std::string& emacs) {
  std::string ecma;
  bool inBrackets = false;
  for (std::size_t i = 0; i < emacs.size(); ++i) {
    const char c = emacs[i];
    if (inBrackets) {
      if (c == ']') inBrackets = false;
      if (c == '\\') ecma += '\\';
      ecma += c == '\n' ? std::string("\\n") : std::string(1, c);
    } else if (c == '[') {
      inBrackets = true;
      ecma += c;
    } else if (c == '\\' && i + 1 < emacs.size()) {
      const char next = emacs[++i];
      if (next == '(' || next == ')' || next == '|') {
        ecma += next;
      } else {
        ecma += '\\';
        ecma += next;
      }
    } else if (c == '(' || c == ')' || c == '|' || c == '{' || c == '}') {
      ecma += '\\';
      ecma += c;
    } else {
      ecma += c;
    }
  }
  return ecma;
}

TEST_F(EditorForms, EmacsCompilationRuleFindsEveryProblemWithItsType) {
  const std::string lisp = readmeBlock("elisp");
  // The rule: '(NAME "REGEXP" FILE LINE nil (WARNING . INFO)).
  std::smatch rule;
  ASSERT_TRUE(std::regex_search(
      lisp, rule,
      std::regex("\"((?:[^\"\\\\]|\\\\.)*)\"\\s+(\\d+)\\s+(\\d+)\\s+nil\\s+"
                 "\\((\\d+) \\. (\\d+)\\)")))
      << lisp;
  std::string emacs;  // the Lisp string read
  const std::string literal = rule[1];
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\' && i + 1 < literal.size()) {
      const char next = literal[++i];
      emacs += next == 'n' ? '\n' : next;
    } else {
      emacs += literal[i];
    }
  }
  const std::regex regexp(fromEmacs(emacs), std::regex::ECMAScript);
  const std::size_t file = std::stoul(rule[2]), line = std::stoul(rule[3]),
                    warning = std::stoul(rule[4]), info = std::stoul(rule[5]);
  std::vector<Problem> found;
  for (const std::string& text : linesOf(check({}))) {
    std::smatch m;
    if (!std::regex_search(text, m, regexp)) continue;
    const std::string severity = m[warning].matched ? "warning"
                                 : m[info].matched  ? "note"
                                                    : "error";
    found.push_back(
        {m[file], std::stoi(m[line]), severity,
         text.substr(static_cast<std::size_t>(m.position(0) + m.length(0)) +
                     1)});
  }
  expectProblems(found, withFiles());
}

// "%XX" back to its byte, as GitHub reads a command's values.
std::string unescapeGithub(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

TEST_F(EditorForms, GithubWorkflowCommandsAnnotateEveryProblem) {
  ASSERT_NE(readmeBlock("yaml").find("bruntel-check --format=github"),
            std::string::npos);
  const std::map<std::string, std::string> commands = {
      {"error", "error"}, {"warning", "warning"}, {"notice", "note"}};
  std::vector<Problem> found;
  std::vector<std::string> lines = linesOf(check({"--format=github"}));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("bruntel-check: "));  // the summary
  lines.pop_back();
  for (const std::string& line : lines) {
    // ::command key=value,key=value::message
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(line, m, std::regex("::([a-z]+) ([^:]*)::(.*)")))
        << line;
    std::map<std::string, std::string> properties;
    std::stringstream list(m[2]);
    for (std::string pair; std::getline(list, pair, ',');) {
      const std::size_t equals = pair.find('=');
      properties[pair.substr(0, equals)] =
          unescapeGithub(pair.substr(equals + 1));
    }
    ASSERT_TRUE(properties.contains("title")) << line;
    Problem problem{
        properties["file"],
        properties.contains("line") ? std::stoi(properties["line"]) : 0,
        commands.at(m[1]), unescapeGithub(m[3])};
    // The file is one of the repository's, as GitHub must find it.
    if (!problem.file.empty()) {
      EXPECT_TRUE(dir.exists(problem.file)) << line;
    }
    found.push_back(problem);
  }
  expectProblems(found, all);
}

}  // namespace
}  // namespace bruntel
