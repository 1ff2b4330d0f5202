// The table of interface components the following stage reads: its rows,
// the components of captured outputs, the rebuild after a new variable, and
// the slot query over it.
#include "BilFakeDriver.h"
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <cstring>

using namespace pxc;
using namespace pxc::test;

namespace {

// Fills the component tables of a fake driver request, hands that request to a hand-built module
// through a compile context, and asks the module which output components are read. The module
// keeps the table it builds for a query, so the tests set the stage mask, the request's tables and
// the entry point before they ask. Expected masks have one bit per component, so 0xF is a whole
// vec4.
class SpvLocationComponentMaskTest : public SpvModelTest {
protected:
  enum : uint32_t {
    Vertex = 0,
    TessControl = 1,
    ModeXfb = 11,
    StageVertex = 0x1,
    StageTessControl = 0x2,
    StageTessEval = 0x4,
    StageGeometry = 0x8,
    StageFragment = 0x10,
  };

  SpvLocationComponentMaskTest() : Errors(Ctx), Context(&Driver.Request, Ctx) {
    std::memset(Driver.Request.componentTables, 0, sizeof(Driver.Request.componentTables));
    M.setCompileContext(&Context);
  }
  // Context belongs to this class and M to the base, so Context is destroyed first. Detaching it
  // keeps M from holding a dangling pointer during its own destruction.
  ~SpvLocationComponentMaskTest() override { M.setCompileContext(nullptr); }

  SpvEntryPoint *entryPoint(uint32_t Model) {
    return adopt(new SpvEntryPoint(Model, SpvType::getFunctionType(Void, {}), 0));
  }
  // Sets the components Mask of Location in the driver's table Table.
  void setRead(uint32_t Table, uint32_t Location, uint32_t Mask) {
    // A word holds eight locations of four bits. Location 277 lands in word 34, shifted by 20, so
    // mask 0x8 becomes 0x800000. The OR lets several calls add up.
    Driver.Request.componentTables[Table][Location / 8] |= Mask << (Location % 8 * 4);
  }
  // An Output vec4 at Location that transform feedback captures.
  SpvVariable *capturedOutput(uint32_t Location) {
    SpvVariable *V = globalVariable(SpvType::getVectorOf(4, Float32), StorageClassOutput);
    V->setDecoration(SpvDecoration::Location, {SpvOperand::literal(Location)});
    V->setDecoration(SpvDecoration::XfbBuffer, {SpvOperand::literal(0)});
    V->setDecoration(SpvDecoration::Offset, {SpvOperand::literal(0)});
    return V;
  }

  // Members are built in this order: Errors needs Ctx, and Context takes both the address of
  // Driver.Request and Ctx.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  SpvCompileContext Context;
};

TEST_F(SpvLocationComponentMaskTest, RowsComeFromTheNextStagesTables) {
  Driver.Request.stageMask = StageVertex | StageFragment;
  setRead(BIL_COMPONENTS_FRAGMENT, 1, 0x3);
  setRead(BIL_COMPONENTS_FRAGMENT, 277, 0x8);
  entryPoint(Vertex);
  const struct {
    uint32_t Location;
    bool Patch;
    uint32_t Mask;
  } Cases[] = {
      {1, false, 0x3},        {0, false, 0},
      {277, false, 0x8},      {278, false, 0}, // past the interface's locations
      {0xFFFFFFFF, false, 0}, {1, true, 0},    // a vertex module has one row
  };
  for (const auto &C : Cases)
    EXPECT_EQ(M.getLocationComponentMask(C.Location, C.Patch), C.Mask) << C.Location;
  // Neither the huge location nor the missing patch row is an error; both just read as 0.
  EXPECT_TRUE(Errors.errors().empty());
}

TEST_F(SpvLocationComponentMaskTest, TessControlHasAPatchRow) {
  Driver.Request.stageMask = StageVertex | StageTessControl | StageTessEval | StageFragment;
  // Both tables use location 2 with different masks, so an answer taken from the wrong row would
  // show.
  setRead(BIL_COMPONENTS_TESS_EVAL_VERTEX, 2, 0x1);
  setRead(BIL_COMPONENTS_TESS_EVAL_PATCH, 2, 0x4);
  entryPoint(TessControl);
  EXPECT_EQ(M.getLocationComponentMask(2, false), 0x1u);
  EXPECT_EQ(M.getLocationComponentMask(2, true), 0x4u);
}

TEST_F(SpvLocationComponentMaskTest, CapturedOutputsCountAsReadBeforeFragmentOrNothing) {
  // The request's tables stay zero here, so a 0xF can only come from the captured vec4 itself.
  const struct {
    uint32_t StageMask;
    uint32_t Mask;
  } Cases[] = {
      {StageVertex, 0xF},
      {StageVertex | StageFragment, 0xF},
      {StageVertex | StageGeometry | StageFragment, 0}, // the geometry stage reads its own
  };
  for (const auto &C : Cases) {
    // Each case needs a fresh module, since a table built under one stage mask would otherwise
    // answer for the next.
    SpvModule One;
    One.setCompileContext(&Context);
    Driver.Request.stageMask = C.StageMask;
    auto *Main = new SpvEntryPoint(Vertex, SpvType::getFunctionType(One.getVoidType(), {}), 0);
    One.addEntity(Main, 0);
    Main->setExecutionMode(ModeXfb, {});
    SpvType *Vec4 = SpvType::getVectorOf(4, One.getFloatType(32));
    auto *V = new SpvVariable(SpvType::getPointerTo(Vec4, StorageClassOutput), StorageClassOutput,
                              nullptr, nullptr);
    V->setDecoration(SpvDecoration::Location, {SpvOperand::literal(5)});
    V->setDecoration(SpvDecoration::XfbBuffer, {SpvOperand::literal(0)});
    V->setDecoration(SpvDecoration::Offset, {SpvOperand::literal(0)});
    One.addEntity(V, 0);
    EXPECT_EQ(One.getLocationComponentMask(5, false), C.Mask) << C.StageMask;
    EXPECT_EQ(One.getLocationComponentMask(5, true), 0u);
    One.setCompileContext(nullptr);
  }
}

TEST_F(SpvLocationComponentMaskTest, RebuiltAfterAVariableIsAdded) {
  Driver.Request.stageMask = StageVertex | StageFragment;
  entryPoint(Vertex)->setExecutionMode(ModeXfb, {});
  EXPECT_EQ(M.getLocationComponentMask(3, false), 0u);
  EXPECT_TRUE(M.isComponentMaskTableBuilt());
  // The query above left a built table. Adding the variable drops it, and the next query builds
  // one that includes location 3.
  capturedOutput(3);
  EXPECT_FALSE(M.isComponentMaskTableBuilt());
  EXPECT_EQ(M.getLocationComponentMask(3, false), 0xFu);
  // A superseded one no longer counts once the table is built again.
  SpvVariable *Later = capturedOutput(4);
  // Marked before the next query, so the rebuild already sees the variable as superseded.
  Later->setSuperseded(true);
  EXPECT_EQ(M.getLocationComponentMask(4, false), 0u);
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvLocationComponentMaskTest, AnySlotRead) {
  Driver.Request.stageMask = StageVertex | StageFragment;
  setRead(BIL_COMPONENTS_FRAGMENT, 1, 0x2); // slot 5
  entryPoint(Vertex);
  // A slot is location * 4 + component, so location 1, component 1 is slot 5. First 4 with count 2
  // covers it, and a count of 0 covers nothing. For 8 + 0xFFFFFFFF a 32-bit end would wrap to 7;
  // the range must still not reach back to slot 5.
  const struct {
    uint32_t First, Count;
    bool Read;
  } Cases[] = {
      {4, 1, false}, {4, 2, true},          {5, 1, true},           {6, 2, false},
      {0, 0, false}, {0, 0xFFFFFFFF, true}, {8, 0xFFFFFFFF, false}, {0xFFFFFFFF, 2, false},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(M.isAnySlotRead(C.First, C.Count, false), C.Read) << C.First << "+" << C.Count;
  // The same slot asked for in the patch row, which a vertex module does not have.
  EXPECT_FALSE(M.isAnySlotRead(5, 1, true));
}

} // namespace
