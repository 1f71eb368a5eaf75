#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sorane {
namespace {

Result<int> Half(int n) {
  if (n % 2 != 0) return Failure{std::to_string(n) + " is odd"};
  return n / 2;
}

TEST(ResultTest, SuccessHoldsTheValueFailureTheDescription) {
  const Result<int> half = Half(8);
  ASSERT_TRUE(half);
  EXPECT_EQ(*half, 4);
  EXPECT_EQ(half.description(), "");

  const Result<int> odd = Half(7);
  EXPECT_FALSE(odd);
  EXPECT_EQ(odd.description(), "7 is odd");
}

TEST(ResultTest, MoveOnlyValuesMoveOut) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(3);
  ASSERT_TRUE(made);
  const std::unique_ptr<int> taken = *std::move(made);
  EXPECT_EQ(*taken, 3);
}

// A value that cannot be made without its parts, as most of the tree's are not.
class Opened {
 public:
  explicit Opened(std::string name) : name_(std::move(name)) {}
  Opened() = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

Result<Opened> Open(const std::string& name) {
  if (name.empty()) return Failure{"no name"};
  return Opened(name);
}

TEST(ResultTest, ValuesWithoutADefaultAreHeldOnlyOnSuccess) {
  const Result<Opened> opened = Open("a.tsv");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->name(), "a.tsv");
  const Result<Opened> refused = Open("");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.description(), "no name");
}

Result<void> Check(int n) {
  if (n < 0) return Failure{"negative"};
  return {};
}

TEST(ResultTest, VoidFormIsASuccessOrADescription) {
  const Result<void> fine = Check(1);
  EXPECT_TRUE(fine);
  EXPECT_EQ(fine.description(), "");
  const Result<void> bad = Check(-1);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.description(), "negative");
}

TEST(ResultDeathTest, ReadingTheValueOfAFailureStops) {
  EXPECT_DEATH((void)*Half(3), "the value of a failure was read \\(3 is odd\\)");
  EXPECT_DEATH((void)Open("")->name(), "no name");
}

}  // namespace
}  // namespace sorane
