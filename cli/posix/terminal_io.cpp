// terminal_io.cpp: the terminal on POSIX: isatty, TIOCGWINSZ, SIGINT, SIGTERM and SIGHUP through a
// self-pipe, poll, /dev/tty for questions.
#include "cli/terminal_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> interrupt_count{0};
std::atomic<bool> end_requested{false};
int wake_pipe[2] = {-1, -1};

// Signal context: write(2) only.
void Wake() {
  if (wake_pipe[1] < 0) return;
  char byte = 1;
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

// Runs in signal context: only the atomic counter and write(2).
void OnInterrupt(int) {
  int saved = errno;
  interrupt_count.fetch_add(1);
  Wake();
  errno = saved;
}

// SIGTERM and SIGHUP: the page being converted must not be left without its name, so the loop
// stops the run at its next safe point instead of the process ending here.
void OnEndRequest(int) {
  int saved = errno;
  end_requested.store(true);
  Wake();
  errno = saved;
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read in progress returns, and the loop looks at the count
  sigaction(signal_number, &action, nullptr);
}

void DrainWakePipe() {
  if (wake_pipe[0] < 0) return;
  char bytes[64];
  while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}
}  // namespace

bool TermStdinIsTerminal() { return isatty(0) == 1; }
bool TermStderrIsTerminal() { return isatty(2) == 1; }

bool TermStdoutIsRegularFile() {
  struct stat info;
  return fstat(1, &info) == 0 && S_ISREG(info.st_mode);
}

void TermIgnoreClosedPipes() { signal(SIGPIPE, SIG_IGN); }

void TermStdoutAsBytes() {}

int TermWidth() {
  struct winsize size;
  if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void TermInstallInterruptHandler() {
  if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
    for (int end : wake_pipe) {
      fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
      fcntl(end, F_SETFD, FD_CLOEXEC);
    }
  }
  Install(SIGINT, OnInterrupt);
  Install(SIGTERM, OnEndRequest);
  Install(SIGHUP, OnEndRequest);
  // A reader of standard output or error that has gone away must not end the process in the
  // middle of a page either; the write fails instead.
  TermIgnoreClosedPipes();
}

int TermInterruptCount() { return interrupt_count.load(); }
bool TermEndRequested() { return end_requested.load(); }
void TermEndHandled() {}

FILE* TermQuestionStream() {
  if (isatty(2) == 1) return stderr;
  if (isatty(0) != 1) return nullptr;
  static FILE* terminal = nullptr;
  if (!terminal) {
    int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) terminal = fdopen(fd, "w");
    if (!terminal && fd >= 0) close(fd);
  }
  return terminal;
}

TermReadResult TermReadLine(std::string* line, int interrupts_seen) {
  line->clear();
  for (;;) {
    // Drain first, then look at the count: a Ctrl+C after the look leaves a byte that wakes poll.
    DrainWakePipe();
    if (interrupt_count.load() > interrupts_seen || end_requested.load()) return kTermInterrupted;
    struct pollfd watched[2] = {{0, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int ready = poll(watched, wake_pipe[0] >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kTermEnd;
    }
    if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char byte;
    ssize_t got = read(0, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line->empty() ? kTermEnd : kTermLine;
    if (byte == '\n') return kTermLine;
    *line += byte;
  }
}
