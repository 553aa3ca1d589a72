// stop_test.cpp: a run stopped from outside, as a process: Ctrl+C without a terminal, SIGTERM and
// SIGHUP during the processing pass, and the end of the process asked for while a question waits
// on a terminal. The log is a named pipe that the test reads only once the stop is under way, so
// the worker is held in the processing pass, at the latest when the pipe is full; every wait is
// on what the program shows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// More pages than the log pipe can take lines for before the worker is held.
constexpr int kPages = 3000;
const char kPage[] = "<a href=\"/p1.htm\">one</a>\n";
const char kConverted[] = "<a href=\"p1.htm\">one</a>\n";

// Reads fd until text has appeared (or the other end has closed).
bool ReadUntil(int fd, const std::string& text, std::string* seen) {
  char bytes[256];
  while (seen->find(text) == std::string::npos) {
    ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    seen->append(bytes, static_cast<size_t>(got));
  }
  return true;
}

// Reads every fd to its end, all at once, so that no writer is held by a full pipe.
void ReadAllToEnd(std::vector<int> fds, std::vector<std::string*> into) {
  std::vector<bool> open(fds.size(), true);
  for (size_t left = fds.size(); left > 0;) {
    std::vector<pollfd> watched;
    for (size_t i = 0; i < fds.size(); ++i) watched.push_back({open[i] ? fds[i] : -1, POLLIN, 0});
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!open[i] || !(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char bytes[4096];
      ssize_t got = read(fds[i], bytes, sizeof bytes);
      if (got > 0) {
        into[i]->append(bytes, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        open[i] = false;
        --left;
      }
    }
  }
}

// The child: standard input from in_fd, standard error to err_fd, in the scratch directory.
pid_t StartCli(const TempDir& temp, int in_fd, int err_fd, const std::vector<std::string>& extra) {
  pid_t child = fork();
  if (child != 0) return child;
  int in = in_fd >= 0 ? in_fd : open("/dev/null", O_RDONLY);
  int null_out = open("/dev/null", O_WRONLY);
  dup2(in, 0);
  dup2(null_out, 1);
  dup2(err_fd, 2);
  if (chdir(temp.path.c_str()) != 0) _exit(126);
  alarm(120);  // never a hung test
  std::vector<std::string> args = {ZOLVANE_CLI_PATH, "--base-url", "www.example.com", "--web-root", "site"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(ZOLVANE_CLI_PATH, argv.data());
  _exit(127);
}

int ExitStatus(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The ending a stopped run's log has after its start line and file lines.
bool EndsWithStoppedSummary(const std::string& log) {
  size_t at = log.rfind("Stopped processing: [");
  return at != std::string::npos && log.find(" - Stopped by user\n", at) != std::string::npos &&
         log.find("Total URLs converted:", at) != std::string::npos;
}

TEST(EndToEndStop, SignalsDuringTheRunStopItLikeAConfirmedStop) {
  const struct {
    int signal_number;
    const char* answer;  // how the Stop question was answered
  } cases[] = {
      {SIGINT, "[Y]es or [n]o? yes (nobody can answer)"},
      {SIGTERM, "[Y]es or [n]o? yes (the program was asked to end)"},
      {SIGHUP, "[Y]es or [n]o? yes (the program was asked to end)"},
  };
  for (const auto& c : cases) {
    TempDir temp;
    for (int i = 1; i <= kPages; ++i) temp.Write("site/p" + std::to_string(i) + ".htm", kPage);
    ASSERT_EQ(mkfifo(temp.Join("run.log").c_str(), 0644), 0);
    int log = open(temp.Join("run.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(log, 0);
    fcntl(log, F_SETFL, fcntl(log, F_GETFL) & ~O_NONBLOCK);
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    pid_t child = StartCli(temp, -1, err_pipe[1], {"--log", "run.log", "--verbose"});
    close(err_pipe[1]);

    std::string err, log_text;
    // The first page has gone through: --verbose names it.
    ASSERT_TRUE(ReadUntil(err_pipe[0], ": converted 1 URL\n", &err)) << err;
    kill(child, c.signal_number);
    // Both to the end at once: the worker may be waiting on the log's pipe to reach the pause.
    ReadAllToEnd({err_pipe[0], log}, {&err, &log_text});
    close(err_pipe[0]);
    close(log);
    int status = ExitStatus(child);

    std::string what = strsignal(c.signal_number);
    EXPECT_EQ(status, 2) << what << "\n" << err;
    EXPECT_NE(err.find("zolvane-cli: the processing is paused. Would you like to stop the processing?\n"), std::string::npos) << what << "\n" << err;
    EXPECT_NE(err.find(c.answer), std::string::npos) << what << "\n" << err;
    EXPECT_NE(err.find("zolvane-cli: stopped before the end; the pages not reached are as they were\n"), std::string::npos) << what << "\n" << err;
    EXPECT_TRUE(EndsWithStoppedSummary(log_text)) << what << "\n" << log_text.substr(log_text.size() > 600 ? log_text.size() - 600 : 0);
    // Every page is whole: converted or as it was, under its own name; no working file is left.
    int converted = 0;
    for (int i = 1; i <= kPages; ++i) {
      std::string page = temp.Read("site/p" + std::to_string(i) + ".htm");
      EXPECT_TRUE(page == kPage || page == kConverted) << what << ": p" << i << " holds " << page;
      converted += page == kConverted;
    }
    EXPECT_GT(converted, 0) << what;
    EXPECT_LT(converted, kPages) << what << ": the run was not stopped";
    EXPECT_FALSE(temp.Exists("site/~tempfil.$$$")) << what;
  }
}

// A pseudo-terminal for standard input, as a user's; the child's standard error stays a pipe.
struct Terminal {
  int master = -1;
  std::string slave_name;
  Terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_name = ptsname(master);
  }
  ~Terminal() {
    if (master >= 0) close(master);
  }
};

// Standard input is a terminal and standard error is not: the question is asked on the terminal
// and waits for it; an answer typed there, or a request to end the process, settles it.
TEST(EndToEndStop, QuestionsAskedOnTheTerminalAndEndedByASignal) {
  const struct {
    const char* what;
    int signal_number;  // 0: the answer is typed
    int exit_code;
  } cases[] = {
      {"typed", 0, 4},
      {"SIGTERM", SIGTERM, 2},
      {"SIGHUP", SIGHUP, 2},
  };
  for (const auto& c : cases) {
    TempDir temp;
    temp.Write("site/index.htm", kPage);
    temp.Write("site/docs/a.htm", kPage);
    temp.Write("out/docs", "a file where the tree needs a directory");
    Terminal terminal;
    ASSERT_FALSE(terminal.slave_name.empty());
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    pid_t child = fork();
    if (child == 0) {
      setsid();  // the terminal opened next becomes the child's own
      int slave = open(terminal.slave_name.c_str(), O_RDWR);
      if (slave < 0) _exit(125);
      struct termios modes;
      tcgetattr(slave, &modes);
      modes.c_lflag &= ~ECHO;  // the test sees what the program writes, not what it types
      tcsetattr(slave, TCSANOW, &modes);
      close(terminal.master);
      int null_out = open("/dev/null", O_WRONLY);
      dup2(slave, 0);
      dup2(null_out, 1);
      dup2(err_pipe[1], 2);
      if (chdir(temp.path.c_str()) != 0) _exit(126);
      alarm(120);  // never a hung test
      execl(ZOLVANE_CLI_PATH, ZOLVANE_CLI_PATH, "--base-url", "www.example.com", "--web-root", "site",
            "--redirect", "out", "--log", "run.log", nullptr);
      _exit(127);
    }
    close(err_pipe[1]);
    std::string on_terminal, err;
    ASSERT_TRUE(ReadUntil(terminal.master, "[Y]es or [n]o? ", &on_terminal)) << c.what << "\n" << on_terminal;
    EXPECT_NE(on_terminal.find("zolvane-cli: skip this file and continue processing?"), std::string::npos) << on_terminal;
    if (c.signal_number) {
      kill(child, c.signal_number);
    } else {
      ASSERT_EQ(write(terminal.master, "y\n", 2), 2);
    }
    // The rest of both, to the end (the terminal reports an error once the child has closed it).
    std::string rest;
    ReadAllToEnd({err_pipe[0], terminal.master}, {&err, &rest});
    on_terminal += rest;
    close(err_pipe[0]);
    int status = ExitStatus(child);
    EXPECT_EQ(status, c.exit_code) << c.what << "\n" << err;
    // Standard error keeps the record of the question and its answer.
    EXPECT_NE(err.find("zolvane-cli: skip this file and continue processing?\n"), std::string::npos) << c.what << "\n" << err;
    if (c.signal_number) {
      EXPECT_NE(err.find("[Y]es or [n]o? no (the program was asked to end)"), std::string::npos) << err;
      EXPECT_TRUE(EndsWithStoppedSummary(temp.Read("run.log"))) << temp.Read("run.log");
    } else {
      EXPECT_NE(err.find("[Y]es or [n]o? yes\n"), std::string::npos) << err;
    }
    EXPECT_EQ(temp.Read("site/index.htm"), kPage);  // the site itself is never written in redirection
  }
}

}  // namespace
