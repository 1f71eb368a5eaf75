#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace sorane {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler may touch: plain globals, set before the handlers are installed.
volatile sig_atomic_t g_write_end = -1;
struct sigaction g_earlier[std::size(kSignals)];

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing more is needed.
  [[maybe_unused]] const ssize_t written = ::write(g_write_end, &byte, 1);
  errno = saved;
}

bool SetFlags(int fd, int status_flags) {
  const int fd_flags = ::fcntl(fd, F_GETFD);
  const int flags = ::fcntl(fd, F_GETFL);
  return fd_flags >= 0 && flags >= 0 && ::fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC) == 0 &&
         ::fcntl(fd, F_SETFL, flags | status_flags) == 0;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {
  // pipe and fcntl rather than pipe2, which macOS lacks.
  if (::pipe(pipe_) != 0) return;
  if (!SetFlags(pipe_[0], O_NONBLOCK) || !SetFlags(pipe_[1], O_NONBLOCK)) return;
  g_write_end = pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the second signal of a kind gets the default handling and ends the process.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_earlier[i]);
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
}

TerminationSignals::~TerminationSignals() {
  if (notifier_) {
    for (size_t i = 0; i < std::size(kSignals); ++i)
      ::sigaction(kSignals[i], &g_earlier[i], nullptr);
    g_write_end = -1;
  }
  for (const int fd : pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void TerminationSignals::OnReadable() {
  char bytes[64];
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  if (signalled_) return;
  signalled_ = true;
  if (on_signal_) on_signal_();
}

}  // namespace sorane
