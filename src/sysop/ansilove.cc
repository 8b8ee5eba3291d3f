/*
 * Opens a shared library at run time and fills a table of function pointers from it, so nothing
 * here links against the library. Each name is looked up before the object is returned: a caller
 * gets a complete table or a thrown Failure.
 */
#include "sysop/ansilove.h"

#include <dlfcn.h>

#include <string>
#include <utility>

#include "host/failure.h"

namespace vella::sysop {
namespace {

template <typename Function>
void LookUp(void* handle, const char* soname, const char* name, Function*& function) {
  void* address = dlsym(handle, name);
  if (address == nullptr)
    Fail(std::string(soname) + " has no " + name + ", so --png cannot draw pictures");
  function = reinterpret_cast<Function*>(address);
}

}  // namespace

Ansilove Ansilove::Load(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    Fail(std::string("--png needs libansilove (install the package ") + kPackage +
         "): " + (reason != nullptr ? reason : soname));
  }
  // The object owns the handle from here on, so a lookup that fails below closes the library as
  // the exception passes.
  Ansilove library(handle);
  LookUp(handle, soname, "ansilove_init", library.init_);
  LookUp(handle, soname, "ansilove_error", library.error_);
  LookUp(handle, soname, "ansilove_loadfile", library.loadfile_);
  LookUp(handle, soname, "ansilove_binary", library.binary_);
  LookUp(handle, soname, "ansilove_clean", library.clean_);
  return library;
}

Ansilove::Ansilove(Ansilove&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      init_(other.init_),
      error_(other.error_),
      loadfile_(other.loadfile_),
      binary_(other.binary_),
      clean_(other.clean_) {}

Ansilove::~Ansilove() {
  // A moved-from object holds null, so the library is closed once.
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace vella::sysop
