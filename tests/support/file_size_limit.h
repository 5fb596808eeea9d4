#pragma once
// FileSizeLimit: a lower file-size limit (as `ulimit -f`) for the programs a
// test starts while it lives, and for the test itself, which must write no
// big file meanwhile.

#include <sys/resource.h>

namespace mero {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &found_);
    rlimit lower = found_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &found_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit found_{};
};

}  // namespace mero
