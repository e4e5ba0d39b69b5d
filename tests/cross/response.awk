# Writes a project of many small sources in nested folders, and the
# response file `list.rsp` that names every one of them:
#   LC_ALL=C awk -v dir=DIR -f response.awk
# Ten parts of twenty chapters of 100 sources, 20,000 in all, each holding
# one phrase; one part's name holds bytes 128-255. The folders and files
# are spelt with mixed case on disk, and the list spells each name in
# another case, with "/" or "\" between the parts, two names and two
# commas a line (40,000 items), lines ending in CR LF.
function byte(n) { return sprintf("%c", n) }

# `text` with the ASCII letters at the places `pattern` picks turned to
# upper case (bit j of pattern for the j-th letter), the others to lower.
function mixed(text, pattern, out, i, c, j) {
  out = ""
  j = 0
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (c ~ /[A-Za-z]/) {
      c = int(pattern / 2 ^ (j % 16)) % 2 ? toupper(c) : tolower(c)
      j++
    }
    out = out c
  }
  return out
}

BEGIN {
  list = dir "/list.rsp"
  names = 0
  for (p = 0; p < 10; p++) {
    part = p == 7 ? "R" byte(233) "sum" byte(233) : "Part" p
    for (c = 0; c < 20; c++) {
      chapter = sprintf("Chapter%02d", c)
      folder = mixed(part, p * 5 + 1) "/" mixed(chapter, c * 37 + p)
      system("mkdir -p '" dir "/" folder "'")
      for (t = 0; t < 100; t++) {
        topic = sprintf("topic%03d.hlp", t)
        file = dir "/" folder "/" mixed(topic, t * 11 + c)
        printf ";CONTEXT part%d_ch%d_t%d\r\n;INDEX %s %d, chapter %d: topic %d\r\n;ENDCONTEXT\r\n", \
          p, c, t, part, p, c, t > file
        close(file)
        # Another spelling of the same path: the case of every letter
        # turned, and the separators chosen by the topic's number.
        name = mixed(part, p * 5 + 2) (t % 3 ? "\\" : "/") \
               mixed(chapter, c * 37 + p + 1) (t % 2 ? "/" : "\\") \
               mixed(topic, t * 11 + c + 1)
        printf "%s%s", name, names % 2 ? ",\r\n" : " , " > list
        names++
      }
    }
  }
  close(list)
}
