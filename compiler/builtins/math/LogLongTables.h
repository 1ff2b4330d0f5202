//===- LogLongTables.h - Constant tables of the extended logarithm --------===//
//
// Row i belongs to the ratio q = 16 / k, k = 11, 12, 13, 14, 16, 16, 18, 20,
// 22, the constant that brings a significand in row i's range close to 1.
// Hi is the value rounded to float, Lo the rest rounded to float: q itself
// for the input tables, -log_b(q) for the output tables of base b. The bit
// patterns were computed with MPFR (the log-tables test recomputes them).
// The polynomials of log_b(1 + z) hold their coefficients highest degree
// first; their last two entries are the linear coefficient as a hi/lo pair.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc::loglong {

constexpr unsigned Rows = 9;
constexpr unsigned RatioDivisors[Rows] = {11, 12, 13, 14, 16, 16, 18, 20, 22};

constexpr uint32_t HiIn[Rows] = {0x3fba2e8c, 0x3faaaaab, 0x3f9d89d9, 0x3f924925, 0x3f800000,
                                 0x3f800000, 0x3f638e39, 0x3f4ccccd, 0x3f3a2e8c};
constexpr uint32_t LoIn[Rows] = {0xb33a2e8c, 0xb32aaaab, 0xb344ec4f, 0xb35b6db7, 0x00000000,
                                 0x00000000, 0xb1e38e39, 0xb24ccccd, 0xb2ba2e8c};

constexpr uint32_t HiOutE[Rows] = {0xbebfd7d2, 0xbe934b11, 0xbe549f6a, 0xbe08bc74, 0x00000000,
                                   0x00000000, 0x3df1383b, 0x3e647fbe, 0x3ea30c5e};
constexpr uint32_t LoOutE[Rows] = {0x3184fd5d, 0x326cb247, 0x30dd4987, 0xb089f91f, 0x00000000,
                                   0x00000000, 0x3162af2e, 0x31735344, 0x310717b1};
constexpr uint32_t HiOut2[Rows] = {0xbf0a62b0, 0xbed47fcc, 0xbe995ff7, 0xbe4544c0, 0x00000000,
                                   0x00000000, 0x3e2e00d2, 0x3ea4d3c2, 0x3eeb3a9f};
constexpr uint32_t LoOut2[Rows] = {0xb2fe68b0, 0x3267ef5a, 0xb15c3b9a, 0xb1abfbd3, 0x00000000,
                                   0x00000000, 0xb140852f, 0x323cd1b9, 0x2f4ba83c};
constexpr uint32_t HiOut10[Rows] = {0xbe26a1fc, 0xbdffdfe1, 0xbdb8ae86, 0xbd6d88f7, 0x00000000,
                                    0x00000000, 0x3d51854f, 0x3dc678c2, 0x3e0d9f39};
constexpr uint32_t LoOut10[Rows] = {0xb09d6921, 0xb13bc780, 0xb16367b0, 0x30899541, 0x00000000,
                                    0x00000000, 0xb09f6101, 0xb0ef36fe, 0xb01b5843};

constexpr uint32_t PolyE[9] = {0xbdcb7175, 0x3e10fd2e, 0xbe2acf8f, 0x3e4ccfd7, 0xbe7ffff5,
                               0x3eaaaaaa, 0xbf000000, 0x3f800000, 0x00000000};
constexpr uint32_t Poly10[6] = {0x3d9f0cee, 0xbdde9a36, 0x3e1445e6,
                                0xbe5e5bdc, 0x3ede5bd9, 0x00000000};
constexpr uint32_t Poly2[8] = {0x3e300bb9, 0xbe7568a7, 0x3e93d4ff, 0xbeb8ab4b,
                               0x3ef63846, 0xbf38aa3b, 0x3fb8aa3b, 0x32a57060};

} // namespace pxc::loglong
