// For tests of failed writes: a disk that takes no more bytes. Header-only, so that a test of
// any library that writes files can use it without linking anything more.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace sorane::testing {

// While an instance lives, the process may not grow any regular file: the file-size limit is
// 0 and SIGXFSZ is ignored, so every write to a file fails with EFBIG. Unlike a read-only
// folder this holds for root too, which is how CI runs. Creating, renaming and removing files
// still work, and so does reading. Output to a regular file fails as well meanwhile (a test
// log redirected to a file, say), so keep the scope to the writes under test and check the
// results after it ends.
class FullDisk {
 public:
  FullDisk() {
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = old_limit_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace sorane::testing
