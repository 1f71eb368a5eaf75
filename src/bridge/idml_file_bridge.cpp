/*
 * Keeps a package file in step with the ruby set on it while a window stays open. Rubies gather in
 * package_, pending_ marks that some are unwritten, and Flush is the one place that writes them.
 */
#include "bridge/idml_file_bridge.h"

namespace sorane {

IdmlFileBridge::IdmlFileBridge(std::filesystem::path path,
                               std::function<void(const std::string&)> report)
    : path_(std::move(path)), report_(std::move(report)) {}

IdmlFileBridge::~IdmlFileBridge() {
  // An exception leaving a destructor would end the program, so the failure is reported instead.
  try {
    Flush();
  } catch (const BridgeError& error) {
    if (report_) report_(std::string(error.what()) + "; the ruby set since was not written");
  }
}

void IdmlFileBridge::Flush() {
  if (!pending_) return;
  if (package_.changed()) package_.Save(path_);
  // Reached only when Save did not throw, so a failed write stays pending.
  pending_ = false;
  last_failure_.clear();
}

std::string IdmlFileBridge::frontAppli() {
  try {
    Flush();
  } catch (const BridgeError& error) {
    if (report_ && last_failure_ != error.what()) report_(error.what());
    last_failure_ = error.what();
  }
  return package_.frontAppli();
}

std::string IdmlFileBridge::getselectclass() {
  // Must come before OpenFile, which replaces the package held and would lose unwritten ruby.
  Flush();
  package_.OpenFile(path_);
  return package_.getselectclass();
}

std::string IdmlFileBridge::getselectcontents(int32_t item) {
  std::string text = package_.getselectcontents(item);
  // The command ends after the last item, with or without a setruby for it.
  if (package_.getselectclass() == std::to_string(item)) Flush();
  return text;
}

void IdmlFileBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const size_t story = package_.StoryOf(item);
  if (pending_ && story != pending_story_) Flush();
  // Rubies skipped from this index on belong to this call.
  const size_t skipped_before = package_.skipped().size();
  package_.setruby(item, rubies, overwrite);
  for (size_t k = skipped_before; report_ && k < package_.skipped().size(); ++k) {
    report_(DescribeSkippedRuby(package_.skipped()[k]));
  }
  pending_ = true;
  pending_story_ = story;
  if (package_.getselectclass() == std::to_string(item)) Flush();
}

bool IdmlFileBridge::Activate() {
  try {
    Flush();
    package_.OpenFile(path_);
  } catch (const BridgeError& error) {
    if (report_) report_(error.what());
    return false;
  }
  return package_.Activate();
}

}  // namespace sorane
