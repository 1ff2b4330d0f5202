// The GLSL sampler or image type of an image type: the translator picks the
// texture built-ins' name suffix from it.
#include "spirv/model/BilSettings.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

namespace pxc {

namespace {

constexpr uint32_t DimBuffer = 5, DimSubpassData = 6, DimTileImageData = 4173;
// Distinct bits, so that their sum is the switch key below: an arrayed depth image gives 1 | 2 =
// 3.
constexpr uint32_t FlagArrayed = 1, FlagDepth = 2, FlagMultisampled = 4;

// Tables of 21 entries are indexed by column + 7 * row (row 0 float, 1 int,
// 2 unsigned), of 7 by column, of 3 by row. 0: no such type.
const uint32_t SamplerPlain[21] = {40, 41, 42,  43, 74, 77, 136, 66, 67, 68, 69,
                                   75, 78, 137, 66, 67, 68, 69,  75, 79, 138};
const uint32_t SamplerArrayed[21] = {51, 52, 0, 63, 0,  0, 0,  53, 54, 0, 64,
                                     0,  0,  0, 55, 56, 0, 65, 0,  0,  0};
const uint32_t SamplerDepth[7] = {44, 45, 0, 46, 47, 0, 0};
const uint32_t SamplerDepthArrayed[7] = {48, 49, 0, 50, 0, 0, 0};
const uint32_t SamplerMultisampled[3] = {80, 81, 82};
const uint32_t SamplerMultisampledArrayed[3] = {57, 58, 59};
const uint32_t StoragePlain[21] = {92, 86, 89,  101, 95, 98, 139, 93, 87,  90, 102,
                                   96, 99, 140, 94,  88, 91, 103, 97, 100, 141};
const uint32_t StorageArrayed[21] = {104, 110, 0, 107, 0,   0, 0,   105, 111, 0, 108,
                                     0,   0,   0, 106, 112, 0, 109, 0,   0,   0};
const uint32_t StorageMultisampled[3] = {116, 117, 118};
const uint32_t StorageMultisampledArrayed[3] = {113, 114, 115};

// Maps a SPIR-V dimension to a table column. For an unknown one Known is false and the returned 0
// must not be used, since column 0 is 1D.
uint32_t columnOf(uint32_t Dim, bool &Known) {
  Known = true;
  switch (Dim) {
  case 0: // 1D
  case 1: // 2D
  case 2: // 3D
  case 3: // Cube
  case 4: // Rect
    return Dim;
  case DimBuffer:
    // The two columns hold different numbers: a float buffer sampler is 77 in column 5 and 136 in
    // column 6.
    return areTexelBuffersTwoDimensional() ? 6 : 5;
  case DimSubpassData:
  case DimTileImageData:
    // Subpass and tile image data share the 2D column.
    return 1;
  default:
    Known = false;
    return 0;
  }
}

} // namespace

// Picks a table by flags and sampler or storage use, then an entry by column and row. A sampled,
// arrayed 2D image of signed int has row 1 and column 1, so it reads SamplerArrayed[8], which is
// 54. A result of 0 means that no type fits.
uint32_t SpvTypeImage::getGLSLTypeSpecifier() const {
  uint32_t Row = 0;
  if (const auto *Int = spvDynCast<SpvTypeInt>(getSubTypeReference()))
    Row = Int->isSigned() ? 1 : 2;
  bool Known;
  uint32_t Column = columnOf(Props.Dim, Known);
  // Only a Depth of exactly 1 counts as a depth image; SPIR-V also allows 2, for no indication.
  uint32_t Flags = (Props.Arrayed ? FlagArrayed : 0) | (Props.Depth == 1 ? FlagDepth : 0) |
                   (Props.Multisampled ? FlagMultisampled : 0);
  uint32_t Number = 0;
  if (Known) {
    // Subpass data uses the sampler tables whatever its Sampled value; tile image data does so
    // only when Sampled is 1.
    bool Sampler = Props.Sampled == 1 || Props.Dim == DimSubpassData;
    switch (Flags) {
    case 0:
      Number = Sampler ? SamplerPlain[Column + 7 * Row] : StoragePlain[Column + 7 * Row];
      break;
    case FlagArrayed:
      Number = Sampler ? SamplerArrayed[Column + 7 * Row] : StorageArrayed[Column + 7 * Row];
      break;
    case FlagDepth:
      // Only samplers have depth tables, so a storage image flagged as depth is looked up like a
      // plain one.
      Number = Sampler ? SamplerDepth[Column] : StoragePlain[Column + 7 * Row];
      break;
    case FlagDepth | FlagArrayed:
      Number = Sampler ? SamplerDepthArrayed[Column] : StorageArrayed[Column + 7 * Row];
      break;
    case FlagMultisampled:
      // The multisampled tables are indexed by row alone; the dimension plays no part beyond
      // having to be known.
      Number = Sampler ? SamplerMultisampled[Row] : StorageMultisampled[Row];
      break;
    case FlagMultisampled | FlagArrayed:
      Number = Sampler ? SamplerMultisampledArrayed[Row] : StorageMultisampledArrayed[Row];
      break;
    default: // multisampled depth images have no GLSL type
      break;
    }
  }
  // Reached for an unknown dimension, a multisampled depth image or an empty table entry, such as
  // an arrayed 3D image. The failure goes to the compile context if there is one, and the caller
  // still receives 0.
  if (!Number) {
    const SpvModule *M = getModule();
    if (const SpvCompileContext *Context = M ? M->getCompileContext() : nullptr)
      Context->fail("image type '" + getName() + "' has no GLSL sampler or image type");
  }
  return Number;
}

} // namespace pxc
