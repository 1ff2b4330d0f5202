//===- InterfaceRegistersTest.cpp - Registers of shader interface variables ===//
//
// Where each input, output and resource variable of a shader lives: its
// register kind, number, channels and bank by address space, decorations
// and the module's packing markers; what the kernel's input and output
// lists get; and the records of whole shaders written through the pass.

#include "WriterFixture.h"
#include "WriterPassRun.h"

#include "compute_program.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// A decoration node for a variable named "_I<n><Name>": its pairs are
// (decoration, value).
std::string decorations(const std::string &Name,
                        const std::vector<std::pair<unsigned, unsigned>> &Pairs, unsigned Id) {
  // For decorations("out0", {{63, 6}}, 10) the text is !out0 = !{!10} and then !10 = !{!"0", !"0",
  // !{!{!"63", !"6"}}}. Id numbers the metadata node, so two calls for one module need different
  // Ids, or the IR defines a node twice and does not parse. In the variables of these cases the
  // digits after _I are the length of the name, and the node is named without that prefix.
  std::string Ids = std::to_string(Id);
  std::string Text = "!" + Name + " = !{!" + Ids + "}\n!" + Ids + " = !{!\"0\", !\"0\", !{";
  // The comma goes before each pair but the first, so empty Pairs give the empty list !{} and the
  // IR stays well formed.
  for (size_t I = 0; I < Pairs.size(); ++I)
    Text += (I ? ", " : "") + std::string("!{!\"") + std::to_string(Pairs[I].first) + "\", !\"" +
            std::to_string(Pairs[I].second) + "\"}";
  return Text + "}}\n";
}

// What the register operand of one global must hold after placement. The rows are
// brace-initialized in field order and the numbers share one type, so a field added between them
// would shift the values of the existing rows without a compile error.
struct Expected {
  const char *Global;
  // The unit of Number depends on the kind. A vertex output's is a word: decoration 63 with value
  // 5 gives Number 5. A fragment output's is a register of four words, with the channel visible
  // only in Swizzle: value 6 is 4 + 2, so register 1 from its third channel.
  uint32_t Kind, Number, Swizzle, Count, Bank;
  // Set for the control-point outputs, whose operand carries an index operand. It comes last and
  // has a default so that the other rows can leave it out.
  bool Indexed = false;
};

// A module and the result of placing its globals. IR holds types, globals and metadata but no
// function; the loops append an empty glsl_main, the function they name to the fixture.
struct PlacementCase {
  const char *Name;
  std::string IR;
  // Looked up by name once the whole module is placed, so the rows may come in any order. The
  // numbers in them still depend on the order of the globals in IR.
  std::vector<Expected> Registers;
  // Globals entered as kernel inputs and outputs, in order.
  std::vector<const char *> Inputs = {};
  // Where a loop compares a list, leaving it out of a case is a check too: the kernel's list must
  // then be empty, as for the redirected blend outputs, which are placed but not entered as
  // outputs.
  std::vector<const char *> Outputs = {};
};

// Every global is placed in module order, so that class counters carry from
// one to the next as they do in a kernel.
TEST(InterfaceRegisters, PlacementByAddressSpaceDecorationsAndMarkers) {
  const std::string SamplerType = "%sampler_s2d = type { i32 }\n";
  // Neighbouring rows show what a marker changes. Two floats in address space 13 land at words 0
  // and 4, each padded to four words, but at 0 and 1 under !GLSL.PackedVertexOutput. Two floats in
  // address space 15 share register 0 under !GLSL.PackOutput; without it the second output takes
  // register 1. A redirected vertex input takes number 0 of kind 0, and the fragment output placed
  // after it gets number 1, so the numbering carries over from one to the other.
  const PlacementCase Cases[] = {
      {"located fragment output",
       "@_I4out0 = addrspace(15) global <2 x float> zeroinitializer\n" +
           decorations("out0", {{63, 6}}, 10),
       {{"_I4out0", 6, 1, 1690, 2, 0}},
       {},
       {"_I4out0"}},
      {"packed fragment outputs share a register",
       "@a = addrspace(15) global float 0.0\n@b = addrspace(15) global float 0.0\n"
       "!GLSL.PackOutput = !{}\n",
       {{"a", 6, 0, 0, 1, 0}, {"b", 6, 0, 585, 1, 0}},
       {},
       {"a", "b"}},
      {"fragment outputs without markers take a register each",
       "@a = addrspace(15) global float 0.0\n@b = addrspace(22) global <4 x float> "
       "zeroinitializer\n",
       {{"a", 6, 0, 0, 1, 0}, {"b", 6, 1, 1672, 4, 0}},
       {},
       {"a", "b"}},
      {"redirected blend outputs follow the output counter",
       "@a = addrspace(15) global <3 x float> zeroinitializer\n@b = addrspace(15) global float "
       "0.0\n!GLSL.Blend.RedirectOuput = !{}\n",
       {{"a", 0, 0, 1160, 3, 0}, {"b", 0, 1, 0, 1, 0}}},
      {"located vertex outputs",
       "@_I1v = addrspace(13) global <3 x float> zeroinitializer\n@_I1w = addrspace(13) global "
       "<4 x float> zeroinitializer\n" +
           decorations("v", {{63, 2}}, 10) + decorations("w", {{63, 5}}, 11),
       {{"_I1v", 12, 2, 136, 3, 0}, {"_I1w", 12, 5, 1672, 4, 0}}},
      {"vertex outputs are padded without the packed-output marker",
       "@a = addrspace(13) global float 0.0\n@b = addrspace(13) global float 0.0\n",
       {{"a", 12, 0, 0, 1, 0}, {"b", 12, 4, 0, 1, 0}}},
      {"packed vertex outputs are not padded",
       "@a = addrspace(13) global float 0.0\n@b = addrspace(13) global float 0.0\n"
       "!GLSL.PackedVertexOutput = !{}\n",
       {{"a", 12, 0, 0, 1, 0}, {"b", 12, 1, 0, 1, 0}}},
      {"vertex inputs",
       "@a = addrspace(12) global <4 x float> zeroinitializer\n@b = addrspace(12) global i32 0\n",
       {{"a", 11, 0, 1672, 4, 0}, {"b", 11, 1, 0, 1, 0}}},
      {"redirected vertex inputs",
       "@a = addrspace(12) global <2 x float> zeroinitializer\n@b = addrspace(15) global float "
       "0.0\n!GLSL.VUP.RedirectInput = !{}\n",
       {{"a", 0, 0, 520, 2, 0}, {"b", 6, 1, 0, 1, 0}},
       {},
       {"b"}},
      {"control-point outputs are indexed by the control point",
       "@a = addrspace(18) global <4 x float> zeroinitializer\n@b = addrspace(18) global float "
       "0.0\n",
       {{"a", 23, 0, 1672, 4, 0, true}, {"b", 23, 4, 0, 1, 0, true}}},
      {"fragment inputs, control-point inputs and patches",
       "@f = addrspace(14) global <2 x float> zeroinitializer\n@t = addrspace(17) global float "
       "0.0\n@e = addrspace(19) global float 0.0\n@p = addrspace(20) global float 0.0\n@q = "
       "addrspace(21) global float 0.0\n",
       {{"f", 1, 0, 520, 2, 0},
        {"t", 23, 0, 0, 1, 0},
        {"e", 23, 4, 0, 1, 0},
        {"p", 21, 0, 0, 1, 0},
        {"q", 21, 1, 0, 1, 0}}},
      {"shared built-ins pack",
       "@a = addrspace(38) global i32 0\n@b = addrspace(38) global <2 x i32> zeroinitializer\n",
       {{"a", 2, 0, 0, 1, 21}, {"b", 2, 0, 1169, 2, 21}}},
      {"a sampler bound by set and binding",
       SamplerType + "@_I1s = addrspace(10) global %sampler_s2d zeroinitializer\n" +
           decorations("s", {{12, 1}, {9, 5}}, 10),
       {{"_I1s", 2, 1, 585, 1, 32}},
       {"_I1s"}},
      {"a located resource without a bound takes a class of its own",
       "@_I1u = addrspace(10) global <4 x float> zeroinitializer\n" +
           decorations("u", {{63, 3}}, 10),
       {{"_I1u", 2, 0, 1672, 4, 3}}},
      {"a located resource with a bound sits at its location in its set",
       "@_I1u = addrspace(25) global <2 x float> zeroinitializer\n" +
           decorations("u", {{63, 6}, {64, 1}, {12, 2}}, 10),
       {{"_I1u", 2, 1, 1754, 2, 33}}},
      {"compute inputs are listed",
       "@a = addrspace(23) global i32 0\n@b = addrspace(23) global i32 0\n",
       {{"a", 2, 0, 0, 1, 0}, {"b", 2, 0, 585, 1, 0}},
       {"a", "b"}},
  };
  // Each case has a fixture and module of its own, so no counter carries from one case to the
  // next. A failed ASSERT returns from the whole test, however, and the cases after it do not run.
  for (const PlacementCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    test::WriterFixture F(C.IR + "define void @glsl_main() {\n  ret void\n}\n", test::VulkanModule,
                          "glsl_main", GraphicsDataLayout);
    // The loops below go through M, so a null module has to end the test here.
    ASSERT_TRUE(F.M);
    PXKernelRecordWriter &Records = F.Writer.records();
    // Each test that drives the writer directly makes this call before its first packOutputs, and
    // the kernel state is read from the same records afterwards.
    Records.resetKernelMemoryState();
    // For variables without a location the first one placed gets the lower number. Address spaces
    // 17 and 19 count together in kind 23, where t gets word 0 and e word 4; 20 and 21 count
    // together in kind 21, where p gets register 0 and q register 1.
    for (GlobalVariable &G : F.M->globals()) {
      // Despite its name, packOutputs is also the call that places inputs and resources. It
      // returns null when a variable cannot be placed, which the failure tests further down rely
      // on.
      const PXOperand *Op = F.Writer.packOutputs(G);
      ASSERT_NE(Op, nullptr) << G.getName().str();
      // The variable's pointer is the immediate 0 of an operand pointer.
      const PXOperand *Pointer = F.Operands.lookupValue(&G);
      ASSERT_NE(Pointer, nullptr);
      EXPECT_TRUE(Pointer->isImmediate());
      EXPECT_EQ(Pointer->registerNumber, 0u);
      EXPECT_EQ(Pointer->dataType, uint32_t(PXDT_UInt32));
      EXPECT_EQ(Pointer->componentCount, 1u);
      EXPECT_EQ(Pointer->pointerClass, uint32_t(PXPC_OperandStorage));
      EXPECT_EQ(Op->pointerClass, uint32_t(PXPC_OperandStorage));
    }
    // Read after the last global, so an error raised for one of them shows up even if its operand
    // came back non-null.
    EXPECT_EQ(F.firstError(), "");
    for (const Expected &E : C.Registers) {
      SCOPED_TRACE(E.Global);
      // This is the operand that holds the register, not the immediate pointer operand that
      // lookupValue gave for the same global above.
      const PXOperand *Op = F.registerOperandOf(E.Global);
      ASSERT_NE(Op, nullptr);
      EXPECT_EQ(Op->registerKind, E.Kind);
      EXPECT_EQ(Op->registerNumber, E.Number);
      // Within a register the swizzle tells where the variable starts. A float expects 0 at the
      // first channel, 585 at the second, 1170 at the third and 1755 at the fourth; two words
      // expect 520 from the first channel and 1690 from the third. Vertex outputs keep the
      // first-channel value wherever they lie, since their number already names the word.
      EXPECT_EQ(Op->swizzle, E.Swizzle);
      EXPECT_EQ(Op->componentCount, E.Count);
      EXPECT_EQ(Op->bank, E.Bank);
      // Pointers are compared, not contents: an indexed variable must refer to fixed operand 41
      // itself, and any other must have no index operand.
      EXPECT_EQ(Op->indexOperand, E.Indexed ? getFixedRegisterOperand(41) : nullptr);
    }
    const PXKernelState &S = Records.getKernelState();
    // Both sides become vectors of globals, so a missing entry, an extra one, a duplicate or a
    // changed order fails the comparison.
    std::vector<const Value *> Inputs, Outputs;
    for (const char *Name : C.Inputs)
      Inputs.push_back(F.global(Name));
    for (const char *Name : C.Outputs)
      Outputs.push_back(F.global(Name));
    std::vector<const Value *> EnteredInputs, EnteredOutputs;
    // The order in which the map is walked is part of what is checked: the compute row expects a
    // before b.
    for (auto &Entry : S.inputMap)
      EnteredInputs.push_back(Entry.first);
    // The output list holds operands, not globals, so each one is traced back to its variable
    // through value.
    for (const PXOperand *Op : S.outputs)
      EnteredOutputs.push_back(Op->value);
    EXPECT_EQ(EnteredInputs, Inputs);
    EXPECT_EQ(EnteredOutputs, Outputs);
  }
}

// The layout node of a GLSL variable "_I<n><Name>": its set entries
// {code, value} (7 the location in registers, 66 the component).
std::string glslLayouts(const std::string &Name,
                        const std::vector<std::pair<unsigned, unsigned>> &Entries, unsigned Id) {
  // The node has the shape that decorations builds, with a third string in each entry that marks
  // it as set: {7, 1} becomes !{!"7", !"1", !"1"}. The whole-shader test below writes its nodes
  // out by hand because it also needs an entry with "0" there.
  std::string Ids = std::to_string(Id);
  std::string Text = "!" + Name + " = !{!" + Ids + "}\n!" + Ids + " = !{!\"0\", !\"0\", !{";
  // Blocks pass no entries: the variable's own node then has an empty list, and the locations come
  // from the nodes of its members, such as b.0 and b.1.
  for (size_t I = 0; I < Entries.size(); ++I)
    Text += (I ? ", " : "") + std::string("!{!\"") + std::to_string(Entries[I].first) + "\", !\"" +
            std::to_string(Entries[I].second) + "\", !\"1\"}";
  return Text + "}}\n";
}

// GLSL inputs and outputs at a component of their location: fragment
// interfaces take the channels from it; vertex outputs that share a
// location lie in one four-word run, each at its component, whatever the
// order they are placed in; vertex inputs that share a location with one
// at a component share its register, and with the list of the locations
// the inputs take each is read from its location's rank among them.
TEST(InterfaceRegisters, GLSLComponentsPlaceVariablesInTheirLocation) {
  // A vertex output's word is four times the rank of its location among those taken, plus its
  // component. In the last row locations 14 and 100 have ranks 0 and 1, so component 2 of location
  // 100 is word 1 * 4 + 2 = 6. An output without a location follows the located ones: with
  // locations 0 and 1 taken it gets word 8. Arrays of a location per element interleave: at
  // component 0 the elements start at words 0, 4 and 8, at component 2 at words 2, 6 and 10.
  const PlacementCase Cases[] = {
      {"fragment inputs sharing a location",
       "@_I1a = addrspace(14) global <2 x float> zeroinitializer\n"
       "@_I1b = addrspace(14) global <2 x float> zeroinitializer\n"
       "@_I1c = addrspace(14) global float 0.0\n" +
           glslLayouts("a", {{7, 1}}, 10) + glslLayouts("b", {{7, 1}, {66, 2}}, 11) +
           glslLayouts("c", {{7, 2}, {66, 3}}, 12),
       {{"_I1a", 1, 1, 520, 2, 0}, {"_I1b", 1, 1, 1690, 2, 0}, {"_I1c", 1, 2, 1755, 1, 0}}},
      {"a double at the second half of a fragment input",
       "@_I1d = addrspace(14) global double 0.0\n" + glslLayouts("d", {{7, 0}, {66, 2}}, 10),
       {{"_I1d", 1, 0, 1690, 2, 0}}},
      {"a fragment output at its last component",
       "@_I1o = addrspace(15) global float 0.0\n" + glslLayouts("o", {{7, 1}, {66, 3}}, 10),
       {{"_I1o", 6, 1, 1755, 1, 0}},
       {},
       {"_I1o"}},
      {"vertex outputs sharing a location, the higher component first",
       "@_I1a = addrspace(13) global float 0.0\n"
       "@_I1b = addrspace(13) global <2 x float> zeroinitializer\n"
       "@_I1c = addrspace(13) global float 0.0\n"
       "@_I1d = addrspace(13) global float 0.0\n" +
           glslLayouts("a", {{7, 0}, {66, 3}}, 10) + glslLayouts("b", {{7, 0}}, 11) +
           glslLayouts("c", {{7, 1}}, 12),
       {{"_I1a", 12, 3, 0, 1, 0},
        {"_I1b", 12, 0, 520, 2, 0},
        {"_I1c", 12, 4, 0, 1, 0},
        {"_I1d", 12, 8, 0, 1, 0}}},
      {"a vertex output spanning two locations meets one at the second",
       "@_I1w = addrspace(13) global <3 x double> zeroinitializer\n"
       "@_I1x = addrspace(13) global double 0.0\n"
       "!GLSL.PackedVertexOutput = !{}\n" +
           glslLayouts("w", {{7, 0}, {66, 0}}, 10) + glslLayouts("x", {{7, 1}, {66, 2}}, 11),
       {{"_I1w", 12, 0, 1672, 6, 0}, {"_I1x", 12, 6, 520, 2, 0}}},
      {"the same two placed the other way round",
       "@_I1x = addrspace(13) global double 0.0\n"
       "@_I1w = addrspace(13) global <3 x double> zeroinitializer\n"
       "@_I1n = addrspace(13) global float 0.0\n"
       "!GLSL.PackedVertexOutput = !{}\n" +
           glslLayouts("w", {{7, 0}, {66, 0}}, 10) + glslLayouts("x", {{7, 1}, {66, 2}}, 11),
       {{"_I1x", 12, 6, 520, 2, 0}, {"_I1w", 12, 0, 1672, 6, 0}, {"_I1n", 12, 8, 0, 1, 0}}},
      {"vertex inputs sharing a location's register, the higher component first",
       "@_I1a = addrspace(12) global float 0.0\n"
       "@_I1p = addrspace(12) global <4 x float> zeroinitializer\n"
       "@_I1b = addrspace(12) global <2 x float> zeroinitializer\n"
       "@_I1d = addrspace(12) global double 0.0\n"
       "@_I1c = addrspace(12) global float 0.0\n" +
           glslLayouts("a", {{7, 0}, {66, 2}}, 10) + glslLayouts("p", {{7, 1}}, 11) +
           glslLayouts("b", {{7, 0}}, 12) + glslLayouts("d", {{7, 2}, {66, 2}}, 13) +
           glslLayouts("c", {{7, 3}}, 14),
       {{"_I1a", 11, 0, 1170, 1, 0},
        {"_I1p", 11, 1, PXSwz_XYZW, 4, 0},
        {"_I1b", 11, 0, 520, 2, 0},
        {"_I1d", 11, 2, 1690, 2, 0},
        {"_I1c", 11, 3, 0, 1, 0}}},
      // A block with members at components is laid from its first
      // location, padded between its members; another output may lie in
      // its padding.
      {"a vertex output block at its first location, a variable in its padding",
       "%pd = type <{ i32 }>\n"
       "@_I1b = addrspace(13) global <{ <2 x float>, <2 x float>, %pd, float }> "
       "zeroinitializer\n"
       "@_I1x = addrspace(13) global float 0.0\n" +
           glslLayouts("b", {}, 10) + glslLayouts("b.0", {{7, 1}}, 11) +
           glslLayouts("b.1", {{7, 1}, {66, 2}}, 12) + glslLayouts("b.3", {{7, 2}, {66, 1}}, 13) +
           glslLayouts("x", {{7, 2}}, 14),
       {{"_I1b", 12, 0, 1672, 6, 0}, {"_I1x", 12, 4, 0, 1, 0}}},
      {"the variable in the padding placed first",
       "%pd = type <{ i32 }>\n"
       "@_I1x = addrspace(13) global float 0.0\n"
       "@_I1b = addrspace(13) global <{ <2 x float>, <2 x float>, %pd, float }> "
       "zeroinitializer\n" +
           glslLayouts("b", {}, 10) + glslLayouts("b.0", {{7, 1}}, 11) +
           glslLayouts("b.1", {{7, 1}, {66, 2}}, 12) + glslLayouts("b.3", {{7, 2}, {66, 1}}, 13) +
           glslLayouts("x", {{7, 2}}, 14),
       {{"_I1x", 12, 4, 0, 1, 0}, {"_I1b", 12, 0, 1672, 6, 0}}},
      {"a fragment input block at its members' first location",
       "@_I1f = addrspace(14) global <{ <2 x float>, <2 x float> }> zeroinitializer\n" +
           glslLayouts("f", {}, 10) + glslLayouts("f.0", {{7, 3}}, 11) +
           glslLayouts("f.1", {{7, 3}, {66, 2}}, 12),
       {{"_I1f", 1, 3, PXSwz_XYZW, 4, 0}}},
      // Each element of an array of such blocks wraps the block, whose
      // members' nodes are named after the wrapper's.
      {"an array of vertex output blocks at its first element's location",
       "@_I1b = addrspace(13) global [2 x { <{ <2 x float>, <2 x float> }> }] zeroinitializer\n"
       "@_I1z = addrspace(13) global float 0.0\n" +
           glslLayouts("b", {}, 10) + glslLayouts("b.X.0.0", {{7, 1}}, 11) +
           glslLayouts("b.X.0.1", {{7, 1}, {66, 2}}, 12) + glslLayouts("z", {{7, 3}, {66, 1}}, 13),
       {{"_I1b", 12, 0, 1672, 8, 0}, {"_I1z", 12, 9, 0, 1, 0}}},
      {"an array of fragment input blocks at its first element's location",
       "@_I1f = addrspace(14) global [2 x { <{ <2 x float>, <2 x float> }> }] zeroinitializer\n" +
           glslLayouts("f", {}, 10) + glslLayouts("f.X.0.0", {{7, 2}}, 11) +
           glslLayouts("f.X.0.1", {{7, 2}, {66, 2}}, 12),
       {{"_I1f", 1, 2, PXSwz_XYZW, 8, 0}}},
      {"vertex inputs aliasing a location without components",
       "@_I1x = addrspace(12) global float 0.0\n"
       "@_I1y = addrspace(12) global float 0.0\n" +
           glslLayouts("x", {{7, 0}}, 10) + glslLayouts("y", {{7, 0}}, 11),
       {{"_I1x", 11, 0, 0, 1, 0}, {"_I1y", 11, 1, 0, 1, 0}}},
      {"arrays of a location per element share their locations",
       "%pd = type <{ i32 }>\n"
       "@_I1a = addrspace(13) global [3 x { <2 x float>, %pd, %pd }] zeroinitializer\n"
       "@_I1b = addrspace(13) global [3 x { <2 x float>, %pd, %pd }] zeroinitializer\n" +
           glslLayouts("a", {{7, 0}, {66, 2}}, 10) + glslLayouts("b", {{7, 0}}, 11),
       {{"_I1a", 12, 2, 1672, 12, 0}, {"_I1b", 12, 0, 1672, 12, 0}}},
      {"a float in the pads of an array's locations",
       "%pd = type <{ i32 }>\n"
       "@_I1x = addrspace(13) global [2 x { float, %pd, %pd, %pd }] zeroinitializer\n"
       "@_I1z = addrspace(13) global float 0.0\n"
       "@_I1y = addrspace(13) global float 0.0\n" +
           glslLayouts("x", {{7, 3}}, 10) + glslLayouts("z", {{7, 3}, {66, 1}}, 11) +
           glslLayouts("y", {{7, 4}, {66, 3}}, 12),
       {{"_I1x", 12, 0, 1672, 8, 0}, {"_I1z", 12, 1, 0, 1, 0}, {"_I1y", 12, 7, 0, 1, 0}}},
      {"a fragment input array of a location per element at a component",
       "%pd = type <{ i32 }>\n"
       "@_I1a = addrspace(14) global [3 x { <2 x float>, %pd, %pd }] zeroinitializer\n"
       "@_I1g = addrspace(14) global float 0.0\n" +
           glslLayouts("a", {{7, 0}, {66, 2}}, 10),
       {{"_I1a", 1, 0, 538, 12, 0}, {"_I1g", 1, 3, 0, 1, 0}}},
      // Vertex inputs whose locations meet lie in one run of registers, a
      // location each, whichever of them is placed first.
      {"vertex input arrays and a matrix in the registers of their locations",
       "%pd = type <{ i32 }>\n"
       "%m2x2std140 = type { [2 x { <2 x float>, %pd, %pd }] }\n"
       "@_I1a = addrspace(12) global [2 x { <2 x float>, %pd, %pd }] zeroinitializer\n"
       "@_I1b = addrspace(12) global [2 x { <2 x float>, %pd, %pd }] zeroinitializer\n"
       "@_I1v = addrspace(12) global <2 x float> zeroinitializer\n"
       "@_I1m = addrspace(12) global %m2x2std140 zeroinitializer\n"
       "@_I1g = addrspace(12) global float 0.0\n" +
           glslLayouts("a", {{7, 0}, {66, 2}}, 10) + glslLayouts("b", {{7, 0}}, 11) +
           glslLayouts("v", {{7, 3}, {66, 2}}, 12) + glslLayouts("m", {{7, 2}}, 13) +
           glslLayouts("g", {{7, 4}}, 14),
       {{"_I1a", 11, 0, 538, 8, 0},
        {"_I1b", 11, 0, PXSwz_XYZW, 8, 0},
        {"_I1v", 11, 3, 1690, 2, 0},
        {"_I1m", 11, 2, PXSwz_XYZW, 8, 0},
        {"_I1g", 11, 4, 0, 1, 0}}},
      // With the code generator's list of the locations the inputs take,
      // each input is read from its location's rank among them, those of
      // inputs the module no longer holds counted (1 and 5-6 here), and
      // the inputs placed generally follow every listed location.
      {"vertex inputs at their locations' ranks among the listed ones",
       "@_I1a = addrspace(12) global <4 x float> zeroinitializer\n"
       "@_I1c = addrspace(12) global <4 x float> zeroinitializer\n"
       "@_I1e = addrspace(12) global <4 x double> zeroinitializer\n"
       "@_I1v = addrspace(12) global i32 0\n"
       "!GLSL.AttributeLocations = !{!30, !31}\n!30 = !{!\"0\", !\"3\"}\n"
       "!31 = !{!\"5\", !\"9\"}\n" +
           glslLayouts("a", {{7, 0}}, 10) + glslLayouts("c", {{7, 2}}, 11) +
           glslLayouts("e", {{7, 7}}, 12),
       {{"_I1a", 11, 0, PXSwz_XYZW, 4, 0},
        {"_I1c", 11, 2, PXSwz_XYZW, 4, 0},
        {"_I1e", 11, 5, PXSwz_XYZW, 8, 0},
        {"_I1v", 11, 7, 0, 1, 0}}},
      {"vertex inputs at the components of a listed location share its rank",
       "@_I1x = addrspace(12) global <2 x float> zeroinitializer\n"
       "@_I1y = addrspace(12) global <2 x float> zeroinitializer\n"
       "!GLSL.AttributeLocations = !{!30, !31}\n!30 = !{!\"0\", !\"1\"}\n"
       "!31 = !{!\"4\", !\"5\"}\n" +
           glslLayouts("x", {{7, 4}}, 10) + glslLayouts("y", {{7, 4}, {66, 2}}, 11),
       {{"_I1x", 11, 1, 520, 2, 0}, {"_I1y", 11, 1, 1690, 2, 0}}},
      // The pads after the last element are no render target's.
      {"a fragment output array at a component",
       "%pd = type <{ i32 }>\n"
       "@_I1f = addrspace(15) global [2 x { float, %pd, %pd, %pd }] zeroinitializer\n" +
           glslLayouts("f", {{7, 0}, {66, 1}}, 10),
       {{"_I1f", 6, 0, 209, 5, 0}},
       {},
       {"_I1f"}},
      {"a column of a location each beside a vector",
       "%pd = type <{ i32 }>\n"
       "%m2x2std140 = type { [2 x { <2 x float>, %pd, %pd }] }\n"
       "@_I1v = addrspace(13) global <2 x float> zeroinitializer\n"
       "@_I1m = addrspace(13) global %m2x2std140 zeroinitializer\n" +
           glslLayouts("m", {{7, 1}}, 10) + glslLayouts("v", {{7, 1}, {66, 2}}, 11),
       {{"_I1v", 12, 2, 520, 2, 0}, {"_I1m", 12, 0, 1672, 8, 0}}},
      // The locations no output takes take no words: 14 and 100 are the
      // first two taken, whichever output is placed first.
      {"outputs at components of high locations",
       "@_I1e = addrspace(13) global <2 x float> zeroinitializer\n"
       "@_I1d = addrspace(13) global <2 x float> zeroinitializer\n"
       "@_I1a = addrspace(13) global <2 x float> zeroinitializer\n"
       "@_I1b = addrspace(13) global <2 x float> zeroinitializer\n" +
           glslLayouts("e", {{7, 100}}, 10) + glslLayouts("d", {{7, 100}, {66, 2}}, 11) +
           glslLayouts("a", {{7, 14}, {66, 2}}, 12) + glslLayouts("b", {{7, 14}}, 13),
       {{"_I1e", 12, 4, 520, 2, 0},
        {"_I1d", 12, 6, 520, 2, 0},
        {"_I1a", 12, 2, 520, 2, 0},
        {"_I1b", 12, 0, 520, 2, 0}}},
  };
  // Each !GLSL.AttributeLocations range is a first location and one past the last. Ranges 0 to 3
  // and 5 to 9 list 0, 1, 2, 5, 6, 7 and 8, so location 7 has rank 5. The four doubles there fill
  // registers 5 and 6, and the input without a location comes after them in register 7.
  for (const PlacementCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    // In these GLSL modules the location is layout code 7 and counts registers. The Vulkan modules
    // of the test above take it from decoration 63, which counts words, so the two helpers cannot
    // be swapped between the tests.
    test::WriterFixture F(C.IR + "define void @glsl_main() {\n  ret void\n}\n", test::GLSLModule,
                          "glsl_main", GraphicsDataLayout);
    ASSERT_TRUE(F.M);
    PXKernelRecordWriter &Records = F.Writer.records();
    Records.resetKernelMemoryState();
    // Two pairs of rows hold the same variables in opposite orders and expect the same words. The
    // first variable placed therefore has to leave room for the later ones: the double at location
    // 1, component 2 goes to word 6 while words 0 to 5 are still empty. Reordering the globals in
    // a row changes what it tests.
    for (GlobalVariable &G : F.M->globals())
      ASSERT_NE(F.Writer.packOutputs(G), nullptr) << G.getName().str();
    EXPECT_EQ(F.firstError(), "");
    for (const Expected &E : C.Registers) {
      SCOPED_TRACE(E.Global);
      const PXOperand *Op = F.registerOperandOf(E.Global);
      ASSERT_NE(Op, nullptr);
      EXPECT_EQ(Op->registerKind, E.Kind);
      EXPECT_EQ(Op->registerNumber, E.Number);
      EXPECT_EQ(Op->swizzle, E.Swizzle);
      // The count is in 32-bit words and takes in the pads: three elements of two floats and two
      // pads make 12. A fragment output array stops at its last data word, so two elements of a
      // float and three pads make 4 + 1 = 5. A double counts 2.
      EXPECT_EQ(Op->componentCount, E.Count);
    }
    // Of the kernel's lists only the outputs are compared here. The two fragment output rows name
    // their variable, and the other rows, vertex outputs included, expect an empty list.
    std::vector<const Value *> Outputs, EnteredOutputs;
    for (const char *Name : C.Outputs)
      Outputs.push_back(F.global(Name));
    for (const PXOperand *Op : Records.getKernelState().outputs)
      EnteredOutputs.push_back(Op->value);
    EXPECT_EQ(EnteredOutputs, Outputs);
  }
}

// The code generator's list entry of a member of a block without an
// instance name: the block's key, its word in the block and the block's
// words.
std::string blockMemberWords(const std::string &Global, const std::string &Type, unsigned Space,
                             unsigned Block, unsigned Word, unsigned Words) {
  // A member at word 4 of block 5, which has eight words, gives !{<2 x float> addrspace(13)*
  // @_I1b, !"5", !"4", !"8"}. Type and Space must agree with the global's definition, because a
  // reference through another pointer type does not parse.
  return "!{" + Type + " addrspace(" + std::to_string(Space) + ")* @" + Global + ", !\"" +
         std::to_string(Block) + "\", !\"" + std::to_string(Word) + "\", !\"" +
         std::to_string(Words) + "\"}";
}

// The members of each block without an instance name lie in one run of
// words, which the first of them placed opens, each at its word in it;
// a member's first entry in the list is its entry, so one whose first
// entry is malformed is placed as a separate output.
TEST(InterfaceRegisters, NamelessBlockMembersLieInTheirBlocksRun) {
  // In the first row _I1a opens block 5 at words 0 to 7 and _I1x opens block 6 at words 8 to 15,
  // so _I1x at word 4 of its block gets 8 + 4 = 12. The later members open nothing: _I1b goes to 0
  // + 4 = 4 and _I1y to 8 + 0 = 8. If a run were only as long as the member that opened it, the
  // next block would land on words still owed to the first.
  const PlacementCase Cases[] = {
      {"members of two blocks placed in turn",
       "@_I1a = addrspace(13) global float 0.0\n"
       "@_I1x = addrspace(13) global float 0.0\n"
       "@_I1b = addrspace(13) global <2 x float> zeroinitializer\n"
       "@_I1y = addrspace(13) global float 0.0\n"
       "!GLSL.BlockMemberWords = !{!1, !2, !3, !4}\n"
       "!1 = " +
           blockMemberWords("_I1a", "float", 13, 5, 0, 8) +
           "\n"
           "!2 = " +
           blockMemberWords("_I1x", "float", 13, 6, 4, 8) +
           "\n"
           "!3 = " +
           blockMemberWords("_I1b", "<2 x float>", 13, 5, 4, 8) +
           "\n"
           "!4 = " +
           blockMemberWords("_I1y", "float", 13, 6, 0, 8) + "\n",
       {{"_I1a", 12, 0, PXSwz_X, 1, 0},
        {"_I1x", 12, 12, PXSwz_X, 1, 0},
        {"_I1b", 12, 4, PXSwz_XY, 2, 0},
        {"_I1y", 12, 8, PXSwz_X, 1, 0}}},
      {"a member whose first entry lies past its block",
       "@_I1n = addrspace(13) global float 0.0\n"
       "@_I1m = addrspace(13) global float 0.0\n"
       "!GLSL.BlockMemberWords = !{!1, !2, !3}\n"
       "!1 = " +
           blockMemberWords("_I1n", "float", 13, 5, 4, 8) +
           "\n"
           "!2 = " +
           blockMemberWords("_I1m", "float", 13, 5, 8, 8) +
           "\n"
           "!3 = " +
           blockMemberWords("_I1m", "float", 13, 5, 0, 8) + "\n",
       {{"_I1n", 12, 4, PXSwz_X, 1, 0}, {"_I1m", 12, 8, PXSwz_X, 1, 0}}},
      {"patch members in registers of four words",
       "@_I1p = addrspace(20) global <4 x float> zeroinitializer\n"
       "@_I1q = addrspace(20) global float 0.0\n"
       "!GLSL.BlockMemberWords = !{!1, !2}\n"
       "!1 = " +
           blockMemberWords("_I1p", "<4 x float>", 20, 7, 4, 8) +
           "\n"
           "!2 = " +
           blockMemberWords("_I1q", "float", 20, 7, 0, 8) + "\n",
       {{"_I1p", 21, 1, PXSwz_XYZW, 4, 0}, {"_I1q", 21, 0, PXSwz_X, 1, 0}}},
  };
  // A member's word must be below the block's size. The first entry of _I1m gives word 8 in a
  // block of eight words, so it is placed on its own at word 8, just after the run 0 to 7 that
  // _I1n opened. Its second entry, with the valid word 0, is not used.
  for (const PlacementCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    test::WriterFixture F(C.IR + "define void @glsl_main() {\n  ret void\n}\n", test::GLSLModule,
                          "glsl_main", GraphicsDataLayout);
    ASSERT_TRUE(F.M);
    F.Writer.records().resetKernelMemoryState();
    // The member placed first need not be the block's first. In the patch row _I1p lies at word 4
    // and gets register 4 / 4 = 1, which leaves register 0 for _I1q, placed after it.
    for (GlobalVariable &G : F.M->globals())
      ASSERT_NE(F.Writer.packOutputs(G), nullptr) << G.getName().str();
    EXPECT_EQ(F.firstError(), "");
    // Nothing is compared here with the kernel's input and output lists, so the rows of this test
    // leave them out.
    for (const Expected &E : C.Registers) {
      SCOPED_TRACE(E.Global);
      const PXOperand *Op = F.registerOperandOf(E.Global);
      ASSERT_NE(Op, nullptr);
      EXPECT_EQ(Op->registerKind, E.Kind);
      EXPECT_EQ(Op->registerNumber, E.Number);
      EXPECT_EQ(Op->swizzle, E.Swizzle);
      EXPECT_EQ(Op->componentCount, E.Count);
    }
  }
}

// An array without pads lies in consecutive words whatever its elements'
// width, and an array of a location per element holds data in the first
// words of each: an output at a component that reaches such a word would
// share it, and the compile fails naming both rather than write it twice.
// (Another output at a component past 0 places the located outputs at
// their locations' words.)
TEST(InterfaceRegisters, VertexOutputsOnSharedWordsFailNamingThem) {
  // Array is the IR type of _I1x, which sits at location 3 in both rows; Location and Component
  // are those of _I1z, the output that runs into it.
  struct Row {
    const char *Name;
    const char *Array;
    unsigned Location, Component;
  };
  // Location 3 is the first one taken, so _I1x starts at word 0. The packed array fills words 0
  // and 1, and _I1z at component 1 falls on word 1. The padded array has data in words 0 and 4,
  // and _I1z at location 4 falls on word 4. Only data words clash: a float in the pads of such an
  // array is placed without error in the component test above.
  const Row Rows[] = {
      {"a component of a packed array's location", "[2 x float]", 3, 1},
      {"the word of a padded array's second element", "[2 x { float, %pd, %pd, %pd }]", 4, 0},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    // _I1w is never placed; its component in the module is what puts the others at their
    // locations' words. The second row depends on it, since _I1z is at component 0 there. Its
    // location, 9, is higher than the others, so it does not change their ranks.
    const std::string IR =
        "%pd = type <{ i32 }>\n@_I1x = addrspace(13) global " + std::string(R.Array) +
        " zeroinitializer\n"
        "@_I1z = addrspace(13) global float 0.0\n"
        "@_I1w = addrspace(13) global float 0.0\n" +
        glslLayouts("x", {{7, 3}}, 10) +
        glslLayouts("z", {{7, R.Location}, {66, R.Component}}, 11) +
        glslLayouts("w", {{7, 9}, {66, 1}}, 12) + "define void @glsl_main() {\n  ret void\n}\n";
    test::WriterFixture F(IR, test::GLSLModule, "glsl_main", GraphicsDataLayout);
    ASSERT_TRUE(F.M);
    F.Writer.records().resetKernelMemoryState();
    // The array has to be placed without trouble first, so that the error can only come from _I1z.
    // The expected message names the variable being placed and then the one that already holds the
    // words, so the order of these two calls is tied to the text.
    ASSERT_NE(F.Writer.packOutputs(*F.M->getNamedGlobal("_I1x")), nullptr);
    EXPECT_EQ(F.Writer.packOutputs(*F.M->getNamedGlobal("_I1z")), nullptr);
    EXPECT_NE(F.firstError().find("Internal error: "), std::string::npos) << F.firstError();
    EXPECT_NE(F.firstError().find("\"_I1z\" and \"_I1x\" share output words"), std::string::npos)
        << F.firstError();
  }
}

// A block's members lie in its words as well as an array's elements do.
TEST(InterfaceRegisters, BlockMembersOnSharedWordsFailNamingThem) {
  // The block's only location, 1, has rank 0, so its members fill words 0 to 1 and 2 to 3. _I1z at
  // component 3 of the same location is word 3, the second word of member b.1. No extra output is
  // needed here, as the module already has components past 0.
  const std::string IR = "@_I1b = addrspace(13) global <{ <2 x float>, <2 x float> }> "
                         "zeroinitializer\n"
                         "@_I1z = addrspace(13) global float 0.0\n" +
                         glslLayouts("b", {}, 10) + glslLayouts("b.0", {{7, 1}}, 11) +
                         glslLayouts("b.1", {{7, 1}, {66, 2}}, 12) +
                         glslLayouts("z", {{7, 1}, {66, 3}}, 13) +
                         "define void @glsl_main() {\n  ret void\n}\n";
  test::WriterFixture F(IR, test::GLSLModule, "glsl_main", GraphicsDataLayout);
  ASSERT_TRUE(F.M);
  F.Writer.records().resetKernelMemoryState();
  ASSERT_NE(F.Writer.packOutputs(*F.M->getNamedGlobal("_I1b")), nullptr);
  // The clash is reported under the name of the whole block variable, not under that of the member
  // whose word is hit.
  EXPECT_EQ(F.Writer.packOutputs(*F.M->getNamedGlobal("_I1z")), nullptr);
  EXPECT_NE(F.firstError().find("\"_I1z\" and \"_I1b\" share output words"), std::string::npos)
      << F.firstError();
}

// Variables the placement has no registers for fail the compile naming them.
TEST(InterfaceRegisters, VariablesWithoutPlacementFailNamingThem) {
  // One variable that cannot be placed, with the part of the message that must name it and give
  // the reason.
  struct Row {
    const char *Name;
    std::string IR;
    const char *Message;
    // Defaulted and last, so that only the row with a GLSL layout node has to name its module
    // kind.
    const char *Kind = test::VulkanModule;
  };
  // A location does not help a variable with nothing to place: the empty struct has one and still
  // fails for want of a 32-bit slot. The last row combines two things that other cases accept
  // separately, a redirected vertex input and a vertex input at a component.
  const Row Rows[] = {
      {"an address space without registers", "@_I5stray = addrspace(7) global i32 0\n",
       "\"_I5stray\" is in address space 7"},
      {"a located output of no slot",
       "@_I5empty = addrspace(15) global {} zeroinitializer\n" +
           decorations("empty", {{63, 1}}, 10),
       "\"_I5empty\" has no 32-bit slot"},
      {"a redirected vertex input at a component",
       "@_I1a = addrspace(12) global float 0.0\n!GLSL.VUP.RedirectInput = !{}\n" +
           glslLayouts("a", {{7, 0}, {66, 1}}, 10),
       "\"_I1a\" at a component cannot be read from a redirected register", test::GLSLModule},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    test::WriterFixture F(R.IR + "define void @glsl_main() {\n  ret void\n}\n", R.Kind, "glsl_main",
                          GraphicsDataLayout);
    ASSERT_TRUE(F.M);
    F.Writer.records().resetKernelMemoryState();
    // Each row's module has a single global, so the first one is the one that must fail.
    EXPECT_EQ(F.Writer.packOutputs(*F.M->globals().begin()), nullptr);
    EXPECT_NE(F.firstError().find("Internal error: "), std::string::npos) << F.firstError();
    // Message is matched as a part of the error, so the name and the reason are fixed while the
    // text around them may differ.
    EXPECT_NE(F.firstError().find(R.Message), std::string::npos) << F.firstError();
  }
}

// Whole fragment shaders through the pass: their outputs reach the record's
// output table, their stores the output registers.
TEST(InterfaceRegisters, FragmentShaderRecordsCarryTheirOutputs) {
  struct Shader {
    const char *Name;
    std::string IR;
    // One past the highest output word, not the number of words written: two words at location 6
    // give 8, though only two are used.
    uint32_t Slots;
    // One bit for each output word, the lowest bit for word 0. Words below the first output stay
    // clear.
    uint32_t Mask;
  };
  // The first shader puts a vector in words 0 to 3 and a float in the next register, word 4: five
  // slots, mask 0x1F. The second fills words 6 and 7: mask 0xC0. In the third, location 2 is words
  // 8 to 11 and the output with the unset entry takes the next register, word 12: thirteen slots,
  // mask 0x1F00. Were the unset entry read as location 0, that float would be in word 0 instead.
  const Shader Shaders[] = {
      {"two outputs",
       "@colour = addrspace(15) global <4 x float> zeroinitializer\n"
       "@extra = addrspace(15) global float 0.0\n"
       "define void @glsl_main() {\n"
       "  store <4 x float> <float 1.0, float 0.0, float 0.0, float 1.0>, <4 x float> "
       "addrspace(15)* @colour\n"
       "  store float 2.0, float addrspace(15)* @extra\n"
       "  ret void\n}\n"
       "!glsl.shader_type = !{!0}\n!0 = !{!\"Fragment\"}\n",
       5, 0x1F},
      {"a located output",
       "@_I3out = addrspace(15) global <2 x float> zeroinitializer\n"
       "define void @main() {\n"
       "  store <2 x float> <float 1.0, float 2.0>, <2 x float> addrspace(15)* @_I3out\n"
       "  ret void\n}\n"
       "!SPV.API.talq = !{}\n!SPV.EntryPoints = !{!0}\n!0 = !{void ()* @main, !1}\n"
       "!1 = !{!\"ExeModel\", !\"Fragment\"}\n" +
           decorations("out", {{63, 6}}, 10),
       8, 0xC0},
      // A GLSL output carries its location (in registers) as the set
      // layout entry of code 7; an unset entry is a default the source
      // never wrote, and that output goes after the located one.
      {"a GLSL output at location 2",
       "@_I3out = addrspace(15) global <4 x float> zeroinitializer\n"
       "@_I5extra = addrspace(15) global float 0.0\n"
       "define void @glsl_main() {\n"
       "  store <4 x float> zeroinitializer, <4 x float> addrspace(15)* @_I3out\n"
       "  store float 2.0, float addrspace(15)* @_I5extra\n"
       "  ret void\n}\n"
       "!glsl.shader_type = !{!0}\n!0 = !{!\"Fragment\"}\n"
       "!out = !{!1}\n!1 = !{!\"0\", !\"0\", !{!{!\"7\", !\"2\", !\"1\"}}}\n"
       "!extra = !{!2}\n!2 = !{!\"0\", !\"0\", !{!{!\"7\", !\"0\", !\"0\"}}}\n",
       13, 0x1F00},
  };
  for (const Shader &S : Shaders) {
    SCOPED_TRACE(S.Name);
    // No function is named here, unlike in the tests above, so each shader brings its stage in
    // metadata, and the one whose function is main lists it in !SPV.EntryPoints.
    test::WriterPassRun Run(S.IR, "zyt64", "VK");
    ASSERT_TRUE(Run.M);
    Run.run();
    // Checked ahead of the kernel count, so that a failed run shows its message before the ASSERT
    // below ends the test.
    EXPECT_EQ(Run.firstError(), "");
    ASSERT_EQ(Run.Program.kernelCount, 1u);
    const ComputeKernel &K = Run.Program.kernels[0];
    EXPECT_EQ(K.outputSlotCount, S.Slots);
    // One mask word covers 32 slots, enough for the thirteen of the largest shader here. This and
    // the null check come first because the mask is read through a pointer.
    ASSERT_EQ(K.outputMaskWords, 1u);
    ASSERT_NE(K.outputMask, nullptr);
    EXPECT_EQ(K.outputMask[0], S.Mask);
    std::string Listing = Run.listing();
    // Wide enough for any values: with a ten-digit slot count the text takes 59 characters and the
    // terminator.
    char Line[64];
    std::snprintf(Line, sizeof(Line), "outputs %u slots, 1 mask words\n    mask 0x%08x\n", S.Slots,
                  S.Mask);
    // The listing is searched for both lines as one string, so the mask has to follow directly
    // after the slot count, with this exact indentation.
    EXPECT_NE(Listing.find(Line), std::string::npos) << Listing;
  }
}

} // namespace
