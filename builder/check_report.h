#pragma once

#include <string>
#include <string_view>

#include "builder/finding.h"

namespace bruntel {

class ByteSink;

// How the report is written: the lines compilers write and editors jump
// to ("FILE:LINE: warning: text [-Wname]"), or GitHub Actions' workflow
// commands ("::warning file=FILE,line=LINE,title=name::text"), which make
// annotations.
enum class ReportForm { plain, github };

// A phrase or name quoted in a message: in double quotes, bytes as they
// are (the report spells out control characters).
std::string quoted(std::string_view text);
// A byte as two upper-case hex digits ("1B").
std::string hexDigits(unsigned char byte);

// `text` with every control character (bytes 0 to 31 and 127) spelled out
// as a C escape ("\n", "\t", "\x1B"), so that a line of the report stays
// one line whatever a file name or a phrase holds.
std::string escapeControls(std::string_view text);

// Workflow-command escapes, after GitHub's rules: in a command's message
// "%", CR and LF; in a property's value ",", ":" too.
std::string githubMessage(std::string_view text);
std::string githubProperty(std::string_view text);

// Writes findings, each with its notes, and the summary, one line each,
// each ending in `lineEnd`. A line that cannot be written ends the
// writing; nothing else depends on it.
class Report {
 public:
  Report(ByteSink& out, std::string_view lineEnd, ReportForm form)
      : out(out), lineEnd(lineEnd), form(form) {}

  void finding(const Finding& finding);
  // A line of the program's own ("bruntel-check: 2 sources, ..."), as is
  // in either form.
  void summary(std::string_view text);

 private:
  void line(const Place& place, std::string_view severity, const KindInfo& kind,
            std::string_view text, bool named);
  void say(std::string_view text);

  ByteSink& out;
  std::string_view lineEnd;
  ReportForm form;
  bool failed = false;
};

}  // namespace bruntel
