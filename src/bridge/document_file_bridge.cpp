#include "bridge/document_file_bridge.h"

#include "bridge/encoding_check_bridge.h"
#include "store/atomic_file.h"

namespace sorane {

void DocumentFileBridge::Read() {
  const Result<std::string> bytes = ReadWholeFile(path_, kMaxDocumentBytes);
  if (!bytes) throw BridgeError(bytes.description());
  const TextEncoding encoding = encoder_.encoding();
  try {
    if (encoding == TextEncoding::kUtf8) {
      document_.Open(*bytes);
      return;
    }
    Result<DecodedText> decoded = DecodeText(*bytes, encoding);
    if (!decoded) throw BridgeError(decoded.description());
    document_.Open(decoded->utf8);
    encoder_ = std::move(decoded->encoder);
  } catch (const BridgeError& failure) {
    const std::string hint = encoding == TextEncoding::kUtf8 ? EncodingHint(*bytes) : "";
    throw BridgeError(path_.string() + ": " + failure.what() + (hint.empty() ? "" : "; " + hint));
  }
}

int32_t DocumentFileBridge::getselectclass() {
  Read();
  return document_.getselectclass();
}

std::string DocumentFileBridge::getselectcontents(int32_t item) {
  return document_.getselectcontents(item);
}

void DocumentFileBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  CheckReadingsWritable(rubies, encoder_,
                        "line " + std::to_string(document_.document().LineOfItem(item)));
  document_.setruby(item, rubies, overwrite);
  if (encoder_.encoding() == TextEncoding::kUtf8) {
    document_.Save(path_);
    return;
  }
  std::string bytes;
  if (const Result<void> encoded = encoder_.Encode(document_.document().Text(), bytes); !encoded) {
    throw BridgeError(path_.string() + ": " + encoded.description());
  }
  if (const Result<void> written = WriteFileAtomically(path_, bytes); !written) {
    throw BridgeError(written.description());
  }
}

bool DocumentFileBridge::Activate() {
  try {
    Read();
  } catch (const BridgeError& error) {
    if (report_) report_(error.what());
    return false;
  }
  return document_.Activate();
}

}  // namespace sorane
