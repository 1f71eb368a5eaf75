// The grade level of a ruby command: which kanji get readings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorane {

// One of the nine grade levels: 0 every kanji (全ルビ), 1..6 the school grades (小１..小６レベル),
// 7 junior high and above (中学生以上), 8 general (一般). The level is the index of the
// window's grade popup, the grade line of the settings file and sorane-ruby's --grade; the
// service's form field spells it "" for 0 and "1".."8" for the others. Pitfall: 0 and 1 read
// alike (every kanji); only the form field tells them apart.
class Grade {
 public:
  // How many levels there are: the items of the grade popup.
  static constexpr int kCount = 9;

  // Level 0, every kanji.
  constexpr Grade() = default;

  // The level of a popup index; nothing outside 0..8.
  static constexpr std::optional<Grade> FromIndex(int index) {
    if (index < 0 || index >= kCount) return std::nullopt;
    return Grade(index);
  }
  // The level written as one decimal digit, "0".."8"; nothing for any other text.
  static std::optional<Grade> FromDigit(std::string_view text);
  // The level of a form field: "" is 0, "1".."8" as they are; nothing for any other text
  // ("0" included). kGradeFieldError says what a field must be.
  static std::optional<Grade> FromFormField(std::string_view field);

  // 0..8.
  constexpr int index() const { return index_; }
  // The form field: "" for 0, else "1".."8".
  std::string FormField() const;

  friend constexpr bool operator==(Grade, Grade) = default;

 private:
  constexpr explicit Grade(int index) : index_(index) {}
  int index_ = 0;
};

// What a grade form field must be, for the error answer to a form that has another.
inline constexpr const char* kGradeFieldError = "the grade must be empty or one of 1 to 8";

}  // namespace sorane
