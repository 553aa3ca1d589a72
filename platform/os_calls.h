// os_calls.h: inside the platform layer only: the system's own half of every call of the layer
// that can fail or takes a name. The portable half (file_calls.cpp, thread_calls.cpp) asks the
// fault injector, takes names against the thread's directory and reports failures as platform.h
// states; these methods, one file of them per system (posix/, win32/), only make the system calls,
// on names already taken. Each answers as the call of platform.h it serves does.
#ifndef ZOLVANE_PLATFORM_OS_CALLS_H
#define ZOLVANE_PLATFORM_OS_CALLS_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/platform.h"

// What a directory's name ends with where it is a root, a separator kept: "/", or "X:\".
#ifdef _WIN32
constexpr size_t kOsRootNameLength = 3;
#else
constexpr size_t kOsRootNameLength = 1;
#endif

// Whether the file system has symbolic links to follow; Windows takes every name as it stands.
#ifdef _WIN32
constexpr bool kOsFollowsLinks = false;
#else
constexpr bool kOsFollowsLinks = true;
#endif

// True when name is a full path, as a thread directory and a listing of another folder must be.
bool OsIsFullPath(const char* name);

// --- files -------------------------------------------------------------------------------------
FILE* OsOpenFile(const char* path, const char* mode);
int OsRemoveFile(const char* path);
int OsRenameFile(const char* from, const char* to);
bool OsFileExists(const char* path);
bool OsSameFile(const char* a, const char* b);
// Adds to *written (0 on entry) the bytes written at offset.
int OsWriteAt(FILE* file, const void* data, size_t length, long long offset, size_t* written);

// --- directories -------------------------------------------------------------------------------
// Creates the directory; 0 or the Win32 code, kept as the thread's last error.
int OsCreateDirectory(const char* path);
// Keeps code as the thread's last error (PlatLastError) and returns it.
int OsKeepLastError(int code);
// The process's current directory: changed, and named.
int OsChangeDirectory(const char* path);
int OsChangeDrive(int drive);
int OsCurrentDirectory(char* out, size_t out_size);
// The full path of name, which is not taken first: POSIX resolves it by the text alone.
size_t OsFullPath(const char* name, char* out, size_t out_size);
// The identity of directory.
int OsDirectoryId(const char* directory, PlatFileId* id);

// --- listings ----------------------------------------------------------------------------------
// The listing of directory (a full path), or of the thread's directory when it is nullptr, and its
// first entry; nullptr with *error set (0: nothing to list) otherwise.
PlatListing* OsListFirst(const char* directory, PlatDirEntry* entry, int* error);
bool OsListNext(PlatListing* listing, PlatDirEntry* entry);
// Ends the listing at a failed read: its close reports error.
void OsListFailed(PlatListing* listing, int error);
int OsListClose(PlatListing* listing);

// --- safe placement of files -------------------------------------------------------------------
PlatNameKind OsKindOf(const char* path);
FILE* OsCreateNewFile(const char* path);
// Only where kOsFollowsLinks.
int OsFollowLinks(const char* path, std::string* out);
int OsGiveUsualRights(FILE* file);
int OsReplaceFile(const char* from, const char* to);
int OsLinkFile(const char* existing, const char* new_name);
int OsCopyNewFile(const char* from, const char* to);
bool OsStateOfStream(FILE* file, PlatFileState* state);
FILE* OsOpenPage(const char* path, PlatFileState* state);
bool OsStateOfName(const char* path, PlatFileState* state);
int OsKeepRights(FILE* page, FILE* output, bool keep_owner);
int OsKeepRightsOf(const PlatFileState& page, FILE* output, bool keep_owner);
bool OsIsWithin(const char* path, const char* directory);
int OsWriteError(int error, const char* path);

// --- events and threads ------------------------------------------------------------------------
PlatEvent* OsCreateEvent();
// event is never null.
PlatWaitResult OsWaitEvent(PlatEvent* event, long timeout_ms);
PlatThread* OsStartThread(int (*routine)());
PlatThread* OsStartThreadWith(int (*routine)(void* context), void* context);
// thread is never null.
PlatWaitResult OsWaitThread(PlatThread* thread, long timeout_ms);
bool OsThreadExitCode(PlatThread* thread, int* code);
// Makes directory, a full path, the thread's own.
int OsUseThreadDirectory(const char* directory);

#endif
