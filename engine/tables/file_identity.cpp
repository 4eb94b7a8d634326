#include "tables/file_identity.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

namespace tessarion {

bool FileIdentity::Of(int fd, FileIdentity& identity) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  identity = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  return true;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

Writers WritersOf(int fd) {
#if defined(F_SETLEASE) && defined(F_SETSIG)
  // A lease broken while held is announced to its holder by SIGIO, which
  // ends a process by default; SIGURG is ignored by default.
  if (fcntl(fd, F_SETSIG, SIGURG) != 0) return Writers::kUnknown;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return Writers::kNone;
  }
  return errno == EAGAIN ? Writers::kSome : Writers::kUnknown;
#else
  (void)fd;
  return Writers::kUnknown;
#endif
}

}  // namespace tessarion
