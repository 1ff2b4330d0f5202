#include "SpvCompileFuzzTarget.h"

#include "BilFakeDriver.h"
#include "bil_compiler.h"
#include "kld_polyvex.h"
#include "llvmcompat/CompileErrors.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvm/IR/LLVMContext.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pxc {
namespace spvcompilefuzz {

namespace {

// The stream's stage for an execution model; 0 (vertex) for one that has
// none, which the compile then refuses or compiles whole.
uint32_t stageOfModel(uint32_t Model) {
  if (Model <= 5)
    return Model;
  if (Model >= 5313 && Model <= 5318)
    return 6 + (Model - 5313);
  return 0;
}

// What the driver's side takes from the module before the compile: the
// bindings it names and its first entry point.
void describe(const std::vector<uint32_t> &Words, test::FakeDriver &Driver, std::string &Entry,
              uint32_t &Stage) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  SpvModule Module;
  SpvBinaryReader Reader(Module, Words, Ctx);
  if (!Reader.read())
    return;
  for (SpvVariable *V : Module.getGlobalVariables()) {
    const uint32_t *Set = V->findDecorationLiteral(SpvDecoration::DescriptorSet);
    const uint32_t *Binding = V->findDecorationLiteral(SpvDecoration::Binding);
    if (Set && Binding)
      Driver.coverBinding(*Set, *Binding);
  }
  if (!Module.getEntryPoints().empty()) {
    const SpvEntryPoint &First = *Module.getEntryPoints().front();
    Entry = First.getName();
    Stage = stageOfModel(First.getExecutionModel());
  }
}

} // namespace

std::string compileOneInput(const uint8_t *Data, size_t Size, bool *Compiled) {
  if (Compiled)
    *Compiled = false;
  std::vector<uint32_t> Words(Size / 4);
  if (!Words.empty())
    std::memcpy(Words.data(), Data, Words.size() * 4);
  test::FakeDriver Driver;
  std::string Entry = "main";
  uint32_t Stage = 0;
  // A module that does not read goes to the compile all the same, which
  // must refuse it.
  describe(Words, Driver, Entry, Stage);
  Driver.build();
  // A tessellation control shader compiles only with an evaluation stage
  // after it.
  Driver.Request.stageMask = Stage == 1 ? (1u << 1 | 1u << 2 | 1u << 4) : 1u << Stage;
  uint32_t Tables[BIL_COMPONENT_TABLES][BIL_COMPONENT_TABLE_WORDS];
  std::memcpy(Tables, Driver.Request.componentTables, sizeof(Tables));

  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  BILStream Stream = test::streamOf(Words, Entry.c_str(), Stage);
  const uint32_t Options = 451;
  BilProgram *Program = nullptr;
  {
    SpvCompileContext Context(&Driver.Request, Ctx);
    Program = Context.compile(Stream, &Options);
  }
  if (!Program) {
    if (!Errors.hasErrors())
      return "a refusal without a message";
    if (std::memcmp(Tables, Driver.Request.componentTables, sizeof(Tables)) != 0)
      return "a refusal that changed the request's component tables";
    return "";
  }
  if (Compiled)
    *Compiled = true;
  std::string Problem;
  if (Errors.hasErrors())
    Problem = "a program beside an error: " + Errors.text();
  uint32_t Count = 0;
  for (const auto *I = static_cast<const PolyvexInst *>(Program->instructions); I; I = I->next) {
    if (I->next && I->next->prev != I)
      Problem = "an instruction list linked one way only";
    ++Count;
  }
  if (Problem.empty() && (Count == 0 || Count != Program->instructionCount))
    Problem = "an instruction list of " + std::to_string(Count) + " records, counted " +
              std::to_string(Program->instructionCount);
  BILDestroy(Program);
  return Problem;
}

} // namespace spvcompilefuzz
} // namespace pxc
