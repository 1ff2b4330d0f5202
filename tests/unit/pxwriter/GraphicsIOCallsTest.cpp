//===- GraphicsIOCallsTest.cpp - Stage input/output pseudo-calls ----------===//
//
// The "VEM::" calls of stage inputs, outputs and special registers: the
// instructions of every row of the name table, the barrier's forms by
// scope, semantics and work-group size, the operands of the calls that
// bind their value without an instruction, and the failures.

#include "GraphicsCallFixture.h"

#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"

#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

using IOCall = test::GraphicsCall;
using test::declare;

// One pseudo-call with its expected opcodes. The table of plain calls and the table of calls on
// module variables share this type; the latter also looks at the first opcode, so its rows must
// expect at least one.
struct IORow {
  const char *Name;
  std::string Declaration;
  std::string Body;
  std::vector<uint32_t> Opcodes;
};

// Cuts an argument list at each comma and space, so "i32 2, i32 2, i32 264" gives three pieces
// that still hold type and value. The pieces point into the caller's text and copy nothing, so
// that text has to outlive them.
std::vector<StringRef> split(StringRef Arguments) {
  SmallVector<StringRef, 4> Parts;
  Arguments.split(Parts, ", ");
  // StringRef::split fills a SmallVector, hence the copy into the returned std::vector.
  return {Parts.begin(), Parts.end()};
}

// Related rows can be read against each other. QuantizeToF16 appends 200 and then 198, the
// instructions that GetTrueHalf and GetFakeHalf append singly. SelectBuffer has three candidates,
// 10, 11 and 12, and three groups ending in 190, 142 between the opening 161 and the closing 164;
// the last group starts with 163 instead of 162.
TEST(GraphicsIOCalls, EveryRowWritesItsInstructions) {
  // An empty opcode list is a real expectation here. Anchor, GetVertexID and
  // GetDriverConstantBuffer must append nothing, and the operands that the last two bind are
  // checked in a later test.
  const IORow Rows[] = {
      {"normalize",
       declare("<4 x float> @\"VEM::Normalize\"(<4 x float>)"),
       "%r = call <4 x float> @\"VEM::Normalize\"(<4 x float> %v)",
       {28}},
      {"emit vertex",
       declare("void @\"VEM::EmitVertex\"()"),
       "call void @\"VEM::EmitVertex\"()",
       {211}},
      {"emit on a stream",
       declare("void @\"VEM::EmitStreamVertex\"(i32)"),
       "call void @\"VEM::EmitStreamVertex\"(i32 2)",
       {214}},
      {"end primitive",
       declare("void @\"VEM::EndPrimitive\"()"),
       "call void @\"VEM::EndPrimitive\"()",
       {212}},
      {"end on a stream",
       declare("void @\"VEM::EndStreamPrimitive\"(i32)"),
       "call void @\"VEM::EndStreamPrimitive\"(i32 1)",
       {215}},
      {"discard anywhere in the name",
       declare("void @\"GLSL.VEM::Discard\"()"),
       "call void @\"GLSL.VEM::Discard\"()",
       {136}},
      {"anchor", declare("void @\"VEM::Anchor\"()"), "call void @\"VEM::Anchor\"()", {}},
      {"alpha to coverage",
       declare("float @\"VEM::Alpha2Coverage\"(float)"),
       "%r = call float @\"VEM::Alpha2Coverage\"(float %x)",
       {200}},
      {"true half",
       declare("float @\"VEM::GetTrueHalf\"(float)"),
       "%r = call float @\"VEM::GetTrueHalf\"(float %x)",
       {200}},
      {"fake half",
       declare("float @\"VEM::GetFakeHalf\"(float)"),
       "%r = call float @\"VEM::GetFakeHalf\"(float %x)",
       {198}},
      {"sample position",
       declare("<2 x float> @\"VEM::UpdateSamplePosition\"()"),
       "%r = call <2 x float> @\"VEM::UpdateSamplePosition\"()",
       {190, 190, 0}},
      {"front facing",
       declare("i32 @\"VEM::GetFrontFacing\"()"),
       "%r = call i32 @\"VEM::GetFrontFacing\"()",
       {190, 141, 190, 137, 190, 138}},
      {"fragment coordinate",
       declare("<4 x float> @\"VEM::GetFragCoord\"()"),
       "%r = call <4 x float> @\"VEM::GetFragCoord\"()",
       {190}},
      {"point sprite",
       declare("<2 x half> @\"VEM::GetPointSpriteCoord\"()"),
       "%r = call <2 x half> @\"VEM::GetPointSpriteCoord\"()",
       {190}},
      {"primitive",
       declare("i32 @\"VEM::GetPrimitiveID\"()"),
       "%r = call i32 @\"VEM::GetPrimitiveID\"()",
       {190}},
      {"invocation",
       declare("i32 @\"VEM::GetVertexInvocationID\"()"),
       "%r = call i32 @\"VEM::GetVertexInvocationID\"()",
       {190}},
      {"outer levels",
       declare("<4 x float> @\"VEM::TessCtrlLevelOuter\"()"),
       "%r = call <4 x float> @\"VEM::TessCtrlLevelOuter\"()",
       {190}},
      {"inner levels",
       declare("<2 x float> @\"VEM::TessCtrlLevelInner\"()"),
       "%r = call <2 x float> @\"VEM::TessCtrlLevelInner\"()",
       {190}},
      {"sample",
       declare("i32 @\"VEM::GetSampleID\"()"),
       "%r = call i32 @\"VEM::GetSampleID\"()",
       {190}},
      {"depth read",
       declare("float @\"VEM::GetFragDepth\"()"),
       "%r = call float @\"VEM::GetFragDepth\"()",
       {190}},
      {"depth write",
       declare("void @\"VEM::SaveFragDepth\"(float)"),
       "call void @\"VEM::SaveFragDepth\"(float %x)",
       {190}},
      {"linked depth",
       declare("void @\"VEM::SaveLinkOutFragDepth\"(float)"),
       "call void @\"VEM::SaveLinkOutFragDepth\"(float %x)",
       {190}},
      {"linked mask",
       declare("void @\"VEM::SaveLinkOutSampleMask\"(i32)"),
       "call void @\"VEM::SaveLinkOutSampleMask\"(i32 %i)",
       {190}},
      {"quantize",
       declare("float @\"VEM::QuantizeToF16\"(float)"),
       "%r = call float @\"VEM::QuantizeToF16\"(float %x)",
       {200, 198}},
      {"pack halves",
       declare("i32 @_Z12packHalf2x16Dv2_f(<2 x float>)"),
       "%r = call i32 @_Z12packHalf2x16Dv2_f(<2 x float> <float 1.0, float 2.0>)",
       {200, 190}},
      {"unpack halves",
       declare("<2 x float> @_Z14unpackHalf2x16j(i32)"),
       "%r = call <2 x float> @_Z14unpackHalf2x16j(i32 %i)",
       {190, 198}},
      {"select buffer",
       declare("i32 @\"VEM::SelectBuffer\"(i32, i32, i32, i32)"),
       "%r = call i32 @\"VEM::SelectBuffer\"(i32 %i, i32 10, i32 11, i32 12)",
       {161, 162, 190, 142, 162, 190, 142, 163, 190, 142, 164}},
      {"patch constant",
       declare("<2 x float> @\"VEM::PatchConst\"(i32)"),
       "%r = call <2 x float> @\"VEM::PatchConst\"(i32 %i)",
       {190, 190}},
      {"tessellation coordinate",
       declare("<2 x float> @\"VEM::GetTessEvalTessCoord\"()"),
       "%r = call <2 x float> @\"VEM::GetTessEvalTessCoord\"()",
       {190}},
      {"gamma compression",
       declare("<4 x float> @\"VEM::gammacomp\"(<4 x float>)"),
       "%r = call <4 x float> @\"VEM::gammacomp\"(<4 x float> %v)",
       {69}},
      {"gamma expansion",
       declare("<4 x float> @\"VEM::gammaexp\"(<4 x float>)"),
       "%r = call <4 x float> @\"VEM::gammaexp\"(<4 x float> %v)",
       {70}},
      {"vertex view",
       declare("i32 @\"::VEM::GetViewIndexVertex\"()"),
       "%r = call i32 @\"::VEM::GetViewIndexVertex\"()",
       {190}},
      {"fragment view",
       declare("i32 @\"::VEM::GetViewIndexFragment\"()"),
       "%r = call i32 @\"::VEM::GetViewIndexFragment\"()",
       {190}},
      {"integer pixel pack",
       declare("void @\"VEM::PixelPackInt\"(i32, i32, i32, i32, <4 x float>)"),
       "call void @\"VEM::PixelPackInt\"(i32 3, i32 5, i32 4, i32 0, <4 x float> %v)",
       {203}},
      {"pixel pack",
       declare("void @\"VEM::PixelPack\"(i32, i32, i32, i32, <4 x float>)"),
       "call void @\"VEM::PixelPack\"(i32 3, i32 0, i32 7, i32 1, <4 x float> %v)",
       {200}},
      {"pixel pack through unsigned",
       declare("void @\"VEM::PixelPackA2UI\"(i32, i32, i32, i32, <4 x float>)"),
       "call void @\"VEM::PixelPackA2UI\"(i32 3, i32 0, i32 7, i32 1, <4 x float> %v)",
       {190, 200}},
      {"timer",
       declare("<2 x i32> @\"VEM::GetMiscTimer\"()"),
       "%r = call <2 x i32> @\"VEM::GetMiscTimer\"()",
       {190}},
      {"vertex identifier",
       declare("i32 @\"VEM::GetVertexID\"(i32)"),
       "%r = call i32 @\"VEM::GetVertexID\"(i32 3)",
       {}},
      {"last fragment data",
       declare("<4 x float> @\"VEM::GetLastFragData\"()"),
       "%r = call <4 x float> @\"VEM::GetLastFragData\"()",
       {190}},
      {"driver constants",
       declare("<2 x i32> @\"VEM::GetDriverConstantBuffer\"(i32, i32)"),
       "%r = call <2 x i32> @\"VEM::GetDriverConstantBuffer\"(i32 1, i32 6)",
       {}},
      {"attachment read",
       declare("<4 x float> @\"VEM::SpvAttachmentReadf\"(i32)"),
       "%r = call <4 x float> @\"VEM::SpvAttachmentReadf\"(i32 2)",
       {190}},
      {"target read unsigned, no unpacking",
       declare("<4 x i32> @\"VEM::SPVtargetReadu\"(i32, i32, i32, i32)"),
       "%r = call <4 x i32> @\"VEM::SPVtargetReadu\"(i32 1, i32 4, i32 0, i32 1672)",
       {190, 190}},
      {"target read float, unpacked",
       declare("<4 x float> @\"VEM::SPVtargetReadf\"(i32, i32, i32, i32)"),
       "%r = call <4 x float> @\"VEM::SPVtargetReadf\"(i32 1, i32 7, i32 0, i32 1672)",
       {198, 190}},
      {"target read signed from floats, repacked",
       declare("<4 x i32> @\"VEM::SPVtargetReadi\"(i32, i32, i32, i32)"),
       "%r = call <4 x i32> @\"VEM::SPVtargetReadi\"(i32 1, i32 10, i32 0, i32 1672)",
       {190, 200}},
  };
  for (const IORow &R : Rows) {
    SCOPED_TRACE(R.Name);
    IOCall C(R.Declaration, R.Body);
    ASSERT_TRUE(C.M && C.Call);
    // This translation returns nothing, unlike translate(), so a call it cannot handle shows up
    // only in the error text. Without the check below, a failed call could pass for a row that
    // expects no instructions.
    C.translateIO();
    EXPECT_EQ(C.firstError(), "");
    EXPECT_EQ(C.opcodes(), R.Opcodes);
  }
}

// Calls that read a module variable's registers: interpolation by the
// name's tail, constant-buffer selection and the variable's register.
TEST(GraphicsIOCalls, VariableReadsUseTheirRegisters) {
  // One plain vector and one array. Both are present in each row's module, so the translator has
  // to find the right one through the call's pointer argument.
  const std::string Input = "@colour = addrspace(14) global <4 x float> zeroinitializer\n"
                            "@block = addrspace(14) global [4 x <4 x float>] zeroinitializer\n";
  // The offset row passes a getelementptr with a variable index instead of the variable itself.
  // The registers of @block must still be found behind it, although the test translates the call
  // alone and not the address computation.
  const IORow Rows[] = {
      {"centroid",
       declare("<4 x float> @\"VEM::InterPolateAtCentroid\"(<4 x float> "
               "addrspace(14)*, float)"),
       "%r = call <4 x float> @\"VEM::InterPolateAtCentroid\"(<4 x float> addrspace(14)* "
       "@colour, float 0.0)",
       {129}},
      {"sample",
       declare("<4 x float> @\"VEM::InterPolateAtSample\"(<4 x float> "
               "addrspace(14)*, i32)"),
       "%r = call <4 x float> @\"VEM::InterPolateAtSample\"(<4 x float> addrspace(14)* "
       "@colour, i32 %i)",
       {128}},
      {"offset, through an element",
       declare("<4 x float> @\"VEM::InterPolateAtOffset\"(<4 x float> addrspace(14)*, <2 x "
               "float>)"),
       "%p = getelementptr [4 x <4 x float>], [4 x <4 x float>] addrspace(14)* @block, i32 0, "
       "i32 %i\n"
       "  %r = call <4 x float> @\"VEM::InterPolateAtOffset\"(<4 x float> addrspace(14)* %p, "
       "<2 x float> zeroinitializer)",
       {131}},
      {"constant buffer",
       declare("i32 @\"VEM::ConstantBufferIndex\"([4 x <4 x float>] addrspace(14)*, i32, i32)"),
       "%r = call i32 @\"VEM::ConstantBufferIndex\"([4 x <4 x float>] addrspace(14)* @block, "
       "i32 0, i32 %i)",
       {195}},
      {"global register number",
       declare("i32 @\"VEM::GetTessConstGlobalRegNum\"([4 x <4 x float>] addrspace(14)*)"),
       "%r = call i32 @\"VEM::GetTessConstGlobalRegNum\"([4 x <4 x float>] addrspace(14)* "
       "@block)",
       {190}},
  };
  for (const IORow &R : Rows) {
    SCOPED_TRACE(R.Name);
    IOCall C(Input + R.Declaration, R.Body);
    ASSERT_TRUE(C.M && C.Call);
    // Assigns registers to @colour and @block. It has to run before the translation, which looks
    // these registers up and fails for a pointer that has none.
    C.place();
    C.translateIO();
    EXPECT_EQ(C.firstError(), "");
    EXPECT_EQ(C.opcodes(), R.Opcodes);
    // The instruction reads the variable's registers (a fragment input's),
    // or the number of its first register.
    const PXOperand *Read = C.inst(0)->sources[0];
    // Among these rows 190 is expected just for the global register number, which has the number
    // itself as its source. The interpolations and the constant-buffer selection read the
    // registers as operands instead.
    if (R.Opcodes[0] == 190) {
      const PXOperand *Block = C.Writer.records().findGlobalOperand(C.global("block"));
      // The operand is dereferenced next, so a variable that was not placed must stop the test
      // here.
      ASSERT_NE(Block, nullptr);
      EXPECT_EQ(Read->registerNumber, Block->registerNumber);
    } else {
      EXPECT_EQ(Read->registerKind, 1u);
    }
  }
}

// Barrier forms: an execution barrier waits on the counter in work-groups
// above 128 invocations; a memory barrier carries its order, scope and the
// memory kinds of the semantics.
TEST(GraphicsIOCalls, BarrierBySizeScopeAndSemantics) {
  // A work-group size, the three arguments of the call and the fence they should lead to. Order,
  // Scope and Flags are compared only when the last expected opcode is 232; in the other rows
  // their zeros have no effect.
  struct Case {
    const char *Name;
    const char *Size; // "x", "y", "z" of the work-group, or none
    // Argument types are part of the text, because some rows pass a 64-bit value in one position.
    const char *Arguments;
    std::vector<uint32_t> Opcodes;
    unsigned Order, Scope;
    uint32_t Flags;
  };
  // The arguments are execution scope, memory scope and semantics. Scope 2 stays code 2, scope 1
  // becomes 3 and scope 0 becomes 4. The semantics 264 are 0x100 + 0x8, giving flag 0x100000 and
  // order 3; 8 alone names no memory, so no fence follows. 2114 is 0x800 + 0x40 + 0x2, giving
  // flags 0x400000 and 0x200000 and order 1. The two 64-bit values, 1 << 32 and 2 << 32, have
  // nothing in their low halves, so cutting them to 32 bits would turn them into 0.
  const Case Cases[] = {
      {"work-group barrier in a small group", "64", "i32 2, i32 2, i32 264", {232}, 3, 2, 0x100000},
      {"the same in a large group", "256", "i32 2, i32 2, i32 264", {230, 232}, 3, 2, 0x100000},
      {"no memory in a large group", "256", "i32 2, i32 2, i32 8", {230}, 0, 0, 0},
      {"sub-group scope without semantics", "256", "i32 3, i32 3, i32 0", {}, 0, 0, 0},
      {"memory only", "64", "i32 3, i32 1, i32 2114", {232}, 1, 3, 0x600000},
      {"scope past 32 bits executes",
       "256",
       "i64 4294967296, i32 0, i32 64",
       {230, 232},
       0,
       4,
       0x200000},
      {"semantics past 32 bits take everything",
       "64",
       "i32 4, i32 0, i64 8589934592",
       {232},
       4,
       4,
       0x700000},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The declaration takes the arguments' own types.
    std::string Types;
    // Keeps the word before the space of each argument: "i64 4294967296, i32 0, i32 64" becomes
    // "i64, i32, i32". The declaration then matches the call that is built from the same text.
    for (StringRef Argument : split(C.Arguments))
      Types += (Types.empty() ? "" : ", ") + Argument.split(' ').first.str();
    std::string Declaration = "declare void @\"VEM::SPVBarrier\"(" + Types + ")\n";
    // Only x varies while y and z stay 1, so the invocation count equals Size: 64 is below the
    // limit of 128 and 256 above it.
    std::string Size = std::string("!GLSL.API.work_group_size = !{!9}\n!9 = !{!\"") + C.Size +
                       "\", !\"1\", !\"1\"}\n";
    IOCall Call(Declaration, std::string("call void @\"VEM::SPVBarrier\"(") + C.Arguments + ")",
                Size);
    ASSERT_TRUE(Call.M && Call.Call);
    Call.translateIO();
    EXPECT_EQ(Call.firstError(), "");
    // Stops the test on a mismatch, because the fence is picked below by its place in the expected
    // list.
    ASSERT_EQ(Call.opcodes(), C.Opcodes);
    if (C.Opcodes.empty() || C.Opcodes.back() != 232)
      continue;
    // The fence is the last instruction; in a large group the 230 comes before it.
    const PXInst *Fence = Call.inst(C.Opcodes.size() - 1);
    // The mask limits the comparison to the three memory-kind bits, so other flags on the
    // instruction do not matter here.
    EXPECT_EQ(Fence->flags & 0x700000u, C.Flags);
    // Order code n sets bit 0x10 << n, scope code k bit 0x200 << k.
    EXPECT_EQ(Fence->memorySemantics, (0x10u << C.Order) | (0x200u << std::min(C.Scope, 4u)));
  }
}

// Operands that the calls bind or read.
TEST(GraphicsIOCalls, OperandsOfTheCalls) {
  {
    SCOPED_TRACE("driver constants at byte 6 of buffer 1");
    IOCall C(declare("<2 x i32> @\"VEM::GetDriverConstantBuffer\"(i32, i32)"),
             "%r = call <2 x i32> @\"VEM::GetDriverConstantBuffer\"(i32 1, i32 6)");
    C.translateIO();
    // No instruction is appended for this call, so the operand bound to it is the whole result.
    const PXOperand *R = C.Writer.getOperand(C.Call);
    EXPECT_EQ(R->registerKind, 2u);
    EXPECT_EQ(R->registerNumber, 1u);
    // The 6 splits into 1 * 4 + 2, which is register 1 from lane 2 on. The two result components
    // take lanes 2 and 3, and the upper half of the swizzle repeats the pair.
    EXPECT_EQ(R->swizzle, 2 | 3 << 3 | 2 << 6 | 3 << 9);
    EXPECT_EQ(R->bank, 22u);
    EXPECT_EQ(R->componentCount, 2u);
  }
  {
    SCOPED_TRACE("vertex identifier 3");
    IOCall C(declare("i32 @\"VEM::GetVertexID\"(i32)"),
             "%r = call i32 @\"VEM::GetVertexID\"(i32 3)");
    C.translateIO();
    const PXOperand *R = C.Writer.getOperand(C.Call);
    EXPECT_EQ(R->registerKind, 11u);
    // The constant argument becomes the register number directly, so each vertex identifier is a
    // register of its own.
    EXPECT_EQ(R->registerNumber, 3u);
    EXPECT_EQ(R->dataType, uint32_t(PXDT_Int32));
  }
  {
    SCOPED_TRACE("stream 2");
    IOCall C(declare("void @\"VEM::EmitStreamVertex\"(i32)"),
             "call void @\"VEM::EmitStreamVertex\"(i32 2)");
    C.translateIO();
    // The stream number travels as an unsigned constant operand. It has to be known at compile
    // time; a variable stream is one of the failures tested below.
    EXPECT_EQ(C.inst(0)->sources[0], C.Operands.getRegisterOperand(2, PXDT_UInt32));
  }
  {
    SCOPED_TRACE("relaxed normalize works in halves");
    // The 16 in the mangled name is the length of "l:VEM::Normalize", so the "l:" mark is part of
    // the function's name. The IR types remain float; the mark alone makes source and destination
    // half precision.
    IOCall C(declare("<4 x float> @\"_Z16l:VEM::NormalizeDv4_f\"(<4 x float>)"),
             "%r = call <4 x float> @\"_Z16l:VEM::NormalizeDv4_f\"(<4 x float> %v)");
    C.translateIO();
    ASSERT_EQ(C.opcodes(), (std::vector<uint32_t>{28}));
    EXPECT_EQ(C.inst(0)->sources[0]->dataType, uint32_t(PXDT_Float16));
    EXPECT_EQ(C.inst(0)->destination->dataType, uint32_t(PXDT_Float16));
  }
  // The metadata node has no operands, so its presence in the module is what switches the
  // coordinate from register 14 to register 15.
  for (const char *Metadata : {"", "!Fragment.Iteration.SampleRate = !{}\n"}) {
    SCOPED_TRACE(*Metadata ? "sample-rate fragment coordinate" : "fragment coordinate");
    IOCall C(declare("<4 x float> @\"VEM::GetFragCoord\"()"),
             "%r = call <4 x float> @\"VEM::GetFragCoord\"()", Metadata);
    C.translateIO();
    EXPECT_EQ(C.inst(0)->sources[0]->registerNumber, *Metadata ? 15u : 14u);
  }
  {
    SCOPED_TRACE("front facing compares with a register of no components");
    IOCall C(declare("i32 @\"VEM::GetFrontFacing\"()"), "%r = call i32 @\"VEM::GetFrontFacing\"()");
    C.translateIO();
    // Instruction 1 is the 141 after the first 190. Zero components is the expected value here,
    // not an unset field.
    const PXOperand *Flag = C.inst(1)->sources[1];
    EXPECT_EQ(Flag->registerKind, 8u);
    EXPECT_EQ(Flag->componentCount, 0u);
    EXPECT_EQ(Flag->swizzle, 1672u);
  }
  {
    SCOPED_TRACE("sample position indexed by the sample");
    IOCall C(declare("<2 x float> @\"VEM::UpdateSamplePosition\"()"),
             "%r = call <2 x float> @\"VEM::UpdateSamplePosition\"()");
    C.translateIO();
    // The first instruction puts the sample number into a register and the second uses that
    // register as index. The scale of 2 matches the two floats of a position. Operands of the
    // fixed table have scale 1, so this one cannot be a shared table entry.
    const PXOperand *Position = C.inst(1)->sources[0];
    EXPECT_EQ(Position->bank, 24u);
    EXPECT_EQ(Position->indexOperand, C.inst(0)->destination);
    EXPECT_EQ(Position->indexScale, 2u);
    // An operand read through an index also has to be entered in the kernel's state. Exactly one
    // entry is expected, and it must be the very operand that the instruction uses.
    const std::vector<const PXOperand *> &Indexed =
        C.Writer.records().getKernelState().indexedInputs;
    ASSERT_EQ(Indexed.size(), 1u);
    EXPECT_EQ(Indexed[0], Position);
  }
}

// A name no row knows fails the compile with the name; calls that expect a
// module variable fail naming the call when it is absent.
TEST(GraphicsIOCalls, FailuresNameTheCall) {
  struct Case {
    const char *Name;
    std::string Declaration;
    std::string Body;
    const char *Message;
  };
  // An unknown name is an error here, while translateGraphicsCall merely declines it. Its message
  // also lacks the "Internal error" start that the missing buffer lengths get. The null pointer in
  // the interpolation leads to no variable and hence to no registers.
  const Case Cases[] = {
      {"unknown name", declare("void @\"VEM::Nope\"()"), "call void @\"VEM::Nope\"()",
       "Unimplemented builtin VEM::Nope"},
      {"buffer length without its variable", declare("i32 @\"VEM::UAlength\"(i32 addrspace(1)*)"),
       "%r = call i32 @\"VEM::UAlength\"(i32 addrspace(1)* null)",
       "Internal error: the call of \"VEM::UAlength\" finds no buffer lengths"},
      {"interpolation of no variable",
       declare("float @\"VEM::InterPolateAtCentroid\"(float addrspace(14)*, float)"),
       "%r = call float @\"VEM::InterPolateAtCentroid\"(float addrspace(14)* null, float 0.0)",
       "has no registers"},
      {"non-constant stream", declare("void @\"VEM::EmitStreamVertex\"(i32)"),
       "call void @\"VEM::EmitStreamVertex\"(i32 %i)", "is no constant"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    IOCall Call(C.Declaration, C.Body);
    ASSERT_TRUE(Call.M && Call.Call);
    Call.translateIO();
    // The message is searched for and not compared as a whole, since some cases give just the part
    // that identifies the failure. An empty error text fails too, so a call that is silently
    // accepted does not pass.
    EXPECT_NE(Call.firstError().find(C.Message), std::string::npos) << Call.firstError();
  }
}

} // namespace
