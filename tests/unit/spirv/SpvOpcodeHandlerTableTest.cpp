#include "spirv/model/SpvOpcodeHandlerTable.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace pxc;

namespace {

// The reader's dispatch as designed: opcode, instruction, handler (of
// SpvBinaryReader) and the section that designs it.
const struct {
  uint32_t Opcode;
  const char *Instruction;
  const char *Handler;
  uint16_t Section;
} ExpectedHandlers[] = {
    {1, "OpUndef", "handleUndef", 11121},
    {2, "OpSourceContinued", "handleSourceContinued", 11121},
    {3, "OpSource", "handleSource", 11121},
    {4, "OpSourceExtension", "handleSourceExtension", 11121},
    {5, "OpName", "handleName", 11121},
    {6, "OpMemberName", "handleMemberName", 11121},
    {7, "OpString", "handleString", 11121},
    {8, "OpLine", "handleLine", 11121},
    {10, "OpExtension", "handleExtension", 11121},
    {11, "OpExtInstImport", "handleExtInstImport", 11121},
    {12, "OpExtInst", "handleExtInst", 11121},
    {14, "OpMemoryModel", "handleMemoryModel", 11121},
    {15, "OpEntryPoint", "handleEntryPoint", 11121},
    {16, "OpExecutionMode", "handleExecutionMode", 11121},
    {17, "OpCapability", "handleCapability", 11121},
    {19, "OpTypeVoid", "handleTypeVoid", 11120},
    {20, "OpTypeBool", "handleTypeBool", 11120},
    {21, "OpTypeInt", "handleTypeInt", 11120},
    {22, "OpTypeFloat", "handleTypeFloat", 11120},
    {23, "OpTypeVector", "handleTypeVector", 11120},
    {24, "OpTypeMatrix", "handleTypeMatrix", 11120},
    {25, "OpTypeImage", "handleTypeImage", 11120},
    {26, "OpTypeSampler", "handleTypeSampler", 11120},
    {27, "OpTypeSampledImage", "handleTypeSampledImage", 11120},
    {28, "OpTypeArray", "handleTypeArray", 11120},
    {29, "OpTypeRuntimeArray", "handleTypeArray", 11120},
    {30, "OpTypeStruct", "handleTypeStruct", 11120},
    {31, "OpTypeOpaque", "handleTypeOpaque", 11120},
    {32, "OpTypePointer", "handleTypePointer", 11120},
    {33, "OpTypeFunction", "handleTypeFunction", 11120},
    {34, "OpTypeEvent", "handleTypeEvent", 11120},
    {35, "OpTypeDeviceEvent", "handleTypeEvent", 11120},
    {36, "OpTypeReserveId", "handleTypeReserveId", 11120},
    {37, "OpTypeQueue", "handleTypeQueue", 11120},
    {38, "OpTypePipe", "handleTypePipe", 11120},
    {39, "OpTypeForwardPointer", "handleTypeForwardPointer", 11120},
    {41, "OpConstantTrue", "handleConstantBool", 11120},
    {42, "OpConstantFalse", "handleConstantBool", 11120},
    {43, "OpConstant", "handleConstant", 11120},
    {44, "OpConstantComposite", "handleConstantComposite", 11120},
    {45, "OpConstantSampler", "handleConstantSampler", 11120},
    {46, "OpConstantNull", "handleConstantNull", 11120},
    {48, "OpSpecConstantTrue", "handleConstantBool", 11120},
    {49, "OpSpecConstantFalse", "handleConstantBool", 11120},
    {50, "OpSpecConstant", "handleConstant", 11120},
    {51, "OpSpecConstantComposite", "handleConstantComposite", 11120},
    {52, "OpSpecConstantOp", "handleSpecConstantOp", 11120},
    {54, "OpFunction", "handleFunction", 11121},
    {55, "OpFunctionParameter", "handleFunctionParameter", 11121},
    {56, "OpFunctionEnd", "handleFunctionEnd", 11121},
    {59, "OpVariable", "handleVariable", 11121},
    {71, "OpDecorate", "handleDecorate", 11121},
    {72, "OpMemberDecorate", "handleMemberDecorate", 11121},
    {73, "OpDecorationGroup", "handleDecorationGroup", 11121},
    {74, "OpGroupDecorate", "handleGroupDecorate", 11121},
    {75, "OpGroupMemberDecorate", "handleGroupMemberDecorate", 11121},
    {248, "OpLabel", "handleLabel", 11121},
    {249, "OpBranch", "handleTerminator", 11121},
    {250, "OpBranchConditional", "handleTerminator", 11121},
    {251, "OpSwitch", "handleTerminator", 11121},
    {252, "OpKill", "handleTerminator", 11121},
    {253, "OpReturn", "handleTerminator", 11121},
    {254, "OpReturnValue", "handleTerminator", 11121},
    {255, "OpUnreachable", "handleTerminator", 11121},
    {317, "OpNoLine", "handleNoLine", 11121},
    {330, "OpModuleProcessed", "handleModuleProcessed", 11121},
    {331, "OpExecutionModeId", "handleExecutionMode", 11121},
    {332, "OpDecorateId", "handleDecorate", 11121},
    {4416, "OpTerminateInvocation", "handleTerminator", 11121},
    {4472, "OpTypeRayQueryKHR", "handleTypeRayQuery", 11120},
    {5341, "OpTypeAccelerationStructureKHR", "handleTypeAccelerationStructure", 11120},
    {5632, "OpDecorateString", "handleDecorate", 11121},
    {5633, "OpMemberDecorateString", "handleMemberDecorate", 11121},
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
    EXPECT_EQ(Row->section, E.Section);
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
  const SpvOpcodeHandlerRow Row{21, "OpTypeInt", "SpvBinaryReader::handleTypeInt", 11120,
                                &readNothing};
  EXPECT_EQ(getBuiltSpvOpcodeHandler(Row, Ctx), &readNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
