// What a table file is, as far as the system tells without reading it, and
// whether another process may be writing it: how a run knows that the bytes
// it checked are still the file's.
#pragma once

#include <sys/stat.h>

#include <ctime>

namespace tessarion {

// The file an open descriptor names and its last change: its device and
// inode, size, and modification and change times. Every write to a file
// moves its modification time, and the change time moves with it; setting
// the modification time back moves the change time. So an identity that
// stays the same means bytes that stayed the same, except through a
// writable mapping that another process had already written through (see
// WritersOf).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  // The identity of the open file; false when the system cannot tell.
  static bool Of(int fd, FileIdentity& identity);
  friend bool operator==(const FileIdentity& a, const FileIdentity& b);
};

// Whether any process holds the open file open for writing (a writable
// mapping included, even after its descriptor was closed).
enum class Writers {
  kNone,     // nobody: every later write will move the modification time
  kSome,     // somebody, who could write without moving any time
  kUnknown,  // the system does not tell (the file belongs to another user
             // and this process may not take leases, or the file system
             // has no leases)
};
// Tells by taking a read lease on the file and giving it back at once: the
// system grants one only while nobody has the file open for writing. The
// descriptor must be open read-only. Touches no signal disposition: should
// a writer open the file in the instant the lease is held, its notice is a
// signal whose default is to be ignored.
Writers WritersOf(int fd);

}  // namespace tessarion
