// The end of the tool on SIGTERM, SIGINT and SIGHUP: the same orderly end as the close box.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace sorane {

// While it lives, SIGTERM, SIGINT and SIGHUP run `on_signal` once, on the event loop's thread
// (the window's Event_Close: settings written, then quit). The handler itself only writes a
// byte into a pipe that a QSocketNotifier watches, since nothing else is safe inside a signal
// handler. A second signal of the same kind ends the process at once, as if unhandled, for a
// tool that is stuck. Pitfall: the event loop must run for `on_signal` to run, so a signal that
// comes during a ruby command takes effect when the command ends. One instance at a time.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(std::function<void()> on_signal, QObject* parent = nullptr);
  // Puts the earlier handlers back.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // False when the pipe or the handlers could not be set up; the signals then keep their
  // earlier handling.
  bool active() const { return notifier_ != nullptr; }

 private:
  void OnReadable();

  std::function<void()> on_signal_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  bool signalled_ = false;
};

}  // namespace sorane
