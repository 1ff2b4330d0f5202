// Module queries and type layout on modules glslang writes from shaders of
// our own (shaders/queries), read through the reader into a context over a
// fake driver's request.
#include "BilFakeDriver.h"
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#ifdef SPV_QUERY_SHADER_DIR

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvShaderQueriesTest : public ::testing::Test {
protected:
  // Errors and Context are built from Ctx and from the address of Driver.Request. Members are
  // constructed in the order of their declaration, so Ctx and Driver have to stay above what uses
  // them.
  SpvShaderQueriesTest() : Errors(Ctx), Context(&Driver.Request, Ctx) {}

  // Reads shaders/queries/Name into the context's module.
  SpvModule &read(const std::string &Name) {
    std::ifstream In(std::string(SPV_QUERY_SHADER_DIR) + "/" + Name + ".spv", std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    Words.assign(Bytes.size() / 4, 0);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    // Each read hands the context a new module, so a reference from an earlier read should not be
    // used after this.
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    EXPECT_TRUE(Reader.read()) << Name << ": " << Errors.text();
    return *Context.getModule();
  }

  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  SpvCompileContext Context;
  std::vector<uint32_t> Words;
};

TEST_F(SpvShaderQueriesTest, WorkgroupSizes) {
  EXPECT_EQ(read("local_size.comp").getWorkgroupSize(), (SpvWorkgroupSize{8, 4, 1}));
  SpvModule &Id = read("local_size_id.comp");
  ASSERT_TRUE(Id.findExecutionMode(38)) << "LocalSizeId";
  // The size is given through ids here, so the query has to look up the constants' values and not
  // return the ids.
  EXPECT_EQ(Id.getWorkgroupSize(), (SpvWorkgroupSize{1, 2, 1})) << "the constants' values";
  SpvModule &BuiltIn = read("workgroup_size.comp");
  EXPECT_TRUE(BuiltIn.findBuiltInObject(25));
  EXPECT_EQ(BuiltIn.getWorkgroupSize(), (SpvWorkgroupSize{16, 2, 1}));
  EXPECT_EQ(BuiltIn.getExecutionModel(), 5u);
}

TEST_F(SpvShaderQueriesTest, GeometryInputPrimitives) {
  // A line has two vertices. A triangle with adjacency has six, its three corners and one
  // neighbouring vertex for each edge.
  EXPECT_EQ(read("lines.geom").getGeometryInputVertexCount(), 2u);
  EXPECT_EQ(read("triangles_adjacency.geom").getGeometryInputVertexCount(), 6u);
}

TEST_F(SpvShaderQueriesTest, PerSampleShading) {
  // The request changes after the module was read, and the answer must change with it: false with
  // one sample, true with four. A result kept from the first call would fail here.
  for (const char *Name : {"sample_input.frag", "subpass.frag"}) {
    SpvModule &M = read(Name);
    Driver.Request.sampleCount = 1;
    EXPECT_FALSE(M.requiresSampleRateShading()) << Name;
    Driver.Request.sampleCount = 4;
    EXPECT_TRUE(M.requiresSampleRateShading()) << Name;
  }
  // The sample count is still 4 from the loop, so the false comes from the shader and not from the
  // request.
  SpvModule &Plain = read("early_return.frag");
  EXPECT_FALSE(Plain.requiresSampleRateShading());
  // The request can force the shading on a shader that does not need it; isSampleRateShading takes
  // this flag into account.
  Driver.Request.forceSampleRateShading = 1;
  EXPECT_TRUE(Plain.isSampleRateShading());
}

TEST_F(SpvShaderQueriesTest, ViewIndex) {
  EXPECT_TRUE(read("view_index.vert").usesViewIndex());
  // From here the request alone changes the answer, and only for the fragment shader:
  // early_return.frag gives true with the flag set and false without it.
  Driver.Request.viewIndex = 1;
  EXPECT_FALSE(read("plain.vert").usesViewIndex()) << "multiview, but not a fragment shader";
  EXPECT_TRUE(read("early_return.frag").usesViewIndex());
  Driver.Request.viewIndex = 0;
  EXPECT_FALSE(read("early_return.frag").usesViewIndex());
}

TEST_F(SpvShaderQueriesTest, ReturnBlocks) {
  SpvModule &M = read("early_return.frag");
  unsigned Returns = 0;
  // Advancing takes two steps: BlockIndex moves past the current block, then next() goes on to the
  // following return block.
  for (SpvReturnBlockIterator It = M.returnBlocks(); !(It == M.returnBlocksEnd());
       ++It.BlockIndex, It.next()) {
    ASSERT_TRUE(It.getBlock());
    EXPECT_TRUE(It.getBlock()->endsInReturn());
    ++Returns;
  }
  EXPECT_EQ(Returns, 2u);
}

// glslang's Offset, ArrayStride and MatrixStride of a scalar block, against
// the layout computed once they are dropped from the model.
TEST_F(SpvShaderQueriesTest, ScalarBlockLayoutMatchesGlslang) {
  enum : int32_t { ArrayStride = 6, MatrixStride = 7, Offset = 35 };
  SpvModule &M = read("scalar_block.comp");
  // The decorations are copied out first because they are the expected values and are about to be
  // erased.
  std::map<SpvType *, uint32_t> Strides;
  std::map<std::pair<SpvTypeStruct *, uint32_t>, uint32_t> Offsets;
  for (SpvObject *Object : M.getTypes()) {
    if (const uint32_t *Stride = Object->findDecorationLiteral(ArrayStride))
      Strides[static_cast<SpvType *>(Object)] = *Stride;
    if (auto *Struct = spvDynCast<SpvTypeStruct>(Object))
      for (uint32_t I = 0; I < Struct->getMemberCount(); ++I)
        if (const uint32_t *Value =
                SpvObject::findDecorationLiteral(Struct->getMemberDecorations(I), Offset))
          Offsets[{Struct, I}] = *Value;
  }
  // Lower bounds, so that the comparison cannot pass by having found nothing to compare.
  ASSERT_GE(Strides.size(), 2u);
  ASSERT_GE(Offsets.size(), 10u);
  // Everything is dropped before anything is computed. A decoration left on an inner type could
  // otherwise supply part of an outer type's layout.
  for (auto &Entry : Strides)
    Entry.first->removeDecoration(ArrayStride);
  for (auto &Entry : Offsets) {
    Entry.first.first->getMemberDecorations(Entry.first.second).erase(Offset);
    // Matrix strides are member decorations; the computed ones are tested
    // through the offsets and the array strides that follow.
    Entry.first.first->getMemberDecorations(Entry.first.second).erase(MatrixStride);
  }
  for (const auto &Entry : Strides)
    EXPECT_EQ(Entry.first->getStride(), Entry.second) << Entry.first->getName();
  for (const auto &Entry : Offsets)
    EXPECT_EQ(Entry.first.first->getMemberOffset(Entry.first.second), Entry.second)
        << Entry.first.first->getName() << " member " << Entry.first.second;
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

} // namespace

#endif
