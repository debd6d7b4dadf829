/*
 * Registers, once, a copy of the default VFS whose xOpen wraps temporary files so that their
 * growth is charged through statementTempTake and given back through statementTempRelease. Each
 * wrapped file is a TempFile header followed, in the same block SQLite allocates, by the base
 * VFS's own file object, which is why szOsFile grows by the header's size. A write past the file's
 * counted extent must be granted first, while truncation and close return bytes; every other
 * method forwards unchanged. Files opened without any temporary flag go straight to the base VFS
 * and are never counted.
 */
#include "server/backend/sqlite/tempfiles.h"

#include "server/backend/sqlite/memory.h"

#include <sqlite3.h>

namespace davu::server {

namespace {
// A file is treated as temporary when any one of these open flags is set.
constexpr int kTempFlags =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB;

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;

// A temporary file: our header, then the base VFS's own file object.
struct TempFile {
    sqlite3_file base;
    sqlite3_int64 extent;  // bytes counted for this file
    // The base file object begins right after the header; boundedTempVfs reserves that room by
    // adding sizeof(TempFile) to szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

TempFile* temp(sqlite3_file* f) { return reinterpret_cast<TempFile*>(f); }

int tempClose(sqlite3_file* f)
{
    // Every byte this file was charged is returned before the real close, whatever the close then
    // reports.
    statementTempRelease(temp(f)->extent);
    temp(f)->extent = 0;
    sqlite3_file* r = temp(f)->real();
    // The real object has methods only when the base open succeeded.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}

int tempWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    TempFile* t = temp(f);
    const sqlite3_int64 end = offset + amount;
    // Only bytes beyond the highest end written so far are charged: with extent 4096, a 1024-byte
    // write at offset 4096 takes 1024, while rewriting offset 0 takes nothing.
    if (end > t->extent) {
        // A refused charge leaves the extent as it was and writes nothing, and SQLite ends the
        // statement with SQLITE_FULL.
        if (!statementTempTake(end - t->extent))
            return SQLITE_FULL;
        t->extent = end;
    }
    return t->real()->pMethods->xWrite(t->real(), data, amount, offset);
}

int tempTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    TempFile* t = temp(f);
    // Shrinking below the extent returns the difference, so truncating from 8192 to 1000 releases
    // 7192; a truncate that grows the file charges nothing.
    if (size < t->extent) {
        statementTempRelease(t->extent - size);
        t->extent = size;
    }
    return t->real()->pMethods->xTruncate(t->real(), size);
}

int tempRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    return temp(f)->real()->pMethods->xRead(temp(f)->real(), out, amount, offset);
}
int tempSync(sqlite3_file* f, int flags) { return temp(f)->real()->pMethods->xSync(temp(f)->real(), flags); }
int tempFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return temp(f)->real()->pMethods->xFileSize(temp(f)->real(), size);
}
int tempLock(sqlite3_file* f, int level) { return temp(f)->real()->pMethods->xLock(temp(f)->real(), level); }
int tempUnlock(sqlite3_file* f, int level) { return temp(f)->real()->pMethods->xUnlock(temp(f)->real(), level); }
int tempCheckReserved(sqlite3_file* f, int* out)
{
    return temp(f)->real()->pMethods->xCheckReservedLock(temp(f)->real(), out);
}
int tempFileControl(sqlite3_file* f, int op, void* arg)
{
    return temp(f)->real()->pMethods->xFileControl(temp(f)->real(), op, arg);
}
int tempSectorSize(sqlite3_file* f) { return temp(f)->real()->pMethods->xSectorSize(temp(f)->real()); }
int tempDevice(sqlite3_file* f) { return temp(f)->real()->pMethods->xDeviceCharacteristics(temp(f)->real()); }

// Version 1 of the methods: temporary files need neither shared memory nor
// memory mapping, and SQLite then uses neither on them.
const sqlite3_io_methods kTempMethods = {
    1,        tempClose,  tempRead,          tempWrite,       tempTruncate,   tempSync,   tempFileSize,
    tempLock, tempUnlock, tempCheckReserved, tempFileControl, tempSectorSize, tempDevice, nullptr,
    nullptr,  nullptr,    nullptr,           nullptr,         nullptr,
};

int boundedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if (!(flags & kTempFlags))
        return g_base->xOpen(g_base, name, file, flags, outFlags);
    TempFile* t = temp(file);
    // Methods stay null until the base open succeeds, so SQLite does not call tempClose on a file
    // that failed to open.
    t->base.pMethods = nullptr;
    t->extent = 0;
    const int rc = g_base->xOpen(g_base, name, t->real(), flags, outFlags);
    if (rc == SQLITE_OK)
        t->base.pMethods = &kTempMethods;
    return rc;
}
}  // namespace

const char* boundedTempVfs()
{
    // The lambda runs only on the first call, and its result, null included, is kept for every
    // later call.
    static const char* name = []() -> const char* {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base)
            return nullptr;
        // Copying the whole default VFS keeps its other methods and their data; only the file
        // size, name, chain link and xOpen are replaced.
        g_vfs = *g_base;
        g_vfs.iVersion = g_base->iVersion;
        g_vfs.szOsFile = int(sizeof(TempFile)) + g_base->szOsFile;
        g_vfs.zName = "davu-bounded-temp";
        g_vfs.pNext = nullptr;
        g_vfs.xOpen = boundedOpen;
        // Registering with makeDflt set to 0 leaves the default VFS as it was for every other
        // connection.
        return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK ? g_vfs.zName : nullptr;
    }();
    return name;
}

}  // namespace davu::server
