// Every source format each TIDE6 encoder accepts, row by row: the source
// format word, the plane offsets, strides and sizes, and the conversion
// words of RGB and compressed sources. All at 1000 x 600: S = 1024 for
// every row alignment, Y = S x 600 = 614400, TIDE677's RGB rows R = 4032
// (R x 600 = 2419200). Compressed sizes: A(x) is x rounded up to 256.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "expect_layout.h"
#include "tide627/tide627_source_format.h"
#include "tide677/tide677_source_format.h"

namespace {

using tide627_source::Kldic;
using tide627_source::Layout;

// Rounding 1000 up to a multiple of 32 or of 64 gives 1024 either way, so one S serves all rows,
// but these tables cannot tell the two alignments apart. That takes a width such as 1056, which
// stays 1056 at 32 and becomes 1088 at 64. A change of either dimension means working out S, Y, R,
// RH and the literal compressed offsets again.
constexpr uint32_t kWidth = 1000, kHeight = 600;
// R is the four-byte row rounded after the multiplication: 4 x 1000 = 4000, up to a multiple of 64
// is 4032. It is therefore smaller than 4 x S = 4096, which the TIDE627 four-byte rows use, and
// the two must not be exchanged.
constexpr uint32_t S = 1024, Y = 614400, R = 4032, RH = 2419200;
// The scan in ExpectRowsCoverTheAcceptedFormats ends here. It must stay above the highest format
// in the tables, 327, so that a format accepted past the last row shows up as a mismatch. Accepted
// values above 400 would go unnoticed.
constexpr uint32_t kLastFormat = 400;

// A run of formats sharing a row; add_order adds the format's component
// order at bits 19-16 of the format word (TIDE677).
struct LayoutRow {
  // Both ends are inclusive, so a single format is written twice, as in {1, 1, ...}.
  uint32_t first, last;
  Layout expected; // cb, cr, luma stride, chroma stride, word, frame, luma, chroma
  // Read by the TIDE677 layout test alone; the TIDE627 rows leave it false. With it set, one row
  // can stand for a run whose words differ just in the order: 74 has order 1, so 0x4010C050
  // becomes 0x4011C050.
  bool add_order;
};

// A run of formats sharing their conversion: mode, format code and, for
// compressed sources, where the planes lie.
struct KldicRow {
  // An inclusive range, as in LayoutRow. YuvRuns overwrites both values, so the template row
  // passed to it can leave them 0.
  uint32_t first, last;
  // Mode goes to bits 13-12 of the conversion word and code to bits 23-16. For TIDE677 a mode
  // other than 0 also marks the row as compressed, while TIDE627 gives mode 3 to uncompressed RGB
  // too.
  uint32_t mode, code;
  uint32_t flags; // TIDE627: the plane word; TIDE677: bits 1-0 of the conversion word
  // Byte offsets and total size, all 0 for uncompressed sources, whose planes are described by the
  // LayoutRow tables instead.
  uint32_t luma_base, cb, cr, frame;
};

// The component-order pattern of the RGB blocks of twelve.
constexpr uint8_t kPattern[12] = {0, 1, 4, 5, 2, 3, 12, 13, 10, 11, 8, 9};

// The expected component order, kept as separate tables so that RgbOrder is compared with
// something other than itself. The ranges do not overlap, so the order of the tests below has no
// effect on the result.
uint8_t Tide627Order(uint32_t f) {
  static const uint8_t kSix[6] = {0, 1, 4, 5, 2, 3};
  static const uint8_t k115[6] = {8, 9, 12, 13, 10, 11};
  static const uint8_t k121[12] = {0, 1, 4, 5, 2, 3, 8, 9, 12, 13, 10, 11};
  // The same as k121 with the pairs 2, 3 and 10, 11 exchanged, so the two blocks of twelve cannot
  // share a table: 125 has order 2 and 137 has order 10.
  static const uint8_t k133[12] = {0, 1, 4, 5, 10, 11, 8, 9, 12, 13, 2, 3};
  // Serves two runs. 145-150 use all six entries, while 151-153 use the first three again, giving
  // 2, 0, 1.
  static const uint8_t k145[6] = {2, 0, 1, 10, 9, 8};
  // Three blocks of twelve, each starting over at order 0: 61, 73 and 85. For example 80 is 19
  // past 61, 19 % 12 = 7, which gives order 13.
  if (f >= 61 && f <= 96)
    return kPattern[(f - 61) % 12];
  // Eighteen formats in three blocks of six, so 102, 108 and 114 all end on order 3.
  if (f >= 97 && f <= 114)
    return kSix[(f - 97) % 6];
  if (f >= 115 && f <= 120)
    return k115[f - 115];
  if (f >= 121 && f <= 132)
    return k121[f - 121];
  if (f >= 133 && f <= 144)
    return k133[f - 133];
  if (f >= 145 && f <= 150)
    return k145[f - 145];
  if (f >= 151 && f <= 153)
    return k145[f - 151];
  // Six blocks of twelve up to 225, counted from 154 and not from 61: 160 is entry 6, order 12.
  if (f >= 154 && f <= 225)
    return kPattern[(f - 154) % 12];
  // YUV formats, compressed YUV from 226 on and unaccepted values have order 0. That is also a
  // real order, for instance of 61, so 0 does not mean that a format has no RGB order.
  return 0;
}

// The TIDE677 counterpart. It agrees with TIDE627 on 61-96 and 154-225, has nothing for 97-153,
// which this encoder refuses, and adds the four-byte formats from 253 on.
uint8_t Tide677Order(uint32_t f) {
  // The orders of a block of twelve without its first format, whose order is 0. The sequence
  // differs from kPattern from the fourth entry on, so neither table can replace the other.
  static const uint8_t kFourBytes[11] = {1, 4, 5, 3, 2, 8, 9, 12, 13, 11, 10};
  // The range starts at 62 while the index counts from 61. Format 61 itself would be entry 0,
  // which is 0, the same value that the final return gives; 154 is left out of the next range for
  // the same reason.
  if (f >= 62 && f <= 96)
    return kPattern[(f - 61) % 12];
  if (f >= 155 && f <= 225)
    return kPattern[(f - 154) % 12];
  // Each start is one past the first format of its block: 253, 272 and 291 fall through to order
  // 0. With 254 as the start, 254 gives entry 0, order 1, and 264 gives entry 10, order 10.
  for (uint32_t first : {254u, 273u, 292u})
    if (f >= first && f < first + 11)
      return kFourBytes[f - first];
  return 0;
}

// Each row's formats, once each; the formats of all rows are exactly the
// accepted ones.
template <typename Row, typename Accepts>
void ExpectRowsCoverTheAcceptedFormats(const std::vector<Row> &rows, Accepts accepts) {
  // The tests walk the formats of their rows, so a format that lost its row would simply not be
  // tested. Scanning all values from 0 makes such a gap fail.
  for (uint32_t f = 0; f <= kLastFormat; ++f) {
    // A count rather than a flag, because two rows holding the same format are as much a mistake
    // as none: an overlap gives 2, which equals neither expected value.
    int rows_holding = 0;
    for (const Row &row : rows)
      rows_holding += f >= row.first && f <= row.last;
    // Fails in both directions: an accepted format without a row gives 0 against 1, and a row for
    // a refused format gives 1 against 0. It does not stop the scan, so one run lists all the
    // mismatches.
    EXPECT_EQ(rows_holding, accepts(f) ? 1 : 0) << "format " << f;
  }
}

// The 4:2:2 16-bit packed formats: order 0-3 for 45/46 ... 57/58, bit 6
// for the second of each pair.
template <typename Add> void AddPacked16(uint32_t word_base, uint32_t s, Add add) {
  // Four orders by two variants make eight formats. The step of 4 leaves out 47, 48, 51, 52, 55
  // and 56, which both encoders refuse.
  for (uint32_t order = 0; order < 4; ++order)
    for (uint32_t second = 0; second < 2; ++second) {
      // For order 3 and second 1 this is 45 + 12 + 1 = 58. Its TIDE627 word is 0xF011 + 12 + 0x40
      // = 0xF05D, as the order occupies bits 3-2.
      const uint32_t f = 45 + 4 * order + second;
      // Everything lies in one plane of 4 x Y bytes, so both chroma offsets point to its end and
      // the chroma size is 0. The chroma stride is still expected to be 2 x s.
      add(LayoutRow{
          f,
          f,
          {4 * Y, 4 * Y, 4 * s, 2 * s, word_base + 4 * order + 0x40 * second, 4 * Y, 4 * Y, 0},
          false});
    }
}

// The YUV formats up to 58 that both cores take, each run with row.
std::vector<KldicRow> YuvRuns(const KldicRow &row) {
  // 36 formats in twelve runs. The gaps between them are refused values, so joining two runs would
  // make the coverage check fail.
  const std::pair<uint32_t, uint32_t> runs[] = {{1, 6},   {9, 10},  {13, 14}, {17, 18},
                                                {21, 30}, {33, 34}, {37, 38}, {41, 42},
                                                {45, 46}, {49, 50}, {53, 54}, {57, 58}};
  std::vector<KldicRow> rows;
  for (const auto &run : runs) {
    // The whole row is copied first and the range set afterwards; in the other order the copy
    // would put the template's 0, 0 back.
    rows.push_back(row);
    rows.back().first = run.first;
    rows.back().last = run.second;
  }
  return rows;
}

// Expected plane layouts for TIDE627. In the three-plane rows the second chroma plane follows the
// first: format 1 has Cb at Y = 614400 and Cr a quarter of Y later, at 768000, and format 4
// exchanges the two. Interleaved rows such as 2 give both offsets the same value.
std::vector<LayoutRow> Tide627Rows() {
  // The fractions multiply before they divide, as in Y * 5 / 4. Y divides evenly by 4, so nothing
  // is lost, and the largest product stays far below the 32-bit limit.
  std::vector<LayoutRow> r = {
      {1, 1, {Y, Y * 5 / 4, S, S / 2, 0xF000, Y * 3 / 2, Y, Y / 4}, false},
      {2, 2, {Y, Y, S, S, 0xF002, Y * 3 / 2, Y, Y / 4}, false},
      {3, 3, {Y, Y, S, S, 0xF006, Y * 3 / 2, Y, Y / 4}, false},
      {4, 4, {Y * 5 / 4, Y, S, S / 2, 0xF004, Y * 3 / 2, Y, Y / 4}, false},
      {5, 5, {2 * Y, Y * 5 / 2, 2 * S, S, 0xE010, 3 * Y, 2 * Y, Y / 2}, false},
      {6, 6, {2 * Y, Y * 5 / 2, 2 * S, S, 0xE050, 3 * Y, 2 * Y, Y / 2}, false},
      {9, 9, {2 * Y, 2 * Y, 2 * S, 2 * S, 0xE012, 3 * Y, 2 * Y, Y / 2}, false},
      {10, 10, {2 * Y, 2 * Y, 2 * S, 2 * S, 0xE052, 3 * Y, 2 * Y, Y / 2}, false},
      {13, 13, {2 * Y, 2 * Y, 2 * S, 2 * S, 0xE016, 3 * Y, 2 * Y, Y / 2}, false},
      {14, 14, {2 * Y, 2 * Y, 2 * S, 2 * S, 0xE056, 3 * Y, 2 * Y, Y / 2}, false},
      {17, 17, {Y * 5 / 2, 2 * Y, 2 * S, S, 0xE010, 3 * Y, 2 * Y, Y / 2}, false},
      {18, 18, {Y * 5 / 2, 2 * Y, 2 * S, S, 0xE050, 3 * Y, 2 * Y, Y / 2}, false},
      {21, 21, {Y, Y * 3 / 2, S, 2 * S, 0xF000, 2 * Y, Y, Y / 2}, false},
      {22, 22, {Y, Y, S, 2 * S, 0xF002, 2 * Y, Y, 0}, false},
      {23, 23, {Y, Y, S, 2 * S, 0xF006, 2 * Y, Y, 0}, false},
      {24, 24, {Y * 3 / 2, Y, S, 2 * S, 0xF000, 2 * Y, Y, Y / 2}, false},
      {25, 25, {2 * Y, 2 * Y, 2 * S, S, 0xF001, 2 * Y, 2 * Y, 0}, false},
      {26, 26, {2 * Y, 2 * Y, 2 * S, S, 0xF005, 2 * Y, 2 * Y, 0}, false},
      {27, 27, {2 * Y, 2 * Y, 2 * S, S, 0xF009, 2 * Y, 2 * Y, 0}, false},
      {28, 28, {2 * Y, 2 * Y, 2 * S, S, 0xF00D, 2 * Y, 2 * Y, 0}, false},
      {29, 29, {2 * Y, 3 * Y, 2 * S, 2 * S, 0xF010, 4 * Y, 2 * Y, Y}, false},
      {30, 30, {2 * Y, 3 * Y, 2 * S, 2 * S, 0xF050, 4 * Y, 2 * Y, Y}, false},
      {33, 33, {2 * Y, 2 * Y, 2 * S, 4 * S, 0xF012, 4 * Y, 2 * Y, 0}, false},
      {34, 34, {2 * Y, 2 * Y, 2 * S, 4 * S, 0xF052, 4 * Y, 2 * Y, 0}, false},
      {37, 37, {2 * Y, 2 * Y, 2 * S, 4 * S, 0xF016, 4 * Y, 2 * Y, 0}, false},
      {38, 38, {2 * Y, 2 * Y, 2 * S, 4 * S, 0xF056, 4 * Y, 2 * Y, 0}, false},
      {41, 41, {3 * Y, 2 * Y, 2 * S, 2 * S, 0xF010, 4 * Y, 2 * Y, Y}, false},
      {42, 42, {3 * Y, 2 * Y, 2 * S, 2 * S, 0xF050, 4 * Y, 2 * Y, Y}, false},
      {61, 72, {4 * Y, 4 * Y, 4 * S, 0, 0x10F000, 4 * Y, 4 * Y, 0}, false},
      {73, 96, {4 * Y, 4 * Y, 4 * S, 0, 0x10F050, 4 * Y, 4 * Y, 0}, false},
      {97, 102, {3 * Y, 3 * Y, 3 * S, 0, 0x10F000, 3 * Y, 3 * Y, 0}, false},
      {103, 132, {2 * Y, 2 * Y, 2 * S, 0, 0x10F000, 2 * Y, 2 * Y, 0}, false},
      {133, 144, {Y, Y, S, 0, 0x10F000, Y, Y, 0}, false},
      {145, 150, {2 * Y, 2 * Y, 2 * S, 0, 0x10F000, 2 * Y, 2 * Y, 0}, false},
      {151, 153, {Y, Y, S, 0, 0x10F000, Y, Y, 0}, false},
      // Compressed sources take the default row.
      {154, 243, {0, 0, S, 0, 0xF000, 0, 0, 0}, false},
  };
  // 45-58 are missing from the table above and come from here. Where they land in the vector does
  // not matter, because the tests treat each row on its own.
  AddPacked16(0xF011, S, [&](const LayoutRow &row) { r.push_back(row); });
  return r;
}

// Not the TIDE627 table with another prefix. Several chroma strides differ as well: 21 has S / 2
// here and 2 x S there, and 25-28 have 0 here and S there. Values must not be copied from one
// table to the other without a check.
std::vector<LayoutRow> Tide677Rows() {
  // The size of the single RGB plane. 61-96 also use it for both chroma offsets, pointing to the
  // end of the plane, whereas the four-byte formats from 253 on expect offsets of 0.
  constexpr uint32_t kRgb = RH; // R x height
  // Words in rows with add_order leave bits 19-16 clear, and the test fills them in. Format 167 is
  // entry 13 % 12 = 1 of kPattern, order 1, so 0x14000010 becomes 0x14010010. That is why 154-225
  // are split around 167, 177, 191, 201, 215 and 225 without repeating the order in each word.
  std::vector<LayoutRow> r = {
      {1, 1, {Y, Y * 5 / 4, S, S / 2, 0x1000F000, Y * 3 / 2, Y, Y / 4}, false},
      {2, 2, {Y, Y, S, S, 0x1000F002, Y * 3 / 2, Y, Y / 4}, false},
      {3, 3, {Y, Y, S, S, 0x1000F006, Y * 3 / 2, Y, Y / 4}, false},
      {4, 4, {Y * 5 / 4, Y, S, S / 2, 0x1000F000, Y * 3 / 2, Y, Y / 4}, false},
      {5, 5, {2 * Y, Y * 5 / 2, 2 * S, S, 0x1000E010, 3 * Y, 2 * Y, Y / 2}, false},
      {6, 6, {2 * Y, Y * 5 / 2, 2 * S, S, 0x1000E050, 3 * Y, 2 * Y, Y / 2}, false},
      {9, 9, {2 * Y, 2 * Y, 2 * S, 2 * S, 0x1000E012, 3 * Y, 2 * Y, Y / 2}, false},
      {10, 10, {2 * Y, 2 * Y, 2 * S, 2 * S, 0x1000E052, 3 * Y, 2 * Y, Y / 2}, false},
      {13, 13, {2 * Y, 2 * Y, 2 * S, 2 * S, 0x1000E016, 3 * Y, 2 * Y, Y / 2}, false},
      {14, 14, {2 * Y, 2 * Y, 2 * S, 2 * S, 0x1000E056, 3 * Y, 2 * Y, Y / 2}, false},
      {17, 17, {Y * 5 / 2, 2 * Y, 2 * S, S, 0x1000E010, 3 * Y, 2 * Y, Y / 2}, false},
      {18, 18, {Y * 5 / 2, 2 * Y, 2 * S, S, 0x1000E050, 3 * Y, 2 * Y, Y / 2}, false},
      {21, 21, {Y, Y * 3 / 2, S, S / 2, 0x2000F000, 2 * Y, Y, Y / 2}, false},
      {22, 22, {Y, Y, S, S, 0x2000F002, 2 * Y, Y, 0}, false},
      {23, 23, {Y, Y, S, S, 0x2000F006, 2 * Y, Y, 0}, false},
      {24, 24, {Y * 3 / 2, Y, S, S / 2, 0x2000F000, 2 * Y, Y, Y / 2}, false},
      {25, 25, {2 * Y, 2 * Y, 2 * S, 0, 0x2000F001, 2 * Y, 2 * Y, 0}, false},
      {26, 26, {2 * Y, 2 * Y, 2 * S, 0, 0x2000F005, 2 * Y, 2 * Y, 0}, false},
      {27, 27, {2 * Y, 2 * Y, 2 * S, 0, 0x2000F009, 2 * Y, 2 * Y, 0}, false},
      {28, 28, {2 * Y, 2 * Y, 2 * S, 0, 0x2000F00D, 2 * Y, 2 * Y, 0}, false},
      {29, 29, {2 * Y, 3 * Y, 2 * S, S, 0x2000E010, 4 * Y, 2 * Y, Y}, false},
      {30, 30, {2 * Y, 3 * Y, 2 * S, 2 * S, 0x2000E050, 4 * Y, 2 * Y, Y}, false},
      {33, 33, {2 * Y, 2 * Y, 2 * S, 4 * S, 0x2000E012, 4 * Y, 2 * Y, 0}, false},
      {34, 34, {2 * Y, 2 * Y, 2 * S, 4 * S, 0x2000E052, 4 * Y, 2 * Y, 0}, false},
      {37, 37, {2 * Y, 2 * Y, 2 * S, 4 * S, 0x2000E016, 4 * Y, 2 * Y, 0}, false},
      {38, 38, {2 * Y, 2 * Y, 2 * S, 4 * S, 0x2000E056, 4 * Y, 2 * Y, 0}, false},
      {41, 41, {3 * Y, 2 * Y, 2 * S, 2 * S, 0x2000E010, 4 * Y, 2 * Y, Y}, false},
      {42, 42, {3 * Y, 2 * Y, 2 * S, 2 * S, 0x2000E050, 4 * Y, 2 * Y, Y}, false},
      {61, 72, {kRgb, kRgb, R, 0, 0x4010F000, kRgb, kRgb, 0}, true},
      {73, 96, {kRgb, kRgb, R, 0, 0x4010C050, kRgb, kRgb, 0}, true},
      // Compressed RGB: the default row with the component order, or for
      // the six formats below no strides and no endian field.
      {154, 166, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, true},
      {167, 167, {0, 0, 0, 0, 0x14000010, 0, 0, 0}, true},
      {168, 176, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, true},
      {177, 177, {0, 0, 0, 0, 0x14000010, 0, 0, 0}, true},
      {178, 190, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, true},
      {191, 191, {0, 0, 0, 0, 0x14000010, 0, 0, 0}, true},
      {192, 200, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, true},
      {201, 201, {0, 0, 0, 0, 0x14000010, 0, 0, 0}, true},
      {202, 214, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, true},
      {215, 215, {0, 0, 0, 0, 0x14000010, 0, 0, 0}, true},
      {216, 224, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, true},
      {225, 225, {0, 0, 0, 0, 0x14000010, 0, 0, 0}, true},
      {226, 243, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, false},
      // 4:4:4 three planes, 8-bit.
      {247, 247, {Y, 2 * Y, S, S, 0x3000F000, 3 * Y, Y, Y}, false},
      {248, 248, {2 * Y, Y, S, S, 0x3000F000, 3 * Y, Y, Y}, false},
      {249, 249, {0, Y, S, S, 0x3000F000, 3 * Y, Y, Y}, false},
      {250, 250, {0, 2 * Y, S, S, 0x3000F000, 3 * Y, Y, Y}, false},
      {251, 251, {Y, 0, S, S, 0x3000F000, 3 * Y, Y, Y}, false},
      {252, 252, {2 * Y, 0, S, S, 0x3000F000, 3 * Y, Y, Y}, false},
      {253, 264, {0, 0, R, 0, 0x3D10C001, kRgb, kRgb, 0}, true},
      {265, 265, {0, 0, S, 0, 0x0000F000, Y, Y, 0}, false},
      // 4:4:4 three planes, 16-bit.
      {266, 266, {2 * Y, 4 * Y, 2 * S, 2 * S, 0x3000E010, 6 * Y, 2 * Y, 2 * Y}, false},
      {267, 267, {4 * Y, 2 * Y, 2 * S, 2 * S, 0x3000E010, 6 * Y, 2 * Y, 2 * Y}, false},
      {268, 268, {0, 2 * Y, 2 * S, 2 * S, 0x3000E010, 6 * Y, 2 * Y, 2 * Y}, false},
      {269, 269, {0, 4 * Y, 2 * S, 2 * S, 0x3000E010, 6 * Y, 2 * Y, 2 * Y}, false},
      {270, 270, {2 * Y, 0, 2 * S, 2 * S, 0x3000E010, 6 * Y, 2 * Y, 2 * Y}, false},
      {271, 271, {4 * Y, 0, 2 * S, 2 * S, 0x3000E010, 6 * Y, 2 * Y, 2 * Y}, false},
      {272, 283, {0, 0, R, 0, 0x3D10C011, kRgb, kRgb, 0}, true},
      {284, 284, {0, 0, 2 * S, 0, 0x0000F010, 2 * Y, 2 * Y, 0}, false},
      {285, 285, {2 * Y, 4 * Y, 2 * S, 2 * S, 0x3000E050, 6 * Y, 2 * Y, 2 * Y}, false},
      {286, 286, {4 * Y, 2 * Y, 2 * S, 2 * S, 0x3000E050, 6 * Y, 2 * Y, 2 * Y}, false},
      {287, 287, {0, 2 * Y, 2 * S, 2 * S, 0x3000E050, 6 * Y, 2 * Y, 2 * Y}, false},
      {288, 288, {0, 4 * Y, 2 * S, 2 * S, 0x3000E050, 6 * Y, 2 * Y, 2 * Y}, false},
      {289, 289, {2 * Y, 0, 2 * S, 2 * S, 0x3000E050, 6 * Y, 2 * Y, 2 * Y}, false},
      {290, 290, {4 * Y, 0, 2 * S, 2 * S, 0x3000E050, 6 * Y, 2 * Y, 2 * Y}, false},
      {291, 302, {0, 0, R, 0, 0x3D10C011, kRgb, kRgb, 0}, true},
      {303, 303, {0, 0, 2 * S, 0, 0x0000E050, 2 * Y, 2 * Y, 0}, false},
      {304, 315, {0, 0, 0, 0, 0x2800F000, 0, 0, 0}, false},
      {316, 327, {0, 0, S, 0, 0x0000F000, 0, 0, 0}, false},
  };
  // The same eight formats as for TIDE627, with 0x2000 in the upper half of the word: 58 becomes
  // 0x2000F05D.
  AddPacked16(0x2000F011, S, [&](const LayoutRow &row) { r.push_back(row); });
  return r;
}

// Compressed-source sizes at 1000 x 600, L and K tiles:
//   RGB mode 1: L 125 x 75 = 9375, A(L) 9472; mode 2: 63 x 150 = 9450,
//   A(L) 9472; mode 3: 32 x 300 = 9600, A(L) 9728.
//   YUV mode 1: L 32 x 75 = 2400 (A 2560); planar K 16 x 38 = 608 (A 768),
//   interleaved K 32 x 38 = 1216 (A 1280). Modes 2 and 3: L 2400, planar
//   K 600 (A 768), interleaved K 1200 (A 1280).
constexpr uint32_t kRgbFrame1 = 9472 + 256 * 9375, kRgbFrame2 = 9472 + 256 * 9450,
                   kRgbFrame3 = 9728 + 256 * 9600;

// Expected conversions for TIDE627. Compressed RGB has no chroma tiles, so Cb, Cr and the frame
// size share one value: format 154 gives 9472 + 256 x 9375 = 2409472.
std::vector<KldicRow> Tide627KldicRows() {
  // k10 contains the two-plane value: 0x52 is 0x50 with 2 added. In the compressed YUV rows the
  // flags are written out, and 228 and 229 have bit 2 on top of the values of 227 and 226: 6
  // against 2, and 7 against 3.
  constexpr uint32_t kPlanes2 = 2, k10 = 0x52; // two planes, 10-bit
  // Uncompressed YUV needs no conversion, so just the plane word is not 0. The two leading zeros
  // are placeholders for the range.
  std::vector<KldicRow> r = YuvRuns({0, 0, 0, 0, kPlanes2, 0, 0, 0, 0});
  // Format 226 traced: L 2400 and K 608 give A(L) = 2560 and A(K) = 768. Cb = 2560 + 614400 + 768
  // = 617728, Cr = 2560 + 1536 + 256 x 3008 = 774144, and the frame is 2560 + 1536 + 614400 +
  // 311296 = 929792. Format 229 has the same numbers with Cb and Cr exchanged.
  r.insert(r.end(), {
                        {61, 72, 3, 12, kPlanes2, 0, 0, 0, 0},
                        {73, 78, 3, 60, k10, 0, 0, 0, 0},
                        {79, 84, 3, 93, k10, 0, 0, 0, 0},
                        {85, 90, 3, 60, k10, 0, 0, 0, 0},
                        {91, 96, 3, 93, k10, 0, 0, 0, 0},
                        {97, 102, 3, 127, kPlanes2, 0, 0, 0, 0},
                        {103, 108, 3, 5, kPlanes2, 0, 0, 0, 0},
                        {109, 114, 3, 4, kPlanes2, 0, 0, 0, 0},
                        {115, 120, 3, 83, kPlanes2, 0, 0, 0, 0},
                        {121, 132, 3, 2, kPlanes2, 0, 0, 0, 0},
                        {133, 144, 3, 1, kPlanes2, 0, 0, 0, 0},
                        {145, 150, 3, 7, kPlanes2, 0, 0, 0, 0},
                        {151, 153, 3, 0, kPlanes2, 0, 0, 0, 0},
                        {154, 165, 1, 12, kPlanes2, 9472, kRgbFrame1, kRgbFrame1, kRgbFrame1},
                        {166, 171, 1, 60, k10, 9472, kRgbFrame1, kRgbFrame1, kRgbFrame1},
                        {172, 177, 1, 93, k10, 9472, kRgbFrame1, kRgbFrame1, kRgbFrame1},
                        {178, 189, 2, 12, kPlanes2, 9472, kRgbFrame2, kRgbFrame2, kRgbFrame2},
                        {190, 195, 2, 60, k10, 9472, kRgbFrame2, kRgbFrame2, kRgbFrame2},
                        {196, 201, 2, 93, k10, 9472, kRgbFrame2, kRgbFrame2, kRgbFrame2},
                        {202, 213, 3, 12, kPlanes2, 9728, kRgbFrame3, kRgbFrame3, kRgbFrame3},
                        {214, 219, 3, 60, k10, 9728, kRgbFrame3, kRgbFrame3, kRgbFrame3},
                        {220, 225, 3, 93, k10, 9728, kRgbFrame3, kRgbFrame3, kRgbFrame3},
                        // Cb = A(L) + 256 L + A(K), Cr = A(L) + 2 A(K) + 256 (L + K),
                        // frame = A(L) + 2 A(K) + 256 L + 512 K.
                        {226, 226, 1, 56, 3, 2560, 617728, 774144, 929792},
                        {227, 227, 1, 54, 2, 2560, 618240, 930816, 1242112},
                        {228, 228, 1, 55, 6, 2560, 618240, 930816, 1242112},
                        {229, 229, 1, 57, 7, 2560, 774144, 617728, 929792},
                        {230, 230, 2, 56, 3, 2560, 617728, 772096, 925696},
                        {231, 231, 2, 54, 2, 2560, 618240, 926720, 1233920},
                        {232, 232, 2, 55, 6, 2560, 618240, 926720, 1233920},
                        {233, 233, 2, 57, 7, 2560, 772096, 617728, 925696},
                        {234, 234, 3, 56, 3, 2560, 617728, 772096, 925696},
                        {235, 235, 3, 54, 2, 2560, 618240, 926720, 1233920},
                        {236, 236, 3, 55, 6, 2560, 618240, 926720, 1233920},
                        {237, 237, 3, 57, 7, 2560, 772096, 617728, 925696},
                        {238, 238, 1, 94, 2, 2560, 618240, 930816, 1242112},
                        {239, 239, 1, 95, 6, 2560, 618240, 930816, 1242112},
                        {240, 240, 2, 94, 2, 2560, 618240, 926720, 1233920},
                        {241, 241, 2, 95, 6, 2560, 618240, 926720, 1233920},
                        {242, 242, 3, 94, 2, 2560, 618240, 926720, 1233920},
                        {243, 243, 3, 95, 6, 2560, 618240, 926720, 1233920},
                    });
  return r;
}

// TIDE677 frame = A(L) + 256 L + P (A(K) + 256 K): P = 2 for three planes,
// 1 for interleaved chroma and the formats from 304 on.
std::vector<KldicRow> Tide677KldicRows() {
  // Both go into the low bits of the conversion word, not into a plane word as for TIDE627: 229
  // ends in 1 and 228 in 2.
  constexpr uint32_t kCrFirst = 1, kSwap = 2;
  // All zeros: an uncompressed YUV source is expected to give a conversion word of 0 and no
  // offsets.
  std::vector<KldicRow> r = YuvRuns({0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Codes and sizes are not those of TIDE627 throughout: 166 has code 14 here and 60 there. Format
  // 227 counts its interleaved plane once, so the frame is 2560 + 614400 + 1280 + 311296 = 929536
  // instead of 1242112. The rows leave out 307, 311 and 315-321, which the conversion test appends
  // before it checks coverage.
  r.insert(r.end(), {
                        {61, 96, 0, 0, 0, 0, 0, 0, 0},
                        {154, 165, 1, 12, 0, 9472, kRgbFrame1, kRgbFrame1, kRgbFrame1},
                        {166, 171, 1, 14, 0, 9472, kRgbFrame1, kRgbFrame1, kRgbFrame1},
                        {172, 177, 1, 85, 0, 9472, kRgbFrame1, kRgbFrame1, kRgbFrame1},
                        {178, 189, 2, 12, 0, 9472, kRgbFrame2, kRgbFrame2, kRgbFrame2},
                        {190, 195, 2, 14, 0, 9472, kRgbFrame2, kRgbFrame2, kRgbFrame2},
                        {196, 201, 2, 85, 0, 9472, kRgbFrame2, kRgbFrame2, kRgbFrame2},
                        {202, 213, 3, 12, 0, 9728, kRgbFrame3, kRgbFrame3, kRgbFrame3},
                        {214, 219, 3, 14, 0, 9728, kRgbFrame3, kRgbFrame3, kRgbFrame3},
                        {220, 225, 3, 85, 0, 9728, kRgbFrame3, kRgbFrame3, kRgbFrame3},
                        {226, 226, 1, 56, 0, 2560, 617728, 774144, 929792},
                        {227, 227, 1, 54, 0, 2560, 618240, 930816, 929536},
                        {228, 228, 1, 55, kSwap, 2560, 618240, 930816, 929536},
                        {229, 229, 1, 57, kCrFirst, 2560, 774144, 617728, 929792},
                        {230, 230, 2, 56, 0, 2560, 617728, 772096, 925696},
                        {231, 231, 2, 54, 0, 2560, 618240, 926720, 925440},
                        {232, 232, 2, 55, kSwap, 2560, 618240, 926720, 925440},
                        {233, 233, 2, 57, kCrFirst, 2560, 772096, 617728, 925696},
                        {234, 234, 3, 56, 0, 2560, 617728, 772096, 925696},
                        {235, 235, 3, 54, 0, 2560, 618240, 926720, 925440},
                        {236, 236, 3, 55, kSwap, 2560, 618240, 926720, 925440},
                        {237, 237, 3, 57, kCrFirst, 2560, 772096, 617728, 925696},
                        {238, 238, 1, 94, 0, 2560, 618240, 930816, 929536},
                        {239, 239, 1, 95, kSwap, 2560, 618240, 930816, 929536},
                        {240, 240, 2, 94, 0, 2560, 618240, 926720, 925440},
                        {241, 241, 2, 95, kSwap, 2560, 618240, 926720, 925440},
                        {242, 242, 3, 94, 0, 2560, 618240, 926720, 925440},
                        {243, 243, 3, 95, kSwap, 2560, 618240, 926720, 925440},
                        // Uncompressed 4:4:4, four-byte RGB and luma-only sources.
                        {247, 303, 0, 0, 0, 0, 0, 0, 0},
                        // Cb = Cr = A(L) + 256 L + A(K). L and K: 304-312 2400 and 2400;
                        // 306 4725 and 4725; 310, 314 4800 and 4800; 322 2400 and 4725;
                        // 323, 324 2400 and 4800; 325 4725 and 9375; 326 4800 and 9450;
                        // 327 4800 and 9600.
                        {304, 304, 1, 97, kSwap, 2560, 619520, 619520, 1233920},
                        {305, 305, 1, 103, 0, 2560, 619520, 619520, 1233920},
                        {306, 306, 1, 100, kSwap, 4864, 1219328, 1219328, 2428928},
                        {308, 308, 2, 97, kSwap, 2560, 619520, 619520, 1233920},
                        {309, 309, 2, 103, 0, 2560, 619520, 619520, 1233920},
                        {310, 310, 2, 100, kSwap, 4864, 1238528, 1238528, 2467328},
                        {312, 312, 3, 97, kSwap, 2560, 619520, 619520, 1233920},
                        {313, 313, 3, 103, 0, 2560, 619520, 619520, 1233920},
                        {314, 314, 3, 100, kSwap, 4864, 1238528, 1238528, 2467328},
                        {322, 322, 1, 98, kSwap, 2560, 621824, 621824, 1831424},
                        {323, 323, 2, 98, kSwap, 2560, 621824, 621824, 1850624},
                        {324, 324, 3, 98, kSwap, 2560, 621824, 621824, 1850624},
                        {325, 325, 1, 102, kSwap, 4864, 1223936, 1223936, 3623936},
                        {326, 326, 2, 102, kSwap, 4864, 1243136, 1243136, 3662336},
                        {327, 327, 3, 102, kSwap, 4864, 1243392, 1243392, 3700992},
                    });
  return r;
}

TEST(Tide627SourceRows, EveryAcceptedFormat) {
  const std::vector<LayoutRow> rows = Tide627Rows();
  // Runs before the loop because the loop visits just the formats that have rows. Without it, a
  // newly accepted format would pass unnoticed.
  ExpectRowsCoverTheAcceptedFormats(rows, tide627_source::Accepts);
  for (const LayoutRow &row : rows)
    for (uint32_t f = row.first; f <= row.last; ++f) {
      // Attaches the format to failures reported inside ExpectLayout, which would otherwise not
      // show which member of a run was at fault.
      SCOPED_TRACE("format " + std::to_string(f));
      ExpectLayout(tide627_source::SourceLayout(f, kWidth, kHeight), row.expected);
    }
}

TEST(Tide627SourceRows, EveryAcceptedFormatsConversion) {
  const std::vector<KldicRow> rows = Tide627KldicRows();
  ExpectRowsCoverTheAcceptedFormats(rows, tide627_source::Accepts);
  for (const KldicRow &row : rows)
    for (uint32_t f = row.first; f <= row.last; ++f) {
      SCOPED_TRACE("format " + std::to_string(f));
      const uint8_t order = tide627_source::RgbOrder(f);
      // The order is checked by itself first, so a wrong order is reported as such and not merely
      // as a wrong conversion word further down.
      EXPECT_EQ(order, Tide627Order(f));
      const Kldic k = tide627_source::KldicLayout(f, kWidth, kHeight);
      // Bit 8 direct RGB, bits 13-12 mode, 23-16 code, 27-24 order, 31 on
      // for every RGB and compressed source.
      const bool rgb_direct = f >= 61 && f <= 153;
      // Format 80 traced: bit 31, order 13 at bits 27-24, code 93 = 0x5D, mode 3 and the direct
      // bit give 0x8D5D3100. The shifts bind tighter than the ORs, so just the conditional parts
      // need parentheses.
      const uint32_t conversion = (f >= 61 ? 1u << 31 : 0) | Tide627Order(f) << 24 |
                                  row.code << 16 | row.mode << 12 | (rgb_direct ? 1u << 8 : 0);
      // An old word of 0 makes the result consist solely of what the function sets. ConversionWord
      // and PlaneWord also carry over some bits of the old word, which source_format_test.cpp
      // checks.
      EXPECT_EQ(tide627_source::ConversionWord(k, order, 0), conversion);
      EXPECT_EQ(tide627_source::PlaneWord(k, 0), row.flags);
      EXPECT_EQ(k.luma_base, row.luma_base);
      EXPECT_EQ(k.cb_offset, row.cb);
      EXPECT_EQ(k.cr_offset, row.cr);
      EXPECT_EQ(k.frame_size, row.frame);
    }
}

TEST(Tide677SourceRows, EveryAcceptedFormat) {
  const std::vector<LayoutRow> rows = Tide677Rows();
  ExpectRowsCoverTheAcceptedFormats(rows, tide677_source::Accepts);
  for (const LayoutRow &row : rows)
    for (uint32_t f = row.first; f <= row.last; ++f) {
      SCOPED_TRACE("format " + std::to_string(f));
      // A copy, because the row is shared by its whole run. Adding the order to the row itself
      // would mix the orders of successive formats.
      Layout expected = row.expected;
      if (row.add_order)
        expected.format_word |= static_cast<uint32_t>(Tide677Order(f)) << 16;
      ExpectLayout(tide677_source::SourceLayout(f, kWidth, kHeight), expected);
    }
}

TEST(Tide677SourceRows, EveryAcceptedFormatsConversion) {
  // Not const, unlike in the other tests, because the rows without a conversion are still to be
  // added.
  std::vector<KldicRow> rows = Tide677KldicRows();
  // 307, 311, 315 and 316-321 have no conversion row: their word carries
  // the component order (0) only.
  for (uint32_t f : {307u, 311u, 315u})
    rows.push_back({f, f, 0, 0, 0, 0, 0, 0, 0});
  rows.push_back({316, 321, 0, 0, 0, 0, 0, 0, 0});
  // Has to follow the additions: before them nine accepted formats, 307, 311, 315 and 316-321,
  // would be counted in no row.
  ExpectRowsCoverTheAcceptedFormats(rows, tide677_source::Accepts);
  for (const KldicRow &row : rows)
    for (uint32_t f = row.first; f <= row.last; ++f) {
      SCOPED_TRACE("format " + std::to_string(f));
      const uint8_t order = tide677_source::RgbOrder(f);
      EXPECT_EQ(order, Tide677Order(f));
      const Kldic k = tide677_source::KldicLayout(f, kWidth, kHeight);
      // Here the mode is enough, since uncompressed RGB has mode 0 in the TIDE677 table.
      const bool compressed = row.mode != 0;
      // The order is included for uncompressed sources too, so 62 expects 0x01000000. For 228 the
      // parts are bit 31, code 55 = 0x37, mode 1 and the swap flag 2, together 0x80371002.
      const uint32_t conversion = (compressed ? 1u << 31 : 0) | Tide677Order(f) << 24 |
                                  row.code << 16 | row.mode << 12 | row.flags;
      // Takes the format as well as the description, and no old word, so the whole result is
      // compared.
      EXPECT_EQ(tide677_source::ConversionWord(f, k, order), conversion);
      EXPECT_EQ(k.luma_base, row.luma_base);
      EXPECT_EQ(k.cb_offset, row.cb);
      EXPECT_EQ(k.cr_offset, row.cr);
      EXPECT_EQ(k.frame_size, row.frame);
    }
}

} // namespace
