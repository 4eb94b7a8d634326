#include "tables/file_identity.h"

#include <fcntl.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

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

namespace {

#if defined(F_SETLEASE) && defined(F_SETSIG)
// A lease broken while held is announced to its holder by SIGIO, which
// ends a process by default; SIGURG is ignored by default.
bool QuietNotice(int fd) { return fcntl(fd, F_SETSIG, SIGURG) == 0; }
#endif

}  // namespace

Writers TakeReadLease(int fd) {
#if defined(F_SETLEASE) && defined(F_SETSIG)
  if (!QuietNotice(fd)) return Writers::kUnknown;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Writers::kNone;
  return errno == EAGAIN ? Writers::kSome : Writers::kUnknown;
#else
  (void)fd;
  return Writers::kUnknown;
#endif
}

bool LeaseHeld(int fd) {
#if defined(F_GETLEASE)
  // A lease that a writer waits for reads as F_UNLCK, as does one that the
  // system took away.
  return fcntl(fd, F_GETLEASE) == F_RDLCK;
#else
  (void)fd;
  return false;
#endif
}

void LetLeaseGo(int fd) {
#if defined(F_SETLEASE)
  fcntl(fd, F_SETLEASE, F_UNLCK);
#else
  (void)fd;
#endif
}

Writers WritersOf(int fd) {
  const Writers writers = TakeReadLease(fd);
  if (writers == Writers::kNone) LetLeaseGo(fd);
  return writers;
}

bool WritersPassThroughThisSystem(int fd) {
#if defined(__linux__)
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  // The magic numbers of <linux/magic.h>, some of which older headers lack.
  constexpr unsigned long kLocal[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0xF2F52010,  // f2fs
      0x2FC12FC1,  // zfs
      0xCA451A4E,  // bcachefs
      0x3153464A,  // jfs
      0x52654973,  // reiserfs
      0x3434,      // nilfs2
  };
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
  for (const unsigned long local : kLocal)
    if (type == local) return true;
  return false;
#else
  (void)fd;
  return false;
#endif
}

}  // namespace tessarion
