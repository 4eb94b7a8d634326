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

// A read lease held on an open, read-only file: while it is held, another
// process that opens the file for writing or cuts it short waits in that
// call until the holder lets the lease go, or until the system's
// lease-break time has passed (/proc/sys/fs/lease-break-time, 45 s by
// default), when the system takes the lease away. So bytes read while
// LeaseHeld is true are the file's bytes as they were when it was taken.
// The holder learns of a waiting writer by asking (LeaseHeld turns false);
// the system's notice is a signal that is ignored by default (SIGURG).
//
// Takes the lease: kNone when it is held now, kSome when somebody holds
// the file open for writing, kUnknown when the system will not grant one
// (another user's file without CAP_LEASE, leases turned off, or a file
// system without them).
Writers TakeReadLease(int fd);
// Whether the lease is still held and no writer waits for it.
bool LeaseHeld(int fd);
// Lets the lease go; a writer that waits goes on.
void LetLeaseGo(int fd);

// Whether the file system of the open file is one where every write passes
// through this system's own file layer, so that a lease tells of every
// writer: local disk file systems and tmpfs. On network file systems, FUSE
// and overlays, a file can change without an open on this system (another
// machine, a user-space server, the layer below), so a lease promises
// nothing there.
bool WritersPassThroughThisSystem(int fd);

}  // namespace tessarion
