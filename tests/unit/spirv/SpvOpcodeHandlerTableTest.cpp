#include "spirv/model/SpvOpcodeHandlerTable.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace pxc;

namespace {

using Family = SpvHandlerFamily;

// The reader's dispatch as designed: opcode, instruction, handler (of
// SpvBinaryReader) and its family.
const struct {
  uint32_t Opcode;
  const char *Instruction;
  const char *Handler;
  Family Group;
} ExpectedHandlers[] = {
    {1, "OpUndef", "handleUndef", Family::ModuleAndFunctionBodies},
    {2, "OpSourceContinued", "handleSourceContinued", Family::ModuleAndFunctionBodies},
    {3, "OpSource", "handleSource", Family::ModuleAndFunctionBodies},
    {4, "OpSourceExtension", "handleSourceExtension", Family::ModuleAndFunctionBodies},
    {5, "OpName", "handleName", Family::ModuleAndFunctionBodies},
    {6, "OpMemberName", "handleMemberName", Family::ModuleAndFunctionBodies},
    {7, "OpString", "handleString", Family::ModuleAndFunctionBodies},
    {8, "OpLine", "handleLine", Family::ModuleAndFunctionBodies},
    {10, "OpExtension", "handleExtension", Family::ModuleAndFunctionBodies},
    {11, "OpExtInstImport", "handleExtInstImport", Family::ModuleAndFunctionBodies},
    {12, "OpExtInst", "handleExtInst", Family::ModuleAndFunctionBodies},
    {14, "OpMemoryModel", "handleMemoryModel", Family::ModuleAndFunctionBodies},
    {15, "OpEntryPoint", "handleEntryPoint", Family::ModuleAndFunctionBodies},
    {16, "OpExecutionMode", "handleExecutionMode", Family::ModuleAndFunctionBodies},
    {17, "OpCapability", "handleCapability", Family::ModuleAndFunctionBodies},
    {19, "OpTypeVoid", "handleTypeVoid", Family::TypesAndConstants},
    {20, "OpTypeBool", "handleTypeBool", Family::TypesAndConstants},
    {21, "OpTypeInt", "handleTypeInt", Family::TypesAndConstants},
    {22, "OpTypeFloat", "handleTypeFloat", Family::TypesAndConstants},
    {23, "OpTypeVector", "handleTypeVector", Family::TypesAndConstants},
    {24, "OpTypeMatrix", "handleTypeMatrix", Family::TypesAndConstants},
    {25, "OpTypeImage", "handleTypeImage", Family::TypesAndConstants},
    {26, "OpTypeSampler", "handleTypeSampler", Family::TypesAndConstants},
    {27, "OpTypeSampledImage", "handleTypeSampledImage", Family::TypesAndConstants},
    {28, "OpTypeArray", "handleTypeArray", Family::TypesAndConstants},
    {29, "OpTypeRuntimeArray", "handleTypeArray", Family::TypesAndConstants},
    {30, "OpTypeStruct", "handleTypeStruct", Family::TypesAndConstants},
    {31, "OpTypeOpaque", "handleTypeOpaque", Family::TypesAndConstants},
    {32, "OpTypePointer", "handleTypePointer", Family::TypesAndConstants},
    {33, "OpTypeFunction", "handleTypeFunction", Family::TypesAndConstants},
    {34, "OpTypeEvent", "handleTypeEvent", Family::TypesAndConstants},
    {35, "OpTypeDeviceEvent", "handleTypeEvent", Family::TypesAndConstants},
    {36, "OpTypeReserveId", "handleTypeReserveId", Family::TypesAndConstants},
    {37, "OpTypeQueue", "handleTypeQueue", Family::TypesAndConstants},
    {38, "OpTypePipe", "handleTypePipe", Family::TypesAndConstants},
    {39, "OpTypeForwardPointer", "handleTypeForwardPointer", Family::TypesAndConstants},
    {41, "OpConstantTrue", "handleConstantBool", Family::TypesAndConstants},
    {42, "OpConstantFalse", "handleConstantBool", Family::TypesAndConstants},
    {43, "OpConstant", "handleConstant", Family::TypesAndConstants},
    {44, "OpConstantComposite", "handleConstantComposite", Family::TypesAndConstants},
    {45, "OpConstantSampler", "handleConstantSampler", Family::TypesAndConstants},
    {46, "OpConstantNull", "handleConstantNull", Family::TypesAndConstants},
    {48, "OpSpecConstantTrue", "handleConstantBool", Family::TypesAndConstants},
    {49, "OpSpecConstantFalse", "handleConstantBool", Family::TypesAndConstants},
    {50, "OpSpecConstant", "handleConstant", Family::TypesAndConstants},
    {51, "OpSpecConstantComposite", "handleConstantComposite", Family::TypesAndConstants},
    {52, "OpSpecConstantOp", "handleSpecConstantOp", Family::TypesAndConstants},
    {54, "OpFunction", "handleFunction", Family::ModuleAndFunctionBodies},
    {55, "OpFunctionParameter", "handleFunctionParameter", Family::ModuleAndFunctionBodies},
    {56, "OpFunctionEnd", "handleFunctionEnd", Family::ModuleAndFunctionBodies},
    {59, "OpVariable", "handleVariable", Family::ModuleAndFunctionBodies},
    {71, "OpDecorate", "handleDecorate", Family::ModuleAndFunctionBodies},
    {72, "OpMemberDecorate", "handleMemberDecorate", Family::ModuleAndFunctionBodies},
    {73, "OpDecorationGroup", "handleDecorationGroup", Family::ModuleAndFunctionBodies},
    {74, "OpGroupDecorate", "handleGroupDecorate", Family::ModuleAndFunctionBodies},
    {75, "OpGroupMemberDecorate", "handleGroupMemberDecorate", Family::ModuleAndFunctionBodies},
    {248, "OpLabel", "handleLabel", Family::ModuleAndFunctionBodies},
    {249, "OpBranch", "handleTerminator", Family::ModuleAndFunctionBodies},
    {250, "OpBranchConditional", "handleTerminator", Family::ModuleAndFunctionBodies},
    {251, "OpSwitch", "handleTerminator", Family::ModuleAndFunctionBodies},
    {252, "OpKill", "handleTerminator", Family::ModuleAndFunctionBodies},
    {253, "OpReturn", "handleTerminator", Family::ModuleAndFunctionBodies},
    {254, "OpReturnValue", "handleTerminator", Family::ModuleAndFunctionBodies},
    {255, "OpUnreachable", "handleTerminator", Family::ModuleAndFunctionBodies},
    {317, "OpNoLine", "handleNoLine", Family::ModuleAndFunctionBodies},
    {330, "OpModuleProcessed", "handleModuleProcessed", Family::ModuleAndFunctionBodies},
    {331, "OpExecutionModeId", "handleExecutionMode", Family::ModuleAndFunctionBodies},
    {332, "OpDecorateId", "handleDecorate", Family::ModuleAndFunctionBodies},
    {4416, "OpTerminateInvocation", "handleTerminator", Family::ModuleAndFunctionBodies},
    {4472, "OpTypeRayQueryKHR", "handleTypeRayQuery", Family::TypesAndConstants},
    {5341, "OpTypeAccelerationStructureKHR", "handleTypeAccelerationStructure",
     Family::TypesAndConstants},
    {5632, "OpDecorateString", "handleDecorate", Family::ModuleAndFunctionBodies},
    {5633, "OpMemberDecorateString", "handleMemberDecorate", Family::ModuleAndFunctionBodies},
};

TEST(SpvOpcodeHandlerTable, RowsAsDesigned) {
  ASSERT_EQ(getSpvOpcodeHandlerTable().size(), std::size(ExpectedHandlers));
  ASSERT_EQ(getSpvOpcodeHandlerMap().size(), std::size(ExpectedHandlers));
  std::set<std::string> Handlers;
  for (const auto &E : ExpectedHandlers) {
    SCOPED_TRACE(E.Instruction);
    const SpvOpcodeHandlerRow *Row = findSpvOpcodeHandler(E.Opcode);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->opcode, E.Opcode);
    EXPECT_STREQ(Row->instruction, E.Instruction);
    EXPECT_EQ(std::string(Row->handlerName), std::string("SpvBinaryReader::") + E.Handler);
    EXPECT_TRUE(Row->family == E.Group);
    Handlers.insert(E.Handler);
  }
  EXPECT_EQ(Handlers.size(), 55u);
}

TEST(SpvOpcodeHandlerTable, TableInOpcodeOrder) {
  uint32_t Previous = 0;
  for (const SpvOpcodeHandlerRow &Row : getSpvOpcodeHandlerTable()) {
    EXPECT_LT(Previous, Row.opcode);
    Previous = Row.opcode;
  }
}

TEST(SpvOpcodeHandlerTable, OtherOpcodesAreGeneric) {
  // OpNop, OpFunctionCall, OpLoad, OpPhi, a reserved number, the largest.
  for (uint32_t Opcode : {0u, 57u, 61u, 245u, 9u, 0xFFFFu})
    EXPECT_EQ(findSpvOpcodeHandler(Opcode), nullptr) << Opcode;
}

TEST(SpvOpcodeHandlerTable, UnbuiltHandlerIsAnInternalError) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const SpvOpcodeHandlerRow *Row = findSpvOpcodeHandler(21);
  ASSERT_NE(Row, nullptr);
  ASSERT_EQ(Row->handler, nullptr); // nothing is built yet
  EXPECT_EQ(getBuiltSpvOpcodeHandler(*Row, Ctx), nullptr);
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_EQ(Errors.firstError(), "Internal error: the SPIR-V reader cannot read opcode 21 "
                                 "(OpTypeInt): SpvBinaryReader::handleTypeInt is not built.");
}

bool readNothing(SpvBinaryReader &, const SpvDecodedInstruction &) { return true; }

TEST(SpvOpcodeHandlerTable, BuiltHandlerIsReturned) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const SpvOpcodeHandlerRow Row{21, "OpTypeInt", "SpvBinaryReader::handleTypeInt",
                                Family::TypesAndConstants, &readNothing};
  EXPECT_EQ(getBuiltSpvOpcodeHandler(Row, Ctx), &readNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
