#pragma once

#include <string_view>

namespace bruntel {

class ByteSink;
class Host;

// The whole run of "bruntel-check [option...] value file [file...]": reads
// the same command line as bruntel by the same code (the argument list, the
// walk of its sources, the DOS file service, the text reader and the
// scanner), reads every source to its end and writes no INDEX.TXT. Tells on
// `out` every problem, one line each, in the form editors jump to
// ("FILE:LINE: error: ...", "warning: ... [-Wname]", "note"; without LINE
// or FILE where none applies) or as GitHub workflow commands, in reading
// order (the response files first, as they are read first), then a
// summary; each line ends in `lineEnd`. Control characters in what a line
// shows are spelled out, so a finding is always one line.
//
// Errors are what makes bruntel fail: a usage error, a source that cannot
// be opened or read, each repeated phrase (with a note at its first
// occurrence), exhausted memory. Warnings are what bruntel accepts but
// loses or changes without a word, each of a kind that an option can turn
// off (see finding.h and check_options.h). Returns 0 when nothing is told,
// 1 for warnings alone (0 within --max-warnings), and otherwise the status
// bruntel ends with for the same command line: that of the first error in
// reading order (2, 4 or 10).
//
// "--help" or "--version" among the options prints the help or the
// version instead, with status 0.
int runCheck(int argc, const char* const* argv, Host& host, ByteSink& out,
             std::string_view lineEnd);

}  // namespace bruntel
