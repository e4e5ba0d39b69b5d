/*
 * Runs matchesWildcard over a table of patterns and names, most rows paired so that a match stands
 * beside a near miss.
 */
#include "dos/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace bruntel {
namespace {

TEST(WildcardTest, MatchesNameAndExtensionSeparately) {
  struct Row {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Only the last dot splits: "archive.hlp.bak" has the extension "bak", while "x.y.hlp" has the
  // name field "x.y". A pattern without a dot asks for an empty extension, so "*" refuses
  // "readme.txt", yet "*.*" takes "README" because a star also matches an empty field. For
  // "topic12" the "?" takes the 1, and the 2 left over makes the match fail.
  const Row rows[] = {
      {.pattern = "*.TXT", .name = "notes.txt", .matches = true},
      {.pattern = "*.TXT", .name = "notes.hlp", .matches = false},
      {.pattern = "*.HLP", .name = "chapter-introduction.hlp", .matches = true},
      {.pattern = "*.HLP", .name = "archive.hlp.bak", .matches = false},
      {.pattern = "*.HLP", .name = "x.y.hlp", .matches = true},
      {.pattern = "TOPIC?.HLP", .name = "topic.hlp", .matches = true},
      {.pattern = "TOPIC?.HLP", .name = "topic1.hlp", .matches = true},
      {.pattern = "TOPIC?.HLP", .name = "topic12.hlp", .matches = false},
      {.pattern = "A?C", .name = "ac", .matches = false},
      {.pattern = "A?C", .name = "abc", .matches = true},
      {.pattern = "*.H?", .name = "a.h", .matches = true},
      {.pattern = "*.H?", .name = "a.hx", .matches = true},
      {.pattern = "README", .name = "readme.txt", .matches = false},
      {.pattern = "README", .name = "readme", .matches = true},
      {.pattern = "*", .name = "readme", .matches = true},
      {.pattern = "*", .name = "readme.txt", .matches = false},
      {.pattern = "*.*", .name = "README", .matches = true},
      {.pattern = "*.*", .name = "a.b", .matches = true},
      {.pattern = "A*Z.TXT", .name = "abc.txt", .matches = true},
      {.pattern = "T*.*X", .name = "topic.hlp", .matches = true},
      {.pattern = "*.", .name = "plain", .matches = true},
      {.pattern = "*.", .name = "plain.txt", .matches = false},
  };
  for (const Row& row : rows) {
    // Names both strings, since many rows share a pattern.
    SCOPED_TRACE(std::string(row.pattern) + " / " + row.name);
    EXPECT_EQ(matchesWildcard(row.pattern, row.name), row.matches);
  }
}

}  // namespace
}  // namespace bruntel
