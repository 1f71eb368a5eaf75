#include "bridge/package_file_bridge.h"

namespace sorane {

PackageFileBridge::PackageFileBridge(std::filesystem::path path,
                                     std::function<void(const std::string&)> report)
    : path_(std::move(path)), report_(std::move(report)) {}

PackageFileBridge::~PackageFileBridge() {
  try {
    Flush();
  } catch (const BridgeError& error) {
    if (report_) report_(std::string(error.what()) + "; the ruby set since was not written");
  }
}

void PackageFileBridge::Flush() {
  if (!pending_) return;
  if (package_->changed()) package_->Save(path_);
  pending_ = false;
  last_failure_.clear();
}

void PackageFileBridge::Reopen() { package_ = OpenPackageFile(path_); }

PackageBridge& PackageFileBridge::Open() {
  if (!package_) throw BridgeError(path_.string() + ": the package has not been read");
  return *package_;
}

std::string PackageFileBridge::frontAppli() {
  try {
    Flush();
  } catch (const BridgeError& error) {
    if (report_ && last_failure_ != error.what()) report_(error.what());
    last_failure_ = error.what();
  }
  return kToolName;
}

int32_t PackageFileBridge::getselectclass() {
  Flush();
  Reopen();
  return package_->getselectclass();
}

std::string PackageFileBridge::getselectcontents(int32_t item) {
  PackageBridge& package = Open();
  std::string text = package.getselectcontents(item);
  // The command ends after the last item, with or without a setruby for it.
  if (package.getselectclass() == item) Flush();
  return text;
}

void PackageFileBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  PackageBridge& package = Open();
  const size_t part = package.PartOf(item);
  if (pending_ && part != pending_part_) Flush();
  const size_t skipped_before = package.skipped().size();
  package.setruby(item, rubies, overwrite);
  for (size_t k = skipped_before; report_ && k < package.skipped().size(); ++k) {
    report_(DescribeSkippedRuby(package.skipped()[k]));
  }
  pending_ = true;
  pending_part_ = part;
  if (package.getselectclass() == item) Flush();
}

bool PackageFileBridge::Activate() {
  try {
    Flush();
    Reopen();
  } catch (const BridgeError& error) {
    if (report_) report_(error.what());
    return false;
  }
  return package_->Activate();
}

}  // namespace sorane
