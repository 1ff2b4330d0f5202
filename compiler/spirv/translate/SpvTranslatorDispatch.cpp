/*
 * Expands SpvTranslators.def into a constant row table and indexes it by opcode in a hash map
 * built on first use. A translator finds the row with findSpvTranslator and then gets its handler
 * from getBuiltSpvTranslator; a null from either means the instruction cannot be translated. The
 * map points into the table, which has static storage, so rows stay valid as long as the map.
 */
#include "spirv/translate/SpvTranslatorDispatch.h"
#include "spirv/translate/SpvArithmeticHandlers.h"
#include "spirv/translate/SpvAtomicHandlers.h"
#include "spirv/translate/SpvControlFlowHandlers.h"
#include "spirv/translate/SpvConversionHandlers.h"
#include "spirv/translate/SpvExtInstHandlers.h"
#include "spirv/translate/SpvImageHandlers.h"
#include "spirv/translate/SpvMemoryAndCompositeHandlers.h"
#include "spirv/translate/SpvSubgroupHandlers.h"
#include "spirv/translate/SpvTranslatorHandlers.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/Twine.h"

#include <iterator>
#include <string>

using namespace llvm;

namespace pxc {
namespace {

constexpr SpvTranslatorRow TranslatorRows[] = {
#define SPV_TRANSLATOR(Opcode, HandlerName, Family, Handler)                                       \
  {Opcode, HandlerName, SpvTranslatorFamily::Family, Handler},
#include "spirv/translate/SpvTranslators.def"
};
// Changing the number of rows in the .def means changing this count too.
static_assert(std::size(TranslatorRows) == 244, "SPIR-V translator rows out of step");

SpvTranslatorDispatch buildDispatch() {
  SpvTranslatorDispatch Map;
  Map.reserve(std::size(TranslatorRows));
  // try_emplace keeps the first row if an opcode is listed twice.
  for (const SpvTranslatorRow &Row : TranslatorRows)
    Map.try_emplace(Row.opcode, &Row);
  return Map;
}

} // namespace

ArrayRef<SpvTranslatorRow> getSpvTranslatorTable() { return TranslatorRows; }

const SpvTranslatorDispatch &getSpvTranslatorDispatch() {
  // Initialisation of a local static is thread-safe, so concurrent first calls build the map once.
  static const SpvTranslatorDispatch Map = buildDispatch();
  return Map;
}

const SpvTranslatorRow *findSpvTranslator(uint32_t Opcode) {
  const SpvTranslatorDispatch &Map = getSpvTranslatorDispatch();
  auto It = Map.find(Opcode);
  return It == Map.end() ? nullptr : It->second;
}

SpvTranslatorHandler getBuiltSpvTranslator(const SpvTranslatorRow &Row, LLVMContext &Ctx) {
  if (Row.handler)
    return Row.handler;
  // The name is dereferenced, so a row without one needs an empty string, not null.
  const std::string Handler = *Row.handlerName ? std::string(" (") + Row.handlerName + ")" : "";
  reportCompileError(Ctx, "Internal error: the SPIR-V translator cannot translate opcode " +
                              Twine(Row.opcode) + Handler + ": its handler is not built.");
  return nullptr;
}

} // namespace pxc
