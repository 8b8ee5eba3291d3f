// How characters travel between the program and a terminal.
#ifndef VELLA_TEXT_CHARSET_H_
#define VELLA_TEXT_CHARSET_H_

namespace vella {

// Every encoding but UTF-8 is one byte a character.
enum class Charset {
  kUtf8,
  kLatin1,  // ISO-8859-1
  kLatin9,  // ISO-8859-15
  kAscii,
  kCp437,  // the PC's own bytes
};

}  // namespace vella

#endif  // VELLA_TEXT_CHARSET_H_
