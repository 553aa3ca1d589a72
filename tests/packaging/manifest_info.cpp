// manifest_info.cpp: prints the application manifest embedded in a Windows file, for the installer
// test to read the execution level it declares.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: manifest_info FILE\n");
    return 2;
  }
  // As data only: the file is never run, and its own imports need not be found.
  HMODULE file = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!file) {
    fprintf(stderr, "manifest_info: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  HRSRC found = FindResourceA(file, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST, id 1
  HGLOBAL loaded = found ? LoadResource(file, found) : nullptr;
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!text) {
    fprintf(stderr, "manifest_info: %s has no application manifest\n", argv[1]);
    FreeLibrary(file);
    return 1;
  }
  fwrite(text, 1, SizeofResource(file, found), stdout);
  FreeLibrary(file);
  return 0;
}
