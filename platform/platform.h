// platform.h: the small OS layer the portable code stands on (files, directories, events, threads, clock).
// One header, two implementations chosen by the build: platform/win32/ and platform/posix/.
#ifndef ZOLVANE_PLATFORM_PLATFORM_H
#define ZOLVANE_PLATFORM_PLATFORM_H

#include <climits>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

// Errors: a function of this layer, and an internal function above it, that does something which
// can fail returns 0 for success and otherwise the error number of the failure, never a bare 1 or
// a flag; failures are named constants, not bare numbers. File operations number their errors as
// errno does (on Windows the system's codes are mapped onto errno values); directory creation
// keeps the Win32 codes, which the job shows to users. Where a call hands back an object (a
// stream, a listing, an event, a thread) it returns nullptr on failure and says why in errno or in
// an error argument; a question about the file system (does it exist, is it the same file)
// answers false when it cannot be answered; PlatFullPath counts as GetFullPathNameA does. The
// program's own error numbers for refused pages start at 1000 (engine/placement_errors.h).
// Results that users and callers see (messages, logs, stored values) keep their values; the ones
// that are bare numbers are named below.

// The file system's own directory separator.
#ifdef _WIN32
constexpr char kPlatSeparator = '\\';
#else
constexpr char kPlatSeparator = '/';
#endif

// Win32 error codes that the directory creation reports; POSIX errors are mapped onto them.
constexpr int kPlatErrorPathNotFound = 3;
constexpr int kPlatErrorAccessDenied = 5;
constexpr int kPlatErrorGenFailure = 31;
constexpr int kPlatErrorDiskFull = 112;
constexpr int kPlatErrorAlreadyExists = 183;
constexpr int kPlatErrorFilenameExcedRange = 206;

// The results users and callers see keep their values and are named where they are declared: ConvertFile's
// ConvertResult (engine/convert_result.h), CreateDirectoryPath's kCreatePathDone and
// kCreatePathFailed (engine/directory_path.h), the directory error that travels as ten times its
// Win32 code, kDirectoryErrorFactor (engine/placement_errors.h), and LogStart's kLogCannotOpen
// (job/activity_log.h).

// --- files -------------------------------------------------------------------------------------
// Opens a buffered stream ("rb", "wb", "a", ...); nullptr with errno set on failure.
FILE* PlatOpenFile(const char* name, const char* mode);
// Moves an open stream to offset bytes from the start of its file, past 2 GiB too (a long is 32
// bits on Windows); 0, or the errno value of the failure.
int PlatSeekFile(FILE* file, long long offset);
// Where the next byte written through an open stream goes in its file, its buffered bytes
// counted, for writes at offsets beside the stream (PlatWriteAt); -1 when the stream has no file
// of its own whose position can be told.
long long PlatWritingOffset(FILE* file);
// Writes length bytes at offset of the file under an open stream, from any thread, leaving the
// stream and its buffer alone. The stream's own writes must not run meanwhile, and it is to be
// moved (PlatSeekFile) before it writes again: on Windows the write moves the file's position. 0,
// or the errno value of the failure, *written then the bytes that went there before it.
int PlatWriteAt(FILE* file, const void* data, size_t length, long long offset, size_t* written);
// Removes a file; 0, or the errno value of the failure.
int PlatRemoveFile(const char* name);
// Renames a file onto a name that must not exist; 0, or the errno value of the failure.
int PlatRenameFile(const char* from, const char* to);
// True when a regular file of that name can be opened for reading.
bool PlatFileExists(const char* name);
// True when both names exist and are one and the same file, however they are spelt.
bool PlatSameFile(const char* a, const char* b);

// --- directories -------------------------------------------------------------------------------
// Creates one directory; 0, or a Win32 error code (3, 5, 183, or another). The code is also kept
// as the thread's last error (PlatLastError).
int PlatCreateDirectory(const char* path);
// The calling thread's last system error code, in the Win32 numbering.
int PlatLastError();
// Makes path the current directory (the thread's own where it has one, see below); 0, or the
// errno value of the failure. The name of the process's directory is kept from one change to the
// next: a change made past this layer is told with PlatDirectoryChangedElsewhere.
int PlatChangeDirectory(const char* path);
// The process's current directory was changed by other means than PlatChangeDirectory; its name
// is asked of the system again. Never fails.
void PlatDirectoryChangedElsewhere();
// Makes the drive current (1 = a:); with a thread directory, that drive's current directory
// becomes the thread's. 0, or the errno value of the failure. Always succeeds where there are no
// drives.
int PlatChangeDrive(int drive);
// The current directory into out; 0, or the errno value when it cannot be had (ERANGE when it
// does not fit).
int PlatCurrentDirectory(char* out, size_t out_size);
// The full path of a relative or absolute name, with "." and ".." resolved, as GetFullPathNameA
// does: the length written (without terminator); the size needed (with terminator) when out is too
// small; 0 on failure (errno ENAMETOOLONG when the name passes the system's path limit).
size_t PlatFullPath(const char* name, char* out, size_t out_size);

// Listing of the current directory, every entry in the order the file system yields it,
// "." and ".." included where the file system has them.
// What an entry is, seen without following a symbolic link (a reparse point on Windows).
enum PlatEntryType { kPlatEntryFile = 0, kPlatEntryDirectory = 1, kPlatEntryLink = 2, kPlatEntryOther = 3 };
struct PlatDirEntry {
  bool is_directory;     // a directory itself, never a link to one
  PlatEntryType type;
  PlatEntryType target;  // what the entry leads to: its own type, or for a link what the link
                         // points to (kPlatEntryOther when that cannot be reached)
  char name[260];
};
struct PlatListing;
// Starts the listing and reads its first entry; nullptr when the directory yields nothing or
// cannot be listed. error, when given, gets 0 (nothing to list) or the errno value of the failure.
PlatListing* PlatListFirst(PlatDirEntry* entry, int* error = nullptr);
// The same of the directory that directory names (a full path), whatever the calling thread's
// directory: for looks at other folders in the middle of a walk.
PlatListing* PlatListFirstIn(const char* directory, PlatDirEntry* entry, int* error = nullptr);
// The next entry; false when there is none.
bool PlatListNext(PlatListing* listing, PlatDirEntry* entry);
// Ends the listing; 0, or the errno value of a failure that ended it before its last entry.
int PlatListClose(PlatListing* listing);

// The identity of a directory, however it is reached: device and inode, or volume serial and
// file index.
struct PlatFileId {
  unsigned long long volume;
  unsigned long long index;
};
// The identity of the current directory; 0, or the errno value of the failure.
int PlatCurrentDirectoryId(PlatFileId* id);

// --- a directory of each thread's own --------------------------------------------------------
// Threads that work in different folders at the same time cannot share the process's current
// directory. A thread may instead have a directory of its own: while it is set, every function of
// this layer that takes a name, called on that thread, takes a relative name against it, and the
// current-directory functions (PlatCurrentDirectory, PlatChangeDirectory, PlatChangeDrive,
// PlatFullPath, PlatListFirst, PlatCurrentDirectoryId) answer with it and change only it. Absolute
// names are taken as they are (POSIX: beginning with '/'; Windows: "X:\...", "\\server\..."; a
// name beginning with one separator is the root of the thread directory's drive). A thread that
// never sets one (a new thread has none) works in the process's current directory, as every
// thread did before.

// The longest full path a name under a thread directory may make, terminator not counted: the
// ANSI calls' MAX_PATH (260) less its terminator on Windows, the system's own limit elsewhere. A
// longer one fails with ENAMETOOLONG (206, ERROR_FILENAME_EXCED_RANGE, for directory creation)
// instead of being cut; PlatFullPath, which works on the text alone on POSIX, is held to it on
// Windows only.
#ifdef _WIN32
constexpr size_t kPlatThreadPathMax = 259;
#elif defined(PATH_MAX)
constexpr size_t kPlatThreadPathMax = PATH_MAX - 1;
#else
constexpr size_t kPlatThreadPathMax = 4095;
#endif

// From now on, on the calling thread only, relative names are taken against directory (a full
// path, with or without a separator at its end; it is entered as PlatChangeDirectory would, so
// PlatCurrentDirectory names it as the system would after changing there). nullptr or "" goes back
// to the process's current directory, which always succeeds. 0, or the errno value of the failure: as PlatChangeDirectory
// reports it (ENOENT, ...), EINVAL for a relative path, ENAMETOOLONG when no name below it would
// fit in kPlatThreadPathMax; on a failure the thread keeps the directory it had.
// The process's current directory is never changed.
int PlatUseThreadDirectory(const char* directory);

// --- safe placement of files -------------------------------------------------------------------
// What a name itself is, a symbolic link (a reparse point on Windows) not followed; Unknown when
// it cannot be looked at (a loop of links, a folder that may not be searched).
enum PlatNameKind {
  kPlatNameMissing,
  kPlatNameFile,
  kPlatNameDirectory,
  kPlatNameLink,
  kPlatNameOther,
  kPlatNameUnknown,
};
PlatNameKind PlatKindOf(const char* name);
// Creates name for binary writing only where nothing of that name exists (a dangling link
// included), so that nothing is ever written through an existing name or a link. Until
// PlatKeepRights only its owner may read it. Unbuffered (setvbuf _IONBF), each write is one system
// call of the caller's whole area. nullptr with errno set (EEXIST when taken).
FILE* PlatCreateNewFile(const char* name);
// The name a chain of symbolic links beginning at name leads to, into out: name itself when it is
// no link, and the last link's target (which need not exist) otherwise. 0, or the errno value of
// the failure (ELOOP for a chain too long). Windows takes every name as it stands.
int PlatFollowLinks(const char* name, std::string* out);
// Gives a file the program created with PlatCreateNewFile the rights any new file of the user's
// gets (the POSIX mode 0666 less the process's umask); 0, or the errno value of the failure.
// On Windows the new file has its folder's rights already.
int PlatGiveUsualRights(FILE* file);
// Gives the file from the name to, replacing a file of that name in one step, so that to never
// lacks a file; 0, or the errno value of the failure.
int PlatReplaceFile(const char* from, const char* to);
// Makes new_name (which must not exist) a second name of the file existing; 0, or the errno value
// of the failure (also where the file system has no hard links).
int PlatLinkFile(const char* existing, const char* new_name);
// Copies the regular file from to the name to, created anew where nothing of that name exists (a
// dangling link included), so that nothing is written through a link; to gets from's permissions
// (not its owner) and times. The file system's clone is used where it has one, never a second
// name of the same file: an edit of the copy must not change the original. 0, or the errno value
// of the failure, with nothing left under to.
int PlatCopyNewFile(const char* from, const char* to);
// What tells that another program changed a file: its identity, size and modification time; and
// the rights it has, taken in the same look (PlatSameState does not compare them).
struct PlatFileState {
  unsigned long long volume;
  unsigned long long index;
  unsigned long long size;
  unsigned long long modified;  // in the file system's own unit
  unsigned long rights;         // the POSIX mode; on Windows the file's attributes
  unsigned long owner;          // POSIX user and group; 0 on Windows
  unsigned long group;
};
// The state of an open stream, or of the file a name leads to; false when it cannot be had.
bool PlatStateOfStream(FILE* file, PlatFileState* state);
// Opens a page for reading, with its state from one look at the open file. On POSIX its reads go
// into an area as long as the pass's block in one system call each, and a read that reaches the
// size the page had when opened is at the end without asking again (a page that grew meanwhile
// has another state); on Windows it is the C runtime's stream. nullptr with errno set on failure.
FILE* PlatOpenPage(const char* name, PlatFileState* state);
bool PlatStateOfName(const char* name, PlatFileState* state);
bool PlatSameState(const PlatFileState& a, const PlatFileState& b);
// Gives output the page's permissions (the POSIX mode; on Windows the read-only, hidden, system and
// archive attributes) and, with keep_owner, its owner and group where the process may set them. Called
// after the last write; 0, or the errno value of the failure.
int PlatKeepRights(FILE* page, FILE* output, bool keep_owner);
// The same from the page's state as it was taken when the page was opened (PlatOpenPage).
int PlatKeepRightsOf(const PlatFileState& page, FILE* output, bool keep_owner);
// The errno value a failed write to the file at path comes to: ENOSPC when its volume is full,
// even where the C runtime numbers that otherwise (a write cut short by a full disk comes back from
// it as EINVAL), else error itself.
int PlatWriteError(int error, const char* path);
// True when path, an existing directory, is directory itself or lies anywhere below it, however
// either is spelt (links, letter case, "..").
bool PlatIsWithin(const char* path, const char* directory);
// True when name fits in one component of a path on the current directory's file system.
bool PlatNameFits(const char* name);

// --- events and threads ------------------------------------------------------------------------
// Manual-reset events, not signalled when created, private to the process.
struct PlatEvent;
constexpr long kPlatInfinite = -1;
enum PlatWaitResult { kPlatWaitSignalled = 0, kPlatWaitTimeout = 1, kPlatWaitFailed = 2 };
PlatEvent* PlatCreateEvent();
void PlatSetEvent(PlatEvent* event);
void PlatResetEvent(PlatEvent* event);
PlatWaitResult PlatWaitEvent(PlatEvent* event, long timeout_ms);
void PlatCloseEvent(PlatEvent* event);

struct PlatThread;
// Starts routine at once on a new thread; nullptr when it cannot be started.
PlatThread* PlatStartThread(int (*routine)());
// The same for a routine handed context, which must outlive the thread.
PlatThread* PlatStartThreadWith(int (*routine)(void* context), void* context);
// Waits for the thread's end; a null thread counts as ended.
PlatWaitResult PlatWaitThread(PlatThread* thread, long timeout_ms);
// The routine's result once the thread has ended; false while it runs.
bool PlatThreadExitCode(PlatThread* thread, int* code);
// Releases the handle (the thread itself is not stopped; it must have ended).
void PlatCloseThread(PlatThread* thread);

// --- process -----------------------------------------------------------------------------------
// The program's command line as one text, its own path first (quoted when it holds a blank).
const char* PlatCommandLine();

// --- text --------------------------------------------------------------------------------------
// A name as the file system functions give it, in UTF-8: on Windows converted from the ANSI code
// page (an unconvertible text comes back as it was); elsewhere names are UTF-8 already. The
// result goes to out (replaced).
void PlatNameToUtf8(const char* name, std::string* out);

// --- clock -------------------------------------------------------------------------------------
// Calendar time in seconds; tests may put their own clock in its place.
time_t PlatNow();
void PlatSetClock(time_t (*clock)());

#endif
