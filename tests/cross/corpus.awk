# Writes help sources large enough for the index's sorted batches:
#   LC_ALL=C awk -v dir=DIR -v sources=S -v phrases=P -v plant=WHAT -f corpus.awk
# Phrases share 7-, 8- and 9-byte beginnings, end inside or just past the
# leading eight bytes, and have bytes 128-255 among their first nine;
# lines alternate between CR LF and LF. Every phrase is unique unless
# `plant` repeats one: "batch" an 8-byte phrase ten lines on, within a
# batch that the fourth source adds to an already tall tree; "sources" a
# phrase of the second source in the last one; "late" a phrase of the first
# source three lines before the end of the last one.
function byte(n) { return sprintf("%c", n) }

# The k-th phrase of the corpus; different k give different phrases.
function phrase(k, family, text, at) {
  family = k % 7
  if (family == 0) return "Section" byte(33 + k % 90) "-" k      # 7 shared
  if (family == 1) return "Overview" k                           # 8 shared
  if (family == 2) return "Reference" k                          # 9 shared
  if (family == 3) return sprintf("%08d", k)                     # 8 bytes
  if (family == 4) return "n" k % 1000000                        # short
  if (family == 5) return byte(128 + k % 128) "caf" byte(233) "-" k
  # A byte 128-255 at any of the first nine places.
  text = sprintf("%09d", k)
  at = k % 9
  return substr(text, 1, at) byte(128 + (k * 7) % 128) substr(text, at + 2) "x" k
}

function line(file, text) {
  lines[file]++
  printf "%s%s\n", text, lines[file] % 2 ? "\r" : "" > file
}

BEGIN {
  for (s = 0; s < sources; s++) {
    file = sprintf("%s/h%d.hlp", dir, s)
    for (i = 0; i < phrases; i++) {
      if (i % 500 == 0) {
        if (i > 0) line(file, ";ENDCONTEXT")
        line(file, ";CONTEXT topic_" s "_" i " = " i)
        line(file, "Body text of the topic.")
      }
      k = s * phrases + i
      if (plant == "batch" && s == 3 && i == 1011) k = k - 10
      if (plant == "sources" && s == sources - 1 && i == 3000) k = phrases + 20
      if (plant == "late" && s == sources - 1 && i == phrases - 3) k = 2
      line(file, ";INDEX " phrase(k))
    }
    line(file, ";ENDCONTEXT")
    close(file)
  }
}
