/*
 * Serves constant descriptors of the embedded OpenCL data by computing a position in one table
 * expanded from the .def list, so the order of that list is part of the contract. The getters
 * return references into the static table without looking at the data pointer. A caller must pass
 * the result to isOpenCLEmbeddedDataBuilt before reading the data.
 */
#include "api/OpenCLEmbeddedData.h"

#include "OCLPrecompiledHeaders.h"
#include "api/ocl/OCLBuiltinDeclarations.h"
#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/Twine.h"

#include <iterator>

using namespace llvm;

namespace pxc {
namespace {

constexpr OpenCLEmbeddedData Descriptors[] = {
#define OPENCL_EMBEDDED_DATA(IsText, FP64, Band, Target, Data, Size)                               \
  {Data, Size, IsText, FP64, OpenCLVersionBand::Band, OpenCLEmbeddedTarget::Target},
#include "api/OpenCLEmbeddedData.def"
};
// This catches an added or removed entry, not a reordered one: 2 texts plus 2 * 3 * 2 headers make
// 14.
static_assert(std::size(Descriptors) == 14, "OpenCL embedded data descriptors out of step");

constexpr unsigned NumBands = 3;
constexpr unsigned NumTargets = 2;

} // namespace

ArrayRef<OpenCLEmbeddedData> getOpenCLEmbeddedData() { return Descriptors; }

OpenCLVersionBand getOpenCLVersionBand(unsigned Version) {
  if (Version < 200)
    return OpenCLVersionBand::CL12;
  if (Version < 300)
    return OpenCLVersionBand::CL20;
  return OpenCLVersionBand::CL30;
}

const OpenCLEmbeddedData &getOpenCLBuiltinDeclarations(bool FP64) { return Descriptors[FP64]; }

const OpenCLEmbeddedData &getOpenCLPrecompiledHeader(bool FP64, OpenCLVersionBand Band,
                                                     OpenCLEmbeddedTarget Target) {
  // Any stands for the narrowest choice: the first band, the 32-bit device.
  const unsigned BandIndex = Band == OpenCLVersionBand::Any ? 0 : unsigned(Band) - 1;
  const unsigned TargetIndex = Target == OpenCLEmbeddedTarget::ZYT64 ? 1 : 0;
  // Device varies fastest, then band, then fp64: fp64 with CL20 and ZYT64 gives 2 + (3 + 1) * 2 +
  // 1 = 11.
  return Descriptors[2 + (FP64 * NumBands + BandIndex) * NumTargets + TargetIndex];
}

bool isOpenCLEmbeddedDataBuilt(const OpenCLEmbeddedData &Data, LLVMContext &Ctx) {
  if (Data.data)
    return true;
  // Both name tables are indexed by enum value, so Any adds nothing.
  static const char *const BandNames[] = {"", ", OpenCL 1.2", ", OpenCL 2.0", ", OpenCL 3.0"};
  static const char *const TargetNames[] = {"", ", zyt", ", zyt64"};
  reportCompileError(Ctx, Twine("Internal error: no embedded OpenCL built-in ") +
                              (Data.isText ? "declarations" : "precompiled header") + " (" +
                              (Data.hasFP64 ? "with" : "without") + " fp64" +
                              BandNames[unsigned(Data.band)] + TargetNames[unsigned(Data.target)] +
                              ") in this build.");
  return false;
}

} // namespace pxc
