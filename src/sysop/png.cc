// Built into the companion only, not the library: the counted run links
// nothing but the C++ library.
#include "sysop/png.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include "host/failure.h"
#include "host/file.h"

namespace vella::sysop {

namespace {

// A file next to `path` that is renamed over it once complete, so a picture
// is never seen half written. Removed again when it is not.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& beside) : name_(beside + ".XXXXXX") {
    int fd = mkstemp(name_.data());
    if (fd < 0) Fail("cannot create a file beside " + beside + ": " + std::strerror(errno));
    file_ = host::File(fd);
    fchmod(fd, 0644);  // a picture to be looked at, not mkstemp's private 0600
  }
  ~TemporaryFile() {
    if (!kept_) unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& name() const { return name_; }
  host::File& file() { return file_; }
  void RenameTo(const std::string& path) {
    file_.SyncAndClose(name_);
    if (rename(name_.c_str(), path.c_str()) != 0)
      Fail("cannot write " + path + ": " + std::strerror(errno));
    kept_ = true;
  }

 private:
  std::string name_;
  host::File file_;
  bool kept_ = false;
};

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void WritePng(const Ansilove& ansilove, std::string_view pcboard, const std::string& path) {
  // libansilove reads its input from a file.
  char input_name[] = "/tmp/vellamorinth-sysop-XXXXXX";
  int input_fd = mkstemp(input_name);
  if (input_fd < 0) Fail(std::string("cannot create a temporary file: ") + std::strerror(errno));
  host::File input(input_fd);
  struct Unlink {
    const char* name;
    ~Unlink() { unlink(name); }
  } remove_input{input_name};
  input.WriteAt(Bytes(pcboard), 0, "a temporary file");

  ansilove::Context context{};
  ansilove::Options options{};
  if (ansilove.Init(&context, &options) != 0) Fail("libansilove cannot start");
  struct Clean {
    const Ansilove& ansilove;
    ansilove::Context* context;
    ~Clean() { ansilove.Clean(context); }
  } clean{ansilove, &context};
  options.font = ansilove::kFontCp437;
  options.bits = 8;
  options.columns = 80;
  if (ansilove.LoadFile(&context, input_name) != 0 || ansilove.Pcboard(&context, &options) != 0)
    Fail(std::string("libansilove cannot draw it: ") + ansilove.Error(&context));

  TemporaryFile output(path);
  output.file().WriteAt(std::span(context.png.buffer, static_cast<size_t>(context.png.length)), 0,
                        output.name());
  output.RenameTo(path);
}

}  // namespace vella::sysop
