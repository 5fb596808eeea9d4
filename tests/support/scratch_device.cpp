/*
 * Creates a character device node with mknod and hands out its path only after one trial open for
 * writing; each failure puts its errno text into `why` and returns an empty path.
 */
#include "support/scratch_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mero {

std::string scratch_null_device(const TempDir& directory, std::string& why) {
  const std::string node = directory.file("null");
  constexpr unsigned kMemoryDevices = 1;
  constexpr unsigned kNull = 3;
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(kMemoryDevices, kNull)) != 0) {
    why = std::string("no device node can be made in a scratch folder (") + std::strerror(errno) +
          "; it takes root), and the machine's own is never written by a test";
    return "";
  }
  // mknod can succeed on a mount that refuses to open devices, so only this open tells.
  const int opened = open(node.c_str(), O_WRONLY | O_CLOEXEC);
  if (opened < 0) {
    why = std::string("the scratch folder's file system opens no device (") +
          std::strerror(errno) + ")";
    return "";
  }
  close(opened);
  return node;
}

}  // namespace mero
