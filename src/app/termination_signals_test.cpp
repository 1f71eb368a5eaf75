#include "app/termination_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

#include "app/app_testing.h"

namespace sorane {
namespace {

using sorane::testing::EnsureApp;

// Runs the event loop until `done` or a few seconds have passed.
template <typename Done>
void ProcessEventsUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(TerminationSignalsTest, EachSignalRunsTheCloseOnceOnTheEventLoop) {
  EnsureApp();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    int calls = 0;
    {
      TerminationSignals handling([&calls] { ++calls; });
      ASSERT_TRUE(handling.active());
      ASSERT_EQ(std::raise(signal), 0);
      // Nothing happens inside the handler: the close waits for the event loop.
      EXPECT_EQ(calls, 0);
      ProcessEventsUntil([&] { return calls > 0; });
      EXPECT_EQ(calls, 1);
      QCoreApplication::processEvents();
      EXPECT_EQ(calls, 1);
    }
  }
  // The earlier handling is back once the object is gone.
  {
    TerminationSignals handling([] {});
  }
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction now {};
    ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
}

}  // namespace
}  // namespace sorane
