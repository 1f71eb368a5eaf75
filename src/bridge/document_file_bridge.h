// A document file as the host application of the window, read afresh for every command and
// written back after every hand-over.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "bridge/document_bridge.h"
#include "bridge/text_encoding.h"

namespace sorane {

// Wraps DocumentBridge for a tool that stays open: each command sees the file as it is on
// disk at that moment (edits made in an editor meanwhile included), and ruby reaches the file
// as soon as it is set, the file replaced atomically. A file that cannot be read or written
// is a BridgeError, and the file stays as it was.
//
// A text document in cp932 or EUC-JP (`encoding`) is read in it and written back in it, byte for
// byte where no ruby was added (text_encoding.h); a hand-over with a reading it cannot hold is
// refused, naming the line, before anything changes. A UTF-8 document that is not UTF-8 says so
// with a hint at the encoding it reads as.
class DocumentFileBridge : public Bridge {
 public:
  // `report`, when set, gets one line saying why the file could not be opened each time
  // Activate fails (the window itself only says that the host application is not running).
  explicit DocumentFileBridge(std::filesystem::path path,
                              std::function<void(const std::string&)> report = {},
                              TextEncoding encoding = TextEncoding::kUtf8)
      : path_(std::move(path)), report_(std::move(report)), encoder_(encoding) {}

  std::string frontAppli() override { return document_.frontAppli(); }
  // Reads the file again, then counts its items.
  int32_t getselectclass() override;
  std::string getselectcontents(int32_t item) override;
  // Sets the ruby, then saves the document over the file.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when the file can be read as a document.
  bool Activate() override;

  const std::filesystem::path& path() const { return path_; }
  TextEncoding encoding() const { return encoder_.encoding(); }

 private:
  // Reads the file in its encoding and opens it; BridgeError, saying why, when it cannot.
  void Read();

  std::filesystem::path path_;
  std::function<void(const std::string&)> report_;
  // Writes the document back in its encoding; the one of the last read.
  TextEncoder encoder_;
  DocumentBridge document_;
};

}  // namespace sorane
