// The one shape of "a value, or what went wrong" in the tree, after pugixml's xml_parse_result:
// test it as a bool, and read description() when it is false.
#pragma once

#include <string>
#include <utility>

namespace sorane {

// The failing side of a Result: one line for the user that says what is wrong. It converts to
// a Result of any value type, so that a function returns `Failure{"..."}` whatever it makes.
struct Failure {
  std::string description;
};

// A value, or the description of why there is none. Pitfall: on a failure value() is T's
// default value (T must have one), harmless to read but meaningless.
template <class T>
class [[nodiscard]] Result {
 public:
  // A success holding `value`.
  Result(T value) : value_(std::move(value)), ok_(true) {}
  // A failure.
  Result(Failure failure) : description_(std::move(failure.description)) {}

  // True for a success.
  explicit operator bool() const { return ok_; }

  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  T&& operator*() && { return std::move(value_); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

  // What is wrong, one line for the user; empty for a success.
  const std::string& description() const { return description_; }

 private:
  T value_{};
  std::string description_;
  bool ok_ = false;
};

}  // namespace sorane
