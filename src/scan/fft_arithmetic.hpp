#pragma once
// The arithmetic around the transforms, on interleaved complex numbers and on the inverse transform's values:
// the product of the string's transform with a pair of patterns', and each block's figures from its 256 values. Both
// run with 256-bit vectors where the processor has them, chosen once. The vector product rounds once where
// the plain one rounds twice, a difference far below what the figures' rounding to integers absorbs.

#include <cstddef>

#include "matching/channels.hpp"

namespace scan {

// product[k] = a[k] x b[k] for `bins` complex numbers (real, imaginary, real, ...).
void multiplySpectra(const double* a, const double* b, double* product, std::size_t bins);

// Two patterns share one inverse transform: the second one's mask enters the transform multiplied by 2^15, so
// every value is C1 + 2^15 C2 for the two counts C1, C2 of at most 18432 (< 2^15). The largest value,
// 604,012,544, still rounds exactly: the transforms' rounding error stays many orders below one half.
inline constexpr int pairShift = 15;
inline constexpr double pairFactor = 1 << pairShift;

// Rounds the 256 values of a block to integers, parts them into the two counts and takes each pattern's sum,
// minimum and maximum. Result: the largest distance of a value from its integer.
double blockFiguresOfPair(const double* values, matching::MatchChannel& low, matching::MatchChannel& high);

// The plain forms, which the vector forms must match.
void multiplySpectraPlain(const double* a, const double* b, double* product, std::size_t bins);
double blockFiguresOfPairPlain(const double* values, matching::MatchChannel& low, matching::MatchChannel& high);

}  // namespace scan
