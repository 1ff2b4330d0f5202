/*
 * Pins down how SPIR-V opcodes are dispatched to reader handlers. A hand-written list of expected
 * rows is compared with the real table and its lookup, so a change to the table has to be repeated
 * here on purpose. Further tests walk the table itself for strict order and non-null handlers, and
 * probe opcodes that must have no row. The last two pass hand-made rows to the function that
 * yields a row's handler, once with a null handler and once with a stub. Errors travel through the
 * LLVM context, so those tests attach an error channel to it before the call.
 */
#include "spirv/model/SpvOpcodeHandlerTable.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace pxc;

namespace {

// The reader's dispatch row by row: opcode, instruction, handler (of
// SpvBinaryReader) and its family.
const struct {
  // The opcodes in this list are distinct, which the size comparison in EveryRow relies on.
  uint32_t Opcode;
  const char *Instruction;
  // Bare method name; EveryRow puts the class prefix in front before comparing. Several opcodes
  // may share one handler, as 41, 42, 48 and 49 share handleConstantBool.
  const char *Handler;
  // The family follows the handler, not the opcode range: 5341 belongs with the types although its
  // neighbours in this list, such as 5632, do not. Rows that share a handler have the same family.
  SpvHandlerFamily Group;
} ExpectedHandlers[] = {
    {1, "OpUndef", "handleUndef", SpvHandlerFamily::ModuleAndFunctionBodies},
    {2, "OpSourceContinued", "handleSourceContinued", SpvHandlerFamily::ModuleAndFunctionBodies},
    {3, "OpSource", "handleSource", SpvHandlerFamily::ModuleAndFunctionBodies},
    {4, "OpSourceExtension", "handleSourceExtension", SpvHandlerFamily::ModuleAndFunctionBodies},
    {5, "OpName", "handleName", SpvHandlerFamily::ModuleAndFunctionBodies},
    {6, "OpMemberName", "handleMemberName", SpvHandlerFamily::ModuleAndFunctionBodies},
    {7, "OpString", "handleString", SpvHandlerFamily::ModuleAndFunctionBodies},
    {8, "OpLine", "handleLine", SpvHandlerFamily::ModuleAndFunctionBodies},
    {10, "OpExtension", "handleExtension", SpvHandlerFamily::ModuleAndFunctionBodies},
    {11, "OpExtInstImport", "handleExtInstImport", SpvHandlerFamily::ModuleAndFunctionBodies},
    {12, "OpExtInst", "handleExtInst", SpvHandlerFamily::ModuleAndFunctionBodies},
    {14, "OpMemoryModel", "handleMemoryModel", SpvHandlerFamily::ModuleAndFunctionBodies},
    {15, "OpEntryPoint", "handleEntryPoint", SpvHandlerFamily::ModuleAndFunctionBodies},
    {16, "OpExecutionMode", "handleExecutionMode", SpvHandlerFamily::ModuleAndFunctionBodies},
    {17, "OpCapability", "handleCapability", SpvHandlerFamily::ModuleAndFunctionBodies},
    {19, "OpTypeVoid", "handleTypeVoid", SpvHandlerFamily::TypesAndConstants},
    {20, "OpTypeBool", "handleTypeBool", SpvHandlerFamily::TypesAndConstants},
    {21, "OpTypeInt", "handleTypeInt", SpvHandlerFamily::TypesAndConstants},
    {22, "OpTypeFloat", "handleTypeFloat", SpvHandlerFamily::TypesAndConstants},
    {23, "OpTypeVector", "handleTypeVector", SpvHandlerFamily::TypesAndConstants},
    {24, "OpTypeMatrix", "handleTypeMatrix", SpvHandlerFamily::TypesAndConstants},
    {25, "OpTypeImage", "handleTypeImage", SpvHandlerFamily::TypesAndConstants},
    {26, "OpTypeSampler", "handleTypeSampler", SpvHandlerFamily::TypesAndConstants},
    {27, "OpTypeSampledImage", "handleTypeSampledImage", SpvHandlerFamily::TypesAndConstants},
    {28, "OpTypeArray", "handleTypeArray", SpvHandlerFamily::TypesAndConstants},
    {29, "OpTypeRuntimeArray", "handleTypeArray", SpvHandlerFamily::TypesAndConstants},
    {30, "OpTypeStruct", "handleTypeStruct", SpvHandlerFamily::TypesAndConstants},
    {31, "OpTypeOpaque", "handleTypeOpaque", SpvHandlerFamily::TypesAndConstants},
    {32, "OpTypePointer", "handleTypePointer", SpvHandlerFamily::TypesAndConstants},
    {33, "OpTypeFunction", "handleTypeFunction", SpvHandlerFamily::TypesAndConstants},
    {34, "OpTypeEvent", "handleTypeEvent", SpvHandlerFamily::TypesAndConstants},
    {35, "OpTypeDeviceEvent", "handleTypeEvent", SpvHandlerFamily::TypesAndConstants},
    {36, "OpTypeReserveId", "handleTypeReserveId", SpvHandlerFamily::TypesAndConstants},
    {37, "OpTypeQueue", "handleTypeQueue", SpvHandlerFamily::TypesAndConstants},
    {38, "OpTypePipe", "handleTypePipe", SpvHandlerFamily::TypesAndConstants},
    {39, "OpTypeForwardPointer", "handleTypeForwardPointer", SpvHandlerFamily::TypesAndConstants},
    {41, "OpConstantTrue", "handleConstantBool", SpvHandlerFamily::TypesAndConstants},
    {42, "OpConstantFalse", "handleConstantBool", SpvHandlerFamily::TypesAndConstants},
    {43, "OpConstant", "handleConstant", SpvHandlerFamily::TypesAndConstants},
    {44, "OpConstantComposite", "handleConstantComposite", SpvHandlerFamily::TypesAndConstants},
    {45, "OpConstantSampler", "handleConstantSampler", SpvHandlerFamily::TypesAndConstants},
    {46, "OpConstantNull", "handleConstantNull", SpvHandlerFamily::TypesAndConstants},
    {48, "OpSpecConstantTrue", "handleConstantBool", SpvHandlerFamily::TypesAndConstants},
    {49, "OpSpecConstantFalse", "handleConstantBool", SpvHandlerFamily::TypesAndConstants},
    {50, "OpSpecConstant", "handleConstant", SpvHandlerFamily::TypesAndConstants},
    {51, "OpSpecConstantComposite", "handleConstantComposite", SpvHandlerFamily::TypesAndConstants},
    {52, "OpSpecConstantOp", "handleSpecConstantOp", SpvHandlerFamily::TypesAndConstants},
    {54, "OpFunction", "handleFunction", SpvHandlerFamily::ModuleAndFunctionBodies},
    {55, "OpFunctionParameter", "handleFunctionParameter",
     SpvHandlerFamily::ModuleAndFunctionBodies},
    {56, "OpFunctionEnd", "handleFunctionEnd", SpvHandlerFamily::ModuleAndFunctionBodies},
    {59, "OpVariable", "handleVariable", SpvHandlerFamily::ModuleAndFunctionBodies},
    {71, "OpDecorate", "handleDecorate", SpvHandlerFamily::ModuleAndFunctionBodies},
    {72, "OpMemberDecorate", "handleMemberDecorate", SpvHandlerFamily::ModuleAndFunctionBodies},
    {73, "OpDecorationGroup", "handleDecorationGroup", SpvHandlerFamily::ModuleAndFunctionBodies},
    {74, "OpGroupDecorate", "handleGroupDecorate", SpvHandlerFamily::ModuleAndFunctionBodies},
    {75, "OpGroupMemberDecorate", "handleGroupMemberDecorate",
     SpvHandlerFamily::ModuleAndFunctionBodies},
    {248, "OpLabel", "handleLabel", SpvHandlerFamily::ModuleAndFunctionBodies},
    {249, "OpBranch", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {250, "OpBranchConditional", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {251, "OpSwitch", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {252, "OpKill", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {253, "OpReturn", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {254, "OpReturnValue", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {255, "OpUnreachable", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {317, "OpNoLine", "handleNoLine", SpvHandlerFamily::ModuleAndFunctionBodies},
    {330, "OpModuleProcessed", "handleModuleProcessed", SpvHandlerFamily::ModuleAndFunctionBodies},
    {331, "OpExecutionModeId", "handleExecutionMode", SpvHandlerFamily::ModuleAndFunctionBodies},
    {332, "OpDecorateId", "handleDecorate", SpvHandlerFamily::ModuleAndFunctionBodies},
    {4416, "OpTerminateInvocation", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    // The KHR ignore and terminate end their blocks.
    {4448, "OpIgnoreIntersectionKHR", "handleTerminator",
     SpvHandlerFamily::ModuleAndFunctionBodies},
    {4449, "OpTerminateRayKHR", "handleTerminator", SpvHandlerFamily::ModuleAndFunctionBodies},
    {4472, "OpTypeRayQueryKHR", "handleTypeRayQuery", SpvHandlerFamily::TypesAndConstants},
    {5341, "OpTypeAccelerationStructureKHR", "handleTypeAccelerationStructure",
     SpvHandlerFamily::TypesAndConstants},
    {5632, "OpDecorateString", "handleDecorate", SpvHandlerFamily::ModuleAndFunctionBodies},
    {5633, "OpMemberDecorateString", "handleMemberDecorate",
     SpvHandlerFamily::ModuleAndFunctionBodies},
};

TEST(SpvOpcodeHandlerTable, EveryRow) {
  // Equal sizes plus a successful lookup of each distinct expected opcode leave no room for an
  // extra row. A row added to the table but not to the list above fails here, before the loop that
  // could not notice it.
  ASSERT_EQ(getSpvOpcodeHandlerTable().size(), std::size(ExpectedHandlers));
  ASSERT_EQ(getSpvOpcodeHandlerMap().size(), std::size(ExpectedHandlers));
  std::set<std::string> Handlers;
  for (const auto &E : ExpectedHandlers) {
    // Names the instruction in failure messages from this pass of the loop, which would otherwise
    // show only the differing values.
    SCOPED_TRACE(E.Instruction);
    const SpvOpcodeHandlerRow *Row = findSpvOpcodeHandler(E.Opcode);
    // Must be fatal because the row is dereferenced next. It ends the whole test, so the rows
    // after a missing one are not examined.
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->opcode, E.Opcode);
    EXPECT_STREQ(Row->instruction, E.Instruction);
    // The table stores the qualified name: for opcode 1, "handleUndef" becomes
    // "SpvBinaryReader::handleUndef". Wrapping both sides in std::string compares the characters
    // rather than the pointers.
    EXPECT_EQ(std::string(Row->handlerName), std::string("SpvBinaryReader::") + E.Handler);
    EXPECT_TRUE(Row->family == E.Group);
    Handlers.insert(E.Handler);
  }
  // The set drops repeats: 75 rows, less 20 that reuse a handler already seen (nine of them for
  // handleTerminator), leave 55 names. Update this number when a row brings in a new handler or
  // the last row of one goes.
  EXPECT_EQ(Handlers.size(), 55u);
}

TEST(SpvOpcodeHandlerTable, TableInOpcodeOrder) {
  // Starting at 0 with a strict comparison also demands that the first opcode is above 0. A step
  // from 8 to 10 passes, while a repeated 10 fails just as a descending pair does.
  uint32_t Previous = 0;
  for (const SpvOpcodeHandlerRow &Row : getSpvOpcodeHandlerTable()) {
    EXPECT_LT(Previous, Row.opcode);
    Previous = Row.opcode;
  }
}

// The probes fall where a lookup could go wrong: below the first row (0), in gaps between rows (9
// lies between 8 and 10, 57 between 56 and 59) and beyond the last row (0xFFFF is above 5633). A
// null result means no dedicated handler, not an error.
TEST(SpvOpcodeHandlerTable, OtherOpcodesAreGeneric) {
  // OpNop, OpFunctionCall, OpLoad, OpPhi, a reserved number, the largest.
  for (uint32_t Opcode : {0u, 57u, 61u, 245u, 9u, 0xFFFFu})
    EXPECT_EQ(findSpvOpcodeHandler(Opcode), nullptr) << Opcode;
}

// A row may exist with a null handler, and the lookup would still find it. This test keeps such
// rows out of the real table, so the error path tested next needs a row made by hand.
TEST(SpvOpcodeHandlerTable, EveryRowIsBuilt) {
  for (const SpvOpcodeHandlerRow &Row : getSpvOpcodeHandlerTable())
    EXPECT_NE(Row.handler, nullptr) << Row.instruction;
}

TEST(SpvOpcodeHandlerTable, UnbuiltHandlerIsAnInternalError) {
  llvm::LLVMContext Ctx;
  // The function under test receives only the row and the context, so the channel has to exist on
  // that context before the call for the error to be collected.
  CompileErrorChannel Errors(Ctx);
  const SpvOpcodeHandlerRow Row{21, "OpTypeInt", "SpvBinaryReader::handleTypeInt",
                                SpvHandlerFamily::TypesAndConstants, nullptr};
  EXPECT_EQ(getBuiltSpvOpcodeHandler(Row, Ctx), nullptr);
  // Fatal, so that the message is read only once exactly one error is known to be there.
  ASSERT_EQ(Errors.errors().size(), 1u);
  // The text is built from the row's own fields: opcode 21, then the instruction, then the
  // qualified handler name. Rewording the message means changing this string too.
  EXPECT_EQ(Errors.firstError(), "Internal error: the SPIR-V reader cannot read opcode 21 "
                                 "(OpTypeInt): SpvBinaryReader::handleTypeInt is not built.");
}

// Stub with the signature of a handler. It is never called here; the next test needs only its
// address, as a non-null value to recognise.
bool readNothing(SpvBinaryReader &, const SpvDecodedInstruction &) { return true; }

TEST(SpvOpcodeHandlerTable, BuiltHandlerIsReturned) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const SpvOpcodeHandlerRow Row{21, "OpTypeInt", "SpvBinaryReader::handleTypeInt",
                                SpvHandlerFamily::TypesAndConstants, &readNothing};
  // Comparing with the stub's address proves that the row's own pointer comes back. A lookup by
  // opcode 21 in the real table would give a different function.
  EXPECT_EQ(getBuiltSpvOpcodeHandler(Row, Ctx), &readNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
