// A compute shader written in GLSL, made into SPIR-V by glslangValidator
// and compiled through the whole Vulkan road over a fake layout made from
// the module's own decorations (which a test may adjust before the
// compile): the program record, or null and the compile's messages.
#pragma once

#include "BilFakeDriver.h"

#include "bil_compiler.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace pxc::test {

class GlslComputeCompile {
public:
  using LayoutAdjustment = std::function<void(FakeDriver &)>;

  // The shader in the file at Path.
  static std::unique_ptr<GlslComputeCompile> fromFile(const std::string &Path,
                                                      const LayoutAdjustment &Adjust = {}) {
    return std::unique_ptr<GlslComputeCompile>(new GlslComputeCompile(Path, Adjust));
  }
  // The shader whose text is Source.
  static std::unique_ptr<GlslComputeCompile> fromSource(const std::string &Source,
                                                        const LayoutAdjustment &Adjust = {}) {
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("spv-glsl-" + std::to_string(::getpid()) + ".comp"))
                           .string();
    {
      std::ofstream Out(Path);
      Out << Source;
    }
    std::unique_ptr<GlslComputeCompile> Compile(new GlslComputeCompile(Path, Adjust));
    std::filesystem::remove(Path);
    return Compile;
  }

  ~GlslComputeCompile() {
    if (Program)
      BILDestroy(Program);
  }
  GlslComputeCompile(const GlslComputeCompile &) = delete;
  GlslComputeCompile &operator=(const GlslComputeCompile &) = delete;

  // Marks (Set, Binding) of the layout spilled to memory in every column.
  static void spill(FakeDriver &Driver, uint32_t Set, uint32_t Binding) {
    for (FakeBinding &Entry : Driver.Sets.at(Set).Bindings) {
      if (Entry.Binding != Binding)
        continue;
      for (uint32_t C = 0; C < BIL_DESCRIPTOR_COLUMNS; ++C) {
        std::vector<FakeDescriptor> &Records = Driver.Columns[C].Records;
        for (uint32_t R = 0; R < Records.size(); ++R)
          if (Records[R].Set == Set && Records[R].BindingId == Binding) {
            Records[R].Flag = 1;
            Entry.RecordIndex[C] = R;
          }
      }
    }
  }

  // The layout's slot of (Set, Binding) for compute shaders.
  uint32_t slotOf(uint32_t Set, uint32_t Binding) const {
    for (const FakeBinding &Entry : Driver.Sets.at(Set).Bindings)
      if (Entry.Binding == Binding)
        return Entry.Slot[ComputeColumn];
    ADD_FAILURE() << "no binding " << Set << "." << Binding;
    return 0;
  }

  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  std::vector<uint32_t> Words;
  BilProgram *Program = nullptr;

private:
  // The stream's stage number and the layout column of compute shaders.
  enum : uint32_t { ComputeStage = 5, ComputeColumn = 3 };

  GlslComputeCompile(const std::string &Path, const LayoutAdjustment &Adjust) : Errors(Ctx) {
    std::string Out = (std::filesystem::temp_directory_path() /
                       ("spv-glsl-" + std::to_string(::getpid()) + ".spv"))
                          .string();
    std::string Command = "glslangValidator -V " + Path + " -o " + Out + " > /dev/null";
    EXPECT_EQ(std::system(Command.c_str()), 0) << Path;
    std::ifstream In(Out, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::filesystem::remove(Out);
    Words.assign(Bytes.size() / 4, 0);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    {
      SpvCompileContext Reading(nullptr, Ctx);
      Reading.adoptModule(std::make_unique<SpvModule>());
      SpvBinaryReader Reader(*Reading.getModule(), Words, Ctx);
      EXPECT_TRUE(Reader.read()) << Errors.text();
      for (SpvVariable *V : Reading.getModule()->getGlobalVariables()) {
        const uint32_t *Set = V->findDecorationLiteral(SpvDecoration::DescriptorSet);
        const uint32_t *Binding = V->findDecorationLiteral(SpvDecoration::Binding);
        if (Set && Binding)
          Driver.coverBinding(*Set, *Binding);
      }
    }
    if (Adjust)
      Adjust(Driver);
    Driver.build();
    BILStream Stream = streamOf(Words, "main", ComputeStage);
    const uint32_t Options = 451;
    SpvCompileContext Whole(&Driver.Request, Ctx);
    Program = Whole.compile(Stream, &Options);
  }
};

} // namespace pxc::test
