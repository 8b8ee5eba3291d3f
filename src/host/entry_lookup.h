// The case-insensitive name lookup that files copied from a DOS disk need.
#ifndef VELLA_HOST_ENTRY_LOOKUP_H_
#define VELLA_HOST_ENTRY_LOOKUP_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vella::host {

// The entry of `directory` (empty: the working directory) that names `name`:
// `name` itself when it exists, otherwise the first entry in byte order that
// equals it ignoring the case of a to z. No value when there is none, when the
// directory cannot be read, or when `name` holds a NUL byte (no entry does).
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name);
// Every entry of `directory` that equals `name` ignoring the case of a to z,
// in byte order.
std::vector<std::string> EntriesIgnoringCase(const std::string& directory, std::string_view name);

}  // namespace vella::host

#endif  // VELLA_HOST_ENTRY_LOOKUP_H_
