/*
 * Turns findings into lines of text and writes them to the sink. Each finding or note passes
 * through line, which spells out control characters, builds the plain or the GitHub form and hands
 * the result to say. say is the one place that writes, and it remembers a failed write.
 */
#include "builder/check_report.h"

#include "dos/byte_stream.h"

namespace bruntel {
namespace {

constexpr std::string_view kProgram = "bruntel-check";

std::string percentEscaped(std::string_view text, std::string_view special) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // "%" is escaped whatever `special` holds, because it introduces the escapes themselves: "50%"
    // becomes "50%25".
    if (c == '%' || special.find(c) != std::string_view::npos) {
      escaped += '%';
      escaped += hexDigits(static_cast<unsigned char>(c));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string hexDigits(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The high half of the byte comes first: 0x1B gives 1 and 11, so "1B". The unsigned parameter
  // keeps both indexes within 0 to 15.
  return {kDigits[byte >> 4], kDigits[byte & 15]};
}

std::string escapeControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += "\\x";
      escaped += hexDigits(byte);
    }
  }
  return escaped;
}

std::string githubMessage(std::string_view text) {
  return percentEscaped(text, "\r\n");
}

std::string githubProperty(std::string_view text) {
  return percentEscaped(text, "\r\n:,");
}

void Report::finding(const Finding& finding) {
  const KindInfo& kind = infoOf(finding.kind);
  const bool warning = kind.severity == Severity::warning;
  line(finding.place, warning ? "warning" : "error", kind, finding.text, true);
  for (const Note& note : finding.notes)
    line(note.place, "note", kind, note.text, false);
}

void Report::summary(std::string_view text) {
  say(std::string(kProgram) + ": " + escapeControls(text));
}

void Report::line(const Place& place, std::string_view severity,
                  const KindInfo& kind, std::string_view text, bool named) {
  // Controls are spelled out before the GitHub escapes, so a line feed shows as "\n" in both forms
  // and not as "%0A" in one.
  const std::string message = escapeControls(text);
  std::string line;
  if (form == ReportForm::github) {
    // Notes become notices, GitHub's word for them; the title names the
    // kind the line belongs to.
    line = "::";
    line += severity == "note" ? "notice" : severity;
    line += ' ';
    if (!place.file.empty()) {
      line += "file=" + githubProperty(escapeControls(place.file)) + ",";
      if (place.line > 0) line += "line=" + std::to_string(place.line) + ",";
    }
    line += "title=" + githubProperty(kind.name);
    line += "::" + githubMessage(message);
  } else {
    line =
        place.file.empty() ? std::string(kProgram) : escapeControls(place.file);
    if (!place.file.empty() && place.line > 0)
      line += ":" + std::to_string(place.line);
    line += ": ";
    line += severity;
    line += ": " + message;
    // Errors get no "[-W...]" since they cannot be turned off, and notes get none because the
    // finding above them has it.
    if (named && kind.severity == Severity::warning)
      line += " [-W" + std::string(kind.name) + "]";
  }
  say(line);
}

void Report::say(std::string_view text) {
  // After one failure nothing more is tried, so no later line can follow a half-written one.
  if (failed) return;
  failed = !out.write(text.data(), text.size()) ||
           !out.write(lineEnd.data(), lineEnd.size());
}

}  // namespace bruntel
