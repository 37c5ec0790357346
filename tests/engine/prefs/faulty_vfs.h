/*
 * SQLite's file access is routed through a thin wrapper: Register copies the platform's default
 * VFS and swaps in its own open and delete, and Open pairs each real file with a method table that
 * forwards to it. Open, Delete, Read, Write and Truncate look at one shared set of faults when
 * they are called, so a read or write error set or cleared later also affects files already open,
 * while read-only access is settled at open. Register has to run before a connection asks for this
 * VFS by name.
 */
#pragma once
// A SQLite VFS over the platform's own that can act out a full disk, a read-only file or folder
// and read errors, so the store's start-up cases run without root or a small file system.
#include <sqlite3.h>

#include <cstring>

namespace faulty_vfs {

// The defaults mean no fault, so assigning {} clears them all. The start-up cases fill these
// fields by position, so their order matters.
struct Faults {
  int writeError = 0;           // returned by every write (SQLITE_FULL for a full disk)
  int readError = 0;            // returned by reads of the main file
  bool readOnlyFile = false;    // the main file opens read-only
  bool readOnlyFolder = false;  // no file can be created or deleted
};

inline Faults& faults() {
  static Faults f;
  return f;
}

// SQLite allocates this block and hands it back as a sqlite3_file*, so base has to stay the first
// member for the casts to hold. The real handle is a separate allocation, made in Open and freed
// in Close.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
  bool main;
};

inline sqlite3_vfs*& RealVfs() {
  static sqlite3_vfs* v = nullptr;
  return v;
}

inline sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

inline int Close(sqlite3_file* f) {
  int rc = Real(f)->pMethods->xClose(Real(f));
  sqlite3_free(Real(f));
  return rc;
}
inline int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  if (reinterpret_cast<File*>(f)->main && faults().readError) return faults().readError;
  return Real(f)->pMethods->xRead(Real(f), b, n, o);
}
inline int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (faults().writeError) return faults().writeError;
  return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 s) {
  if (faults().writeError) return faults().writeError;
  return Real(f)->pMethods->xTruncate(Real(f), s);
}
inline int Sync(sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); }
inline int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
inline int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
inline int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
inline int CheckLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
inline int Control(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
inline int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
inline int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
inline int ShmMap(sqlite3_file* f, int p, int s, int e, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), p, s, e, out);
}
inline int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
inline void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
inline int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
inline int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return Real(f)->pMethods->xFetch(Real(f), o, n, p);
}
inline int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

// Version 3 announces the shared-memory calls, which WAL needs, and the fetch calls. The entries
// are positional and must follow the order of sqlite3_io_methods.
inline const sqlite3_io_methods* Methods() {
  static const sqlite3_io_methods m = {3,       Close,      Read,      Write,   Truncate,   Sync,   FileSize,
                                       Lock,    Unlock,     CheckLock, Control, SectorSize, Device, ShmMap,
                                       ShmLock, ShmBarrier, ShmUnmap,  Fetch,   Unfetch};
  return &m;
}

inline int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* w = reinterpret_cast<File*>(f);
  // SQLite calls xClose after a failed open if pMethods is set. Keeping it null until the real
  // file is open stops Close from using an unusable real handle.
  w->base.pMethods = nullptr;
  w->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  sqlite3_vfs* real = RealVfs();
  // An existing file still opens here; a missing one, or a temporary one without a name, fails. So
  // a save can be read while its rollback journal cannot be created.
  if (faults().readOnlyFolder && (flags & SQLITE_OPEN_CREATE)) {
    int exists = 0;
    if (!name || real->xAccess(real, name, SQLITE_ACCESS_EXISTS, &exists) != SQLITE_OK || !exists)
      return SQLITE_CANTOPEN;
  }
  if (faults().readOnlyFile && w->main)
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  w->real = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
  // Zeroed so that, if the real open fails early, the pMethods test below sees null and skips the
  // close.
  std::memset(w->real, 0, size_t(real->szOsFile));
  int rc = real->xOpen(real, name, w->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (w->real->pMethods) w->real->pMethods->xClose(w->real);
    sqlite3_free(w->real);
    return rc;
  }
  w->base.pMethods = Methods();
  return rc;
}

inline int Delete(sqlite3_vfs*, const char* name, int sync) {
  if (faults().readOnlyFolder) return SQLITE_IOERR_DELETE;
  return RealVfs()->xDelete(RealVfs(), name, sync);
}

/// Registers the VFS "faulty" once (not as the default).
inline void Register() {
  // Static because SQLite keeps the pointer after registration.
  static sqlite3_vfs vfs;
  if (RealVfs()) return;
  RealVfs() = sqlite3_vfs_find(nullptr);
  vfs = *RealVfs();
  vfs.iVersion = 1;
  // SQLite reserves this many bytes per handle, enough for the wrapper only; Open allocates the
  // real handle's larger or smaller size itself.
  vfs.szOsFile = int(sizeof(File));
  vfs.zName = "faulty";
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  sqlite3_vfs_register(&vfs, 0);
}

}  // namespace faulty_vfs
