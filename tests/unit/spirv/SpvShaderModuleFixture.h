// A context over a fake driver's request into which tests read modules
// that glslang wrote from shaders of our own (shaders/queries).
#pragma once

#include "BilFakeDriver.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pxc::test {

class SpvShaderModuleTest : public ::testing::Test {
protected:
  SpvShaderModuleTest() : Errors(Ctx), Context(&Driver.Request, Ctx) {}

#ifdef SPV_QUERY_SHADER_DIR
  // Reads shaders/queries/Name into the context's module.
  SpvModule &read(const std::string &Name) {
    return readFile(std::string(SPV_QUERY_SHADER_DIR) + "/" + Name + ".spv");
  }
#endif

  // Reads the module in Path into the context's module.
  SpvModule &readFile(const std::string &Path) {
    std::ifstream In(Path, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    Words.assign(Bytes.size() / 4, 0);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    EXPECT_TRUE(Reader.read()) << Path << ": " << Errors.text();
    coverBindings(*Context.getModule());
    return *Context.getModule();
  }

  // Gives the fake driver's pipeline layout an entry for every descriptor
  // M's variables name, as a driver's layout for the module would.
  void coverBindings(const SpvModule &M) {
    for (SpvVariable *V : M.getGlobalVariables()) {
      const uint32_t *Set = V->findDecorationLiteral(SpvDecoration::DescriptorSet);
      const uint32_t *Binding = V->findDecorationLiteral(SpvDecoration::Binding);
      if (Set && Binding)
        Driver.coverBinding(*Set, *Binding);
    }
    Driver.build();
  }

  // The module's global variable named Name, or null.
  SpvVariable *variable(const std::string &Name) const {
    for (SpvVariable *V : Context.getModule()->getGlobalVariables())
      if (V->getName() == Name)
        return V;
    return nullptr;
  }

  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  SpvCompileContext Context;
  std::vector<uint32_t> Words;
};

} // namespace pxc::test
