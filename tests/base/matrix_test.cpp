/*
 * Checks how matrices compose, map, invert and count as degenerate, with points small enough to
 * work out by hand.
 */
#include "xpsrip/base/matrix.h"

#include <gtest/gtest.h>

#include <limits>

namespace inkcount {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(Matrix, ThenAppliesItselfFirst) {
  // The translation comes first: (1 + 1) * 10 = 20 and (1 + 2) * 100 = 300. The other order would
  // give 11 and 102.
  const PDIMatrix m = PDIMatrix::Translation(1, 2).Then(PDIMatrix::Scaling(10, 100));
  EXPECT_EQ(m.Map({1, 1}), (PDIPoint{20, 300}));
  EXPECT_EQ(m.MapDistance({1, 1}), (PDIPoint{10, 100}));
  EXPECT_TRUE(AreNear(PDIMatrix::Rotation(90).Map({1, 0}), {0, 1}, 1e-6f));
  EXPECT_EQ((PDIMatrix{0, 1, -1, 0, 0, 0}.MapBox({1, 2, 3, 5})), (PDIBox{-5, 1, -2, 3}));
}

TEST(Matrix, ZeroFactorSilencesAnInfiniteOne) {
  // Plain float arithmetic would make infinity * 0 a NaN; here x is 0 + 2 * 3 + 5 = 11.
  EXPECT_EQ((PDIMatrix{kInfinity, 0, 2, 1, 5, 0}.Map({0, 3})), (PDIPoint{11, 3}));
}

TEST(Matrix, InverseUndoesAndRefusesWhatItCannot) {
  const PDIMatrix m{2, 1, -3, 4, 50, -60};
  EXPECT_TRUE(AreNear(m.Inverse()->Map(m.Map({7, 9})), {7, 9}, 1e-4f));
  // The last matrix has a nonzero determinant, but its inverse would need an offset near 1e50,
  // beyond a float.
  for (const PDIMatrix& singular : {PDIMatrix{0, 0, 0, 0, 1, 1}, PDIMatrix{1, 2, 2, 4, 0, 0},
                                    PDIMatrix{kInfinity, 0, 0, 1, 0, 0}, PDIMatrix{1e-20f, 0, 0, 1, 1e30f, 0}}) {
    EXPECT_FALSE(singular.Inverse()) << singular.a;
  }
}

TEST(Matrix, DegenerateMeansFlattenedOrShearedToALine) {
  EXPECT_FALSE(PDIMatrixIsDegenerate({1, 0, 0, -1, 0, 0}));
  EXPECT_FALSE(PDIMatrixIsDegenerate({0.001f, 0, 0, 0.001f, 0, 0}));
  EXPECT_FALSE(PDIMatrixIsDegenerate(PDIMatrix::Rotation(30)));
  EXPECT_TRUE(PDIMatrixIsDegenerate({0.000001f, 0, 0, 1, 0, 0}));
  EXPECT_TRUE(PDIMatrixIsDegenerate({1, 1, 1, 1.001f, 0, 0}));
  // The determinant is 1, yet the axes almost coincide; the uniform scaling by 0.001 above has a
  // far smaller one and passes.
  EXPECT_TRUE(PDIMatrixIsDegenerate({1, 1, 1000, 1001, 0, 0}));
}

}  // namespace
}  // namespace inkcount
