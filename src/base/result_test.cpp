/*
 * Checks that a Result made from a value and one made from a Failure each answer the bool test,
 * description() and value() rightly, move-only types included.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>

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
  EXPECT_EQ(odd.value(), 0);
}

TEST(ResultTest, MoveOnlyValuesMoveOut) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(3);
  ASSERT_TRUE(made);
  // The moved Result selects the && overload of operator*, without which the unique_ptr would have
  // to be copied.
  const std::unique_ptr<int> taken = *std::move(made);
  EXPECT_EQ(*taken, 3);
  const Result<std::unique_ptr<int>> none = Failure{"no memory"};
  EXPECT_FALSE(none);
  EXPECT_EQ(none.value(), nullptr);
}

}  // namespace
}  // namespace sorane
