// version_info.cpp: prints the version resource of a Windows file, for the installer test to compare.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// One string of the file's first translation, or "" when there is none.
const char* StringValue(const std::vector<char>& data, const char* name) {
  // The language word comes before the code page word, matching the layout of the resource's
  // Translation block, so its first entry can be read in place.
  struct Translation {
    WORD language;
    WORD code_page;
  };
  Translation* translation = nullptr;
  UINT length = 0;
  // The length comes back in bytes here, so a block too short for one language and code page pair
  // is turned away before it is read.
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                      &length) ||
      length < sizeof(Translation))
    return "";
  char path[128];
  // Each word becomes four zero-padded hex digits: language 0x0409 with code page 0x04b0 gives
  // \StringFileInfo\040904b0\ProductName.
  snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->code_page,
           name);
  char* value = nullptr;
  if (!VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&value), &length) || length == 0) return "";
  // This points into data, not at a copy, so the vector must outlive each use of the result.
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: version_info FILE\n");
    return 2;
  }
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
  if (size == 0) {
    fprintf(stderr, "version_info: %s has no version resource (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(argv[1], 0, size, data.data())) {
    fprintf(stderr, "version_info: cannot read the version resource of %s\n", argv[1]);
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
    fprintf(stderr, "version_info: %s has no fixed version\n", argv[1]);
    return 1;
  }
  // The high word of each half comes first: 0x00010002 and 0x00030004 print as Fixed=1.2.3.4.
  printf("Fixed=%u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)}, unsigned{LOWORD(fixed->dwFileVersionMS)},
         unsigned{HIWORD(fixed->dwFileVersionLS)}, unsigned{LOWORD(fixed->dwFileVersionLS)});
  // A string the file lacks still prints its line, as "ProductName=", and leaves the exit code at
  // 0.
  for (const char* name : {"ProductName", "FileVersion", "ProductVersion", "OriginalFilename", "FileDescription"})
    printf("%s=%s\n", name, StringValue(data, name));
  return 0;
}
