#include "builder/topic_writer.h"

#include <string_view>

#include "dos/ascii.h"
#include "dos/text_file.h"
#include "index/index_tree.h"

namespace bruntel {

void writeTopic(TextWriter& out, const IndexTree& index,
                std::string_view contextNumber) {
  out.writeLine(";INDEX hcIndex");
  out.write(";CONTEXT hcIndex = ");
  out.writeLine(contextNumber);

  // Byte order puts every upper-case initial before every lower-case one,
  // so a letter's heading may come twice; it is never reset.
  char lastLetter = '\0';
  index.forEachEntry([&](const IndexEntry& entry) {
    const std::string_view phrase = entry.phrase();
    if (!phrase.empty() && isLetter(phrase[0]) &&
        toUpper(phrase[0]) != lastLetter) {
      lastLetter = toUpper(phrase[0]);
      out.endLine();
      out.write(' ');
      out.write(lastLetter);
      out.endLine();
      out.endLine();
    }
    out.write(std::string_view(" \x02 ", 3));
    out.write(phrase);
    out.write(std::string_view(" \x02", 2));
    out.endLine();
  });
  out.endLine();

  index.forEachContext([&](const char* context) {
    out.write(";LINK ");
    out.writeLine(context);
  });
  out.endLine();
  out.writeLine(";ENDCONTEXT");
}

}  // namespace bruntel
