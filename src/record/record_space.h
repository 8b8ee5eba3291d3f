// Whether the record's file system has room for the record: check's
// question, apart from the record's file, whose code every counted run links.
#ifndef VELLA_RECORD_RECORD_SPACE_H_
#define VELLA_RECORD_RECORD_SPACE_H_

#include <optional>
#include <string>

namespace vella {

// Why the next counted run could not make the record here, or grow a short
// one to its 496 bytes, for want of space or of a file on its file system
// (as this user); none when it could, or the record is whole.
std::optional<std::string> RecordSpaceProblem();

}  // namespace vella

#endif  // VELLA_RECORD_RECORD_SPACE_H_
