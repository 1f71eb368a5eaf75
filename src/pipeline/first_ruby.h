// Ruby on first occurrence (パラルビ): the convention of most books, where a word gets its
// reading the first time it appears and stands bare after that.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "bridge/bridge.h"
#include "bridge/document_bridge.h"
#include "bridge/item_ruby.h"

namespace sorane {

// Stands between the ruby command and a document: passes every call through, but drops a new
// ruby when the same base with the same reading already has ruby earlier in the document,
// either ruby the document had or ruby this run set. Ruby the document already has is never
// removed: a new ruby over it passes, so that the overwrite flag decides as usual. A word is
// one group ruby, or a run of per-character rubies one right after the other (a word of
// mono ruby); its key is its base and its whole reading. Items must be handed over in
// document order, as the ruby command does; items it skips still count with their ruby.
class FirstRubyBridge : public Bridge {
 public:
  // Reads the ruby `document` has and passes every call on to `next`, which ends at the
  // document (another bridge in front of it, or the document itself). Both must outlive it.
  FirstRubyBridge(const ItemRubySource& document, Bridge& next)
      : document_(document), next_(next) {}
  explicit FirstRubyBridge(DocumentBridge& document) : FirstRubyBridge(document, document) {}

  std::string frontAppli() override { return next_.frontAppli(); }
  int32_t getselectclass() override { return next_.getselectclass(); }
  std::string getselectcontents(int32_t item) override { return next_.getselectcontents(item); }
  // Hands over what is left of the rubies; nothing when nothing is left. Rubies the document
  // would refuse pass unchanged, so that it refuses them.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  bool Activate() override { return next_.Activate(); }

  // The rubies the last setruby passed on (empty when it passed none on).
  const RubySpans& handed_over() const { return handed_over_; }

 private:
  // Counts the ruby the document has on items up to `item`, not yet counted.
  void CountExistingUpTo(int32_t item);

  const ItemRubySource& document_;
  Bridge& next_;
  int32_t counted_ = 0;  // items whose existing ruby is counted
  std::set<std::u32string> seen_;
  RubySpans handed_over_;
};

}  // namespace sorane
