/*
 * Turns the handler list in SpvOpcodeHandlers.def into a constant array, then into a hash map from
 * opcode to row. The map stores pointers into the array, which lives as long as the program. A
 * lookup gives a row or null, and getBuiltSpvOpcodeHandler then turns a row into a callable
 * handler or a reported error.
 */
#include "spirv/model/SpvOpcodeHandlerTable.h"

#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/Twine.h"

#include <iterator>

using namespace llvm;

namespace pxc {
namespace {

constexpr SpvOpcodeHandlerRow OpcodeHandlerRows[] = {
#define SPV_OPCODE_HANDLER(Opcode, Instruction, HandlerName, Family, Handler)                      \
  {Opcode, Instruction, HandlerName, SpvHandlerFamily::Family, Handler},
#include "spirv/model/SpvOpcodeHandlers.def"
};
// Adding or removing a row in the .def file means changing this count too, or the build stops
// here.
static_assert(std::size(OpcodeHandlerRows) == 75, "SPIR-V reader handler rows out of step");

SpvOpcodeHandlerMap buildOpcodeHandlerMap() {
  SpvOpcodeHandlerMap Map;
  Map.reserve(std::size(OpcodeHandlerRows));
  for (const SpvOpcodeHandlerRow &Row : OpcodeHandlerRows)
    Map.try_emplace(Row.opcode, &Row);
  return Map;
}

} // namespace

ArrayRef<SpvOpcodeHandlerRow> getSpvOpcodeHandlerTable() { return OpcodeHandlerRows; }

const SpvOpcodeHandlerMap &getSpvOpcodeHandlerMap() {
  // Built once, by the first caller; later calls only read it.
  static const SpvOpcodeHandlerMap Map = buildOpcodeHandlerMap();
  return Map;
}

const SpvOpcodeHandlerRow *findSpvOpcodeHandler(uint32_t Opcode) {
  const SpvOpcodeHandlerMap &Map = getSpvOpcodeHandlerMap();
  auto It = Map.find(Opcode);
  return It == Map.end() ? nullptr : It->second;
}

SpvOpcodeHandler getBuiltSpvOpcodeHandler(const SpvOpcodeHandlerRow &Row, LLVMContext &Ctx) {
  if (Row.handler)
    return Row.handler;
  reportCompileError(Ctx, "Internal error: the SPIR-V reader cannot read opcode " +
                              Twine(Row.opcode) + " (" + Row.instruction + "): " + Row.handlerName +
                              " is not built.");
  return nullptr;
}

} // namespace pxc
