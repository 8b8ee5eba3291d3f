// libansilove, loaded only when a picture is asked for: the package need not
// pull it, and the picture libraries it brings, onto a board's server.
#ifndef VELLA_SYSOP_ANSILOVE_H_
#define VELLA_SYSOP_ANSILOVE_H_

#include <cstddef>
#include <cstdint>

namespace vella::sysop {

// The library's own types, as its ansilove.h declares them for soname 1;
// declared here so that no development package is needed to build.
namespace ansilove {

struct Png {
  uint8_t* buffer;
  int length;
};

struct Context {
  uint8_t* buffer;
  size_t maplen;
  size_t length;
  Png png;
  uint8_t error;
};

struct Options {
  bool diz;
  bool dos;
  bool icecolors;
  bool truecolor;
  int16_t columns;
  uint8_t font;
  uint8_t bits;
  uint8_t mode;
  uint8_t scale_factor;
};

inline constexpr uint8_t kFontCp437 = 1;

}  // namespace ansilove

// The loaded library and the calls the companion makes; unloaded with it.
class Ansilove {
 public:
  static constexpr const char* kSoname = "libansilove.so.1";
  static constexpr const char* kPackage = "libansilove1";

  // Loads `soname` and looks its calls up, or fails with a description that
  // names the package to install.
  static Ansilove Load(const char* soname = kSoname);

  Ansilove(Ansilove&& other) noexcept;
  Ansilove& operator=(Ansilove&&) = delete;
  Ansilove(const Ansilove&) = delete;
  ~Ansilove();

  int Init(ansilove::Context* context, ansilove::Options* options) const {
    return init_(context, options);
  }
  const char* Error(ansilove::Context* context) const { return error_(context); }
  int LoadFile(ansilove::Context* context, const char* path) const {
    return loadfile_(context, path);
  }
  // Draws screen memory: a character and an attribute for each cell.
  int Binary(ansilove::Context* context, ansilove::Options* options) const {
    return binary_(context, options);
  }
  int Clean(ansilove::Context* context) const { return clean_(context); }

 private:
  explicit Ansilove(void* handle) : handle_(handle) {}

  void* handle_;
  int (*init_)(ansilove::Context*, ansilove::Options*) = nullptr;
  char* (*error_)(ansilove::Context*) = nullptr;
  int (*loadfile_)(ansilove::Context*, const char*) = nullptr;
  int (*binary_)(ansilove::Context*, ansilove::Options*) = nullptr;
  int (*clean_)(ansilove::Context*) = nullptr;
};

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_ANSILOVE_H_
