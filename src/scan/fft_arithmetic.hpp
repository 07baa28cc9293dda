#pragma once
// The arithmetic around the transforms, on interleaved complex numbers and on the inverse transform's values:
// the product of the string's transform with a pattern's, and each block's figures from its 256 values. Both
// run with 256-bit vectors where the processor has them, chosen once. The vector product rounds once where
// the plain one rounds twice, a difference far below what the figures' rounding to integers absorbs.

#include <cstddef>

#include "matching/channels.hpp"

namespace scan {

// product[k] = a[k] x b[k] for `bins` complex numbers (real, imaginary, real, ...).
void multiplySpectra(const double* a, const double* b, double* product, std::size_t bins);

// Rounds the 256 values of a block to integers and takes their sum, minimum and maximum. Result: the largest
// distance of a value from its integer.
double blockFiguresOfValues(const double* values, matching::MatchChannel& figures);

// The plain forms, which the vector forms must match.
void multiplySpectraPlain(const double* a, const double* b, double* product, std::size_t bins);
double blockFiguresOfValuesPlain(const double* values, matching::MatchChannel& figures);

}  // namespace scan
