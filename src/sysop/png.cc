// Built into the companion only, not the library: the counted run links
// nothing but the C++ library.
#include "sysop/png.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include "host/failure.h"
#include "host/file.h"

namespace vella::sysop {

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string DrawPng(const Ansilove& ansilove, std::string_view screen_memory) {
  // libansilove reads its input from a file.
  char input_name[] = "/tmp/vellamorinth-sysop-XXXXXX";
  // Replaces the X's in the array with the name it created, so the array must be writable and
  // names the file from here on.
  int input_fd = mkstemp(input_name);
  if (input_fd < 0) Fail(std::string("cannot create a temporary file: ") + std::strerror(errno));
  host::File input(input_fd);
  // Removes the file on every way out from here, a thrown failure included.
  struct Unlink {
    const char* name;
    ~Unlink() { unlink(name); }
  } remove_input{input_name};
  input.WriteAt(Bytes(screen_memory), 0, "a temporary file");

  ansilove::Context context{};
  ansilove::Options options{};
  if (ansilove.Init(&context, &options) != 0) Fail("libansilove cannot start");
  // Set up after Init has succeeded, so Clean is not called for a context that did not start.
  struct Clean {
    const Ansilove& ansilove;
    ansilove::Context* context;
    ~Clean() { ansilove.Clean(context); }
  } clean{ansilove, &context};
  options.font = ansilove::kFontCp437;
  options.bits = 8;
  options.columns = 80;
  if (ansilove.LoadFile(&context, input_name) != 0 || ansilove.Binary(&context, &options) != 0)
    Fail(std::string("libansilove cannot draw it: ") + ansilove.Error(&context));

  // The string copies the picture before the guards above run, which matters because the buffer is
  // reached through the context that Clean then takes down.
  return std::string(reinterpret_cast<const char*>(context.png.buffer),
                     static_cast<size_t>(context.png.length));
}

}  // namespace vella::sysop
