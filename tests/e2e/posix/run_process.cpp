// run_process.cpp: runs a program of the build as a child process on POSIX (fork and exec).
#include "tests/e2e/run_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A child that has not ended by then is ended by the system: no test waits for ever.
constexpr unsigned kChildLimitSeconds = 120;
}  // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& cwd, const std::string& scratch) {
  std::string in_path = scratch + "/stdin.txt", out_path = scratch + "/stdout.txt",
              err_path = scratch + "/stderr.txt";
  { std::ofstream(in_path, std::ios::binary) << input; }
  ProcessRun run;
  pid_t child = fork();
  if (child == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    alarm(kChildLimitSeconds);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadAll(out_path);
  run.err = ReadAll(err_path);
  return run;
}

std::string NativeBuildPath(const std::string& path) { return path; }
