// The sizes a Word document's styles give its text: what the base of a new ruby is measured by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorane {

// The font size of a run when nothing in the document sets one: 10 points, in half-points.
inline constexpr uint32_t kWordDefaultSize = 20;

// The styles part (word/styles.xml) as far as sizes go: each style's own w:sz and the style it
// is based on, the default paragraph style and the document defaults.
class DocxStyles {
 public:
  // No styles part: every size is the document's own or Word's default.
  DocxStyles() = default;
  // Reads a styles part. Throws BridgeError, its message reading after the part's name, when
  // it is not well-formed XML or is over the bounds.
  DocxStyles(std::string_view xml, size_t max_elements, size_t max_depth);

  // The effective size, in half-points, of a run whose own w:sz is `run_size` (0: none), whose
  // character style is `run_style` and whose paragraph's style is `paragraph_style` (empty:
  // none, so the default paragraph style): the run's own, else its character style's, else its
  // paragraph style's (each following w:basedOn, at most kMaxChain styles deep), else the
  // document defaults', else kWordDefaultSize.
  uint32_t SizeOf(uint32_t run_size, std::string_view run_style,
                  std::string_view paragraph_style) const;

  // How many w:basedOn steps are followed: a chain longer than this, or a loop, ends there.
  static constexpr int kMaxChain = 64;

 private:
  struct Style {
    std::string based_on;
    uint32_t size = 0;  // its own w:sz, 0 when none
  };
  uint32_t StyleSize(std::string_view id) const;

  std::unordered_map<std::string, Style> styles_;
  std::string default_paragraph_;
  uint32_t default_size_ = 0;
};

}  // namespace sorane
