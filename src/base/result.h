// The one shape of "a value, or what went wrong" in the tree, after pugixml's xml_parse_result:
// test it as a bool, and read description() when it is false.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace sorane {

// The failing side of a Result: one line for the user that says what is wrong. It converts to
// a Result of any value type, so that a function returns `Failure{"..."}` whatever it makes.
struct Failure {
  std::string description;
};

namespace result_detail {

// Reading the value of a failure is a fault in the caller, stopped here rather than left to
// read whatever the storage holds.
[[noreturn]] inline void ValueOfFailure(const std::string& description) {
  std::fprintf(stderr, "sorane: internal error: the value of a failure was read (%s)\n",
               description.c_str());
  std::abort();
}

}  // namespace result_detail

// A value, or the description of why there is none. T needs no default value: a failure holds
// none. Pitfall: value(), * and -> on a failure stop the process; test the result first.
template <class T>
class [[nodiscard]] Result {
 public:
  // A success holding `value`.
  Result(T value) : value_(std::move(value)) {}
  // A failure.
  Result(Failure failure) : description_(std::move(failure.description)) {}

  // True for a success.
  explicit operator bool() const { return value_.has_value(); }

  T& value() & { return Checked(*this); }
  const T& value() const& { return Checked(*this); }
  T&& value() && { return std::move(Checked(*this)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // What is wrong, one line for the user; empty for a success.
  const std::string& description() const { return description_; }

 private:
  template <class Self>
  static auto& Checked(Self& self) {
    if (!self.value_) result_detail::ValueOfFailure(self.description_);
    return *self.value_;
  }

  std::optional<T> value_;
  std::string description_;
};

// Success with nothing to hand back, or the description of what went wrong: the shape of a
// write, a check or a save. `return {};` is the success.
template <>
class [[nodiscard]] Result<void> {
 public:
  // A success.
  Result() = default;
  // A failure.
  Result(Failure failure) : description_(std::move(failure.description)), ok_(false) {}

  // True for a success.
  explicit operator bool() const { return ok_; }

  // What is wrong, one line for the user; empty for a success.
  const std::string& description() const { return description_; }

 private:
  std::string description_;
  bool ok_ = true;
};

}  // namespace sorane
