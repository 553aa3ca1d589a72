// fs_limit.cpp: the least file-system work a run needs, to measure zolvane-cli against. It does a
// run's calls for every page and nothing else: no rewriting, no log, no questions.
//
//   zolvane-bench-limit [-j THREADS] WEB_ROOT [REDIRECTION_FOLDER]
//
// For each page (a file whose name matches "*.htm*", as the default filter): open, fstat, create
// the working file with O_EXCL, read, write, fchmod, close both, rename the working file to the
// page's name. Into a redirection folder the pages keep their paths below it and each folder is
// made once; without one the pages are replaced in place, each working file also takes the page's
// owner (fchown) and the page keeps a second name, PAGE.bak (link), as its backup.
//
// Each thread takes whole folders: it lists a folder, queues its subfolders for any thread and
// then does all of the folder's pages, so that no two threads change one folder at once.
// THREADS 0 (the default) is one thread per core. Every call that fails ends the program with
// status 1 and the call, the name and the error on stderr: a fast run that did less proves
// nothing. On success it prints "PAGES pages, BYTES bytes".
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pages up to this size are read in one read and written in one write; longer ones stream through.
constexpr size_t kBufferBytes = 1 << 20;

struct Options {
  unsigned threads = 0;
  std::string web_root;
  std::string redirection;  // empty: in place
};

bool InPlace(const Options& options) { return options.redirection.empty(); }

// A folder to do: its path below the web root ("" for the root itself, else ending in '/').
struct FolderQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::string> waiting;
  unsigned busy = 0;  // folders taken and not yet done: they may still queue subfolders

  void Push(std::string folder) {
    std::lock_guard<std::mutex> hold(lock);
    waiting.push_back(std::move(folder));
    changed.notify_one();
  }
  // The next folder, or false once none is waiting and none is being done.
  bool Take(std::string& folder) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return !waiting.empty() || busy == 0; });
    if (waiting.empty()) return false;
    folder = std::move(waiting.front());
    waiting.pop_front();
    ++busy;
    return true;
  }
  void Done() {
    std::lock_guard<std::mutex> hold(lock);
    if (--busy == 0 && waiting.empty()) changed.notify_all();
  }
};

[[noreturn]] void Fail(const char* call, const std::string& name) {
  std::fprintf(stderr, "zolvane-bench-limit: %s %s: %s\n", call, name.c_str(), std::strerror(errno));
  std::fflush(stderr);
  std::_Exit(1);
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
  int fd;
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

struct Worker {
  const Options& options;
  FolderQueue& queue;
  std::string working_name;
  std::unique_ptr<char[]> buffer{new char[kBufferBytes]};
  unsigned long long pages = 0, bytes = 0;

  Worker(const Options& o, FolderQueue& q, unsigned index)
      : options(o), queue(q), working_name("~tempfil." + std::to_string(index) + ".$$$") {}

  void Run() {
    std::string folder;
    while (queue.Take(folder)) {
      DoFolder(folder);
      queue.Done();
    }
  }

  // Lists the folder (one listing, as the walk's), queues its subfolders and does its pages.
  void DoFolder(const std::string& folder) {
    const std::string source_path = options.web_root + "/" + folder;
    Descriptor source(open(source_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (source.fd < 0) Fail("open", source_path);

    // The folder's own place in the redirection is made before its subfolders are queued: their
    // places go inside it.
    int target_fd = source.fd;
    std::unique_ptr<Descriptor> target;
    if (!InPlace(options)) {
      const std::string target_path = options.redirection + "/" + folder;
      if (!folder.empty() && mkdir(target_path.c_str(), 0777) != 0 && errno != EEXIST) Fail("mkdir", target_path);
      target.reset(new Descriptor(open(target_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
      if (target->fd < 0) Fail("open", target_path);
      target_fd = target->fd;
    }
    const std::vector<std::string> page_names = ListFolder(source.fd, folder, source_path);
    for (const std::string& name : page_names) DoPage(source.fd, target_fd, folder + name, name.c_str());
  }

  // The folder's page names; its subfolders go to the queue, for whichever thread takes them.
  std::vector<std::string> ListFolder(int fd, const std::string& folder, const std::string& path) {
    DIR* listing = fdopendir(dup(fd));
    if (!listing) Fail("fdopendir", path);
    std::vector<std::string> pages;
    errno = 0;
    while (dirent* entry = readdir(listing)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat about;
        if (fstatat(fd, name, &about, AT_SYMLINK_NOFOLLOW) != 0) Fail("fstatat", path + name);
        type = S_ISDIR(about.st_mode) ? DT_DIR : S_ISREG(about.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR)
        queue.Push(folder + name + "/");
      else if (type == DT_REG && fnmatch("*.htm*", name, 0) == 0)
        pages.push_back(name);
      errno = 0;
    }
    if (errno != 0) Fail("readdir", path);
    closedir(listing);
    return pages;
  }

  // One page: its text into the working file beside where it goes, that file given the page's
  // rights, then renamed over the page's name (after the page's second name, in place).
  void DoPage(int source_fd, int target_fd, const std::string& shown, const char* name) {
    Descriptor page(openat(source_fd, name, O_RDONLY | O_CLOEXEC));
    if (page.fd < 0) Fail("open", shown);
    struct stat about;
    if (fstat(page.fd, &about) != 0) Fail("fstat", shown);
    Descriptor working(
        openat(target_fd, working_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (working.fd < 0) Fail("create", shown + " (" + working_name + ")");
    Copy(page.fd, working.fd, static_cast<unsigned long long>(about.st_size), shown);
    if (fchmod(working.fd, about.st_mode & 07777) != 0) Fail("fchmod", shown);
    if (InPlace(options) && fchown(working.fd, about.st_uid, about.st_gid) != 0) Fail("fchown", shown);
    if (close(working.fd) != 0) Fail("close", shown);
    working.fd = -1;
    close(page.fd);
    page.fd = -1;
    if (InPlace(options)) {
      const std::string backup = std::string(name) + ".bak";
      if (linkat(source_fd, name, source_fd, backup.c_str(), 0) != 0) Fail("link", shown + ".bak");
    }
    if (renameat(target_fd, working_name.c_str(), target_fd, name) != 0) Fail("rename", shown);
    ++pages;
  }

  // The size fstat told is read and no more, so that a page that fits the buffer takes one read
  // and one write (no read to learn of the end); a page that shrank meanwhile ends early.
  void Copy(int from, int to, unsigned long long expected, const std::string& shown) {
    unsigned long long left = expected;
    while (left > 0) {
      const size_t want = left < kBufferBytes ? static_cast<size_t>(left) : kBufferBytes;
      const ssize_t got = read(from, buffer.get(), want);
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail("read", shown);
      }
      if (got == 0) break;
      WriteAll(to, static_cast<size_t>(got), shown);
      bytes += static_cast<unsigned long long>(got);
      left -= static_cast<unsigned long long>(got);
    }
  }

  void WriteAll(int to, size_t length, const std::string& shown) {
    size_t done = 0;
    while (done < length) {
      ssize_t put = write(to, buffer.get() + done, length - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail("write", shown);
      }
      done += static_cast<size_t>(put);
    }
  }
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "-j") == 0) {
    char* end = nullptr;
    unsigned long value = std::strtoul(argv[i + 1], &end, 10);
    if (!*argv[i + 1] || *end || value > 1024) return false;
    options.threads = static_cast<unsigned>(value);
    i += 2;
  }
  if (argc - i < 1 || argc - i > 2) return false;
  options.web_root = argv[i];
  if (argc - i == 2) options.redirection = argv[i + 1];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: zolvane-bench-limit [-j THREADS] WEB_ROOT [REDIRECTION_FOLDER]\n");
    return 2;
  }
  if (options.threads == 0) options.threads = std::max(1u, std::thread::hardware_concurrency());

  FolderQueue queue;
  queue.Push("");
  std::vector<std::unique_ptr<Worker>> workers;
  for (unsigned i = 0; i < options.threads; ++i) workers.emplace_back(new Worker(options, queue, i));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < options.threads; ++i) threads.emplace_back([&, i] { workers[i]->Run(); });
  workers[0]->Run();
  for (std::thread& thread : threads) thread.join();

  unsigned long long pages = 0, bytes = 0;
  for (const auto& worker : workers) {
    pages += worker->pages;
    bytes += worker->bytes;
  }
  std::printf("%llu pages, %llu bytes\n", pages, bytes);
  return 0;
}
