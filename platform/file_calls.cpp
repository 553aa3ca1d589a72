// file_calls.cpp: the portable half of the calls on files, directories and listings: each asks
// the fault injector, takes its names against the thread's directory, reports a failure as
// platform.h states it for the call, and leaves the rest to the system's method (os_calls.h).
// A new call of the layer is one line here over one method of each system.
#include <errno.h>
#include <string.h>

#include <string>

#include "platform/call_prologue.h"
#include "platform/os_calls.h"
#include "platform/platform.h"
#include "platform/thread_directory.h"

namespace {
PlatNameKind UnknownKind(int) { return kPlatNameUnknown; }
size_t NoLength(int) { return 0; }

// The listing of directory, or of the thread's directory when it is nullptr.
PlatListing* ListFirstOf(const char* directory, PlatDirEntry* entry, int* error) {
  int failure = 0;
  PlatListing* listing = Faulted([&failure](int fault) -> PlatListing* { failure = fault; return nullptr; },
                                 [&] { return OsListFirst(directory, entry, &failure); });
  if (error) *error = listing ? 0 : failure;
  return listing;
}
}  // namespace

// --- files -------------------------------------------------------------------------------------
FILE* PlatOpenFile(const char* name, const char* mode) {
  return OnName(name, NullStream, [mode](const char* path) { return OsOpenFile(path, mode); });
}

int PlatWriteAt(FILE* file, const void* data, size_t length, long long offset, size_t* written) {
  *written = 0;
  return Faulted(ReturnError, [=] { return OsWriteAt(file, data, length, offset, written); });
}

int PlatRemoveFile(const char* name) { return OnName(name, ReturnError, OsRemoveFile); }

int PlatRenameFile(const char* from, const char* to) { return OnNames(from, to, ReturnError, OsRenameFile); }

bool PlatFileExists(const char* name) { return OnName(name, AnswerFalse, OsFileExists); }

bool PlatSameFile(const char* a, const char* b) { return OnNames(a, b, AnswerFalse, OsSameFile); }

// --- directories -------------------------------------------------------------------------------
int PlatCreateDirectory(const char* path) {
  // Directory creation numbers its failures as Win32 does, the thread's last error too.
  return Faulted(OsKeepLastError, [path] {
    return Named(path, [](int) { return OsKeepLastError(kPlatErrorFilenameExcedRange); }, OsCreateDirectory);
  });
}

int PlatChangeDirectory(const char* path) {
  return Faulted(ReturnError, [path] {
    if (!ThreadDirectory()) return OsChangeDirectory(path);
    // The thread's own directory changes, never the process's.
    return Named(path, ReturnError, EnterThreadDirectory);
  });
}

int PlatChangeDrive(int drive) {
  return Faulted(ReturnError, [drive] { return OsChangeDrive(drive); });
}

int PlatCurrentDirectory(char* out, size_t out_size) {
  return Faulted(ReturnError, [out, out_size] {
    const char* own = ThreadDirectory();
    if (!own) return OsCurrentDirectory(out, out_size);
    // Named as the system names a current directory: without the separator at its end, unless it
    // is a root.
    size_t length = strlen(own);
    if (length > kOsRootNameLength) --length;
    if (length + 1 > out_size) return ERANGE;
    memcpy(out, own, length);
    out[length] = '\0';
    return 0;
  });
}

size_t PlatFullPath(const char* name, char* out, size_t out_size) {
  return Faulted(NoLength, [=] { return OsFullPath(name, out, out_size); });
}

int PlatCurrentDirectoryId(PlatFileId* id) {
  return Faulted(ReturnError, [id] { return OsDirectoryId(ThreadDirectoryOrDot(), id); });
}

// --- listings ----------------------------------------------------------------------------------
PlatListing* PlatListFirst(PlatDirEntry* entry, int* error) { return ListFirstOf(nullptr, entry, error); }

PlatListing* PlatListFirstIn(const char* directory, PlatDirEntry* entry, int* error) {
  if (!OsIsFullPath(directory)) {
    if (error) *error = EINVAL;
    return nullptr;
  }
  return ListFirstOf(directory, entry, error);
}

bool PlatListNext(PlatListing* listing, PlatDirEntry* entry) {
  // A failed read ends the listing; its close reports the error.
  return Faulted([listing](int fault) { OsListFailed(listing, fault); return false; },
                 [=] { return OsListNext(listing, entry); });
}

int PlatListClose(PlatListing* listing) {
  if (!listing) return 0;
  // Closed all the same: an injected failure is reported where the close itself went well.
  const int fault = PlatFaultNext();
  const int error = OsListClose(listing);
  return error != 0 ? error : fault;
}

// --- safe placement of files -------------------------------------------------------------------
PlatNameKind PlatKindOf(const char* name) { return OnName(name, UnknownKind, OsKindOf); }

FILE* PlatCreateNewFile(const char* name) { return OnName(name, NullStream, OsCreateNewFile); }

int PlatFollowLinks(const char* name, std::string* out) {
  return Faulted(ReturnError, [=] {
    if constexpr (!kOsFollowsLinks) {
      *out = name;
      return 0;
    } else {
      return Named(name, ReturnError, [out](const char* path) { return OsFollowLinks(path, out); });
    }
  });
}

int PlatGiveUsualRights(FILE* file) {
  return Faulted(ReturnError, [file] { return OsGiveUsualRights(file); });
}

int PlatReplaceFile(const char* from, const char* to) { return OnNames(from, to, ReturnError, OsReplaceFile); }

int PlatLinkFile(const char* existing, const char* new_name) {
  return OnNames(existing, new_name, ReturnError, OsLinkFile);
}

int PlatCopyNewFile(const char* from, const char* to) { return OnNames(from, to, ReturnError, OsCopyNewFile); }

bool PlatStateOfStream(FILE* file, PlatFileState* state) {
  return Faulted(FalseWithErrno, [=] { return OsStateOfStream(file, state); });
}

FILE* PlatOpenPage(const char* name, PlatFileState* state) {
  return OnName(name, NullStream, [state](const char* path) { return OsOpenPage(path, state); });
}

bool PlatStateOfName(const char* name, PlatFileState* state) {
  return OnName(name, FalseWithErrno, [state](const char* path) { return OsStateOfName(path, state); });
}

bool PlatSameState(const PlatFileState& a, const PlatFileState& b) {
  return a.volume == b.volume && a.index == b.index && a.size == b.size && a.modified == b.modified;
}

int PlatKeepRights(FILE* page, FILE* output, bool keep_owner) {
  return Faulted(ReturnError, [=] { return OsKeepRights(page, output, keep_owner); });
}

int PlatKeepRightsOf(const PlatFileState& page, FILE* output, bool keep_owner) {
  return Faulted(ReturnError, [&] { return OsKeepRightsOf(page, output, keep_owner); });
}

bool PlatIsWithin(const char* path, const char* directory) {
  return OnNames(path, directory, AnswerFalse, OsIsWithin);
}

int PlatWriteError(int error, const char* path) {
  // Asked after a failure, never failed itself: a name that cannot be taken leaves error as it is.
  return Named(path, [error](int) { return error; }, [error](const char* taken) { return OsWriteError(error, taken); });
}
