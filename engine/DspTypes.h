#pragma once
// Sample types shared by the channel engine: complex pairs of single-precision floats, in-phase
// first, on the 16-bit scale (full scale 32767). std::complex<float> has the layout of float[2].
#include <complex>

namespace kestrel {

using ComplexFloat = std::complex<float>;
using ComplexDouble = std::complex<double>;

}  // namespace kestrel
