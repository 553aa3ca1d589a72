// run_process.cpp: runs a program of the build as a child process on Windows (CreateProcessA).
#include "tests/e2e/run_process.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

HANDLE Inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &security, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One argument as the C runtime splits a command line: quotes, and backslashes before them doubled.
std::string Quote(const std::string& arg) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

constexpr DWORD kChildLimitMs = 120000;
}  // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& cwd, const std::string& scratch) {
  std::string in_path = scratch + "\\stdin.txt", out_path = scratch + "\\stdout.txt",
              err_path = scratch + "\\stderr.txt";
  { std::ofstream(in_path, std::ios::binary) << input; }
  ProcessRun run;
  HANDLE in = Inheritable(in_path, false), out = Inheritable(out_path, true), err = Inheritable(err_path, true);
  std::string command = Quote(program);
  for (const auto& arg : args) command += " " + Quote(arg);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(),
                                &startup, &process);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) return run;
  // A child that has not ended by then is ended: no test waits for ever.
  if (WaitForSingleObject(process.hProcess, kChildLimitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 255);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 255;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.exit_code = static_cast<int>(code);
  run.out = ReadAll(out_path);
  run.err = ReadAll(err_path);
  return run;
}

std::string NativeBuildPath(const std::string& path) {
  // The build passes POSIX paths of the host; Wine shows the host's root as drive Z:.
  if (path.empty() || path[0] != '/') return path;
  std::string native = "Z:";
  for (char c : path) native += c == '/' ? '\\' : c;
  return native;
}
