#include "bridge/script_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bridge/bridge.h"

extern char** environ;

namespace sorane {
namespace {

// Closes a descriptor once, when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A pipe whose ends close in the child at exec (pipe2 is not POSIX, so the flag is set after;
// the tool spawns from one thread, so no other child can inherit the ends in between).
void MakePipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe(fds) != 0) {
    throw BridgeError(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  read_end.Reset(fds[0]);
  write_end.Reset(fds[1]);
  for (const int fd : fds) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
      throw BridgeError(std::string("cannot set up a pipe: ") + std::strerror(errno));
    }
  }
}

// Removes one final "\n" or "\r\n".
std::string WithoutFinalLineEnd(std::string text) {
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  return text;
}

std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// Reads both pipes to their end, taking turns so that a child filling one of them never
// blocks on it while the other is being read.
void ReadBoth(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw BridgeError(std::string("cannot read the script's output: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

std::string ProcessScriptRunner::Run(const std::filesystem::path& script,
                                     const std::vector<std::string>& parameters) {
  const std::string name = script.filename().string();
  std::vector<std::string> args;
  args.reserve(parameters.size() + 2);
  args.push_back(program_.string());
  args.push_back(script.string());
  args.insert(args.end(), parameters.begin(), parameters.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Fd out_read, out_write, err_read, err_write;
  MakePipe(out_read, out_write);
  MakePipe(err_read, err_write);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);
  pid_t pid = -1;
  const int spawn_error =
      ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  out_write.Close();
  err_write.Close();
  if (spawn_error != 0) {
    throw BridgeError("cannot run " + program_.string() + " for " + name + ": " +
                      std::strerror(spawn_error));
  }

  std::string out, err;
  try {
    ReadBoth(out_read.get(), err_read.get(), out, err);
  } catch (...) {
    int ignored = 0;
    ::waitpid(pid, &ignored, 0);
    throw;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw BridgeError("lost the script " + name + ": " + std::strerror(errno));
    }
  }
  if (WIFSIGNALED(status)) {
    throw BridgeError("the script " + name + " was stopped by signal " +
                      std::to_string(WTERMSIG(status)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string message = "the script " + name + " failed";
    if (WIFEXITED(status)) message += " with exit status " + std::to_string(WEXITSTATUS(status));
    const std::string detail = FirstLine(err);
    if (!detail.empty()) message += ": " + detail;
    throw BridgeError(message);
  }
  return WithoutFinalLineEnd(std::move(out));
}

}  // namespace sorane
