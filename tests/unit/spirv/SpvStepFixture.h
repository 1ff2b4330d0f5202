// Runs transformation steps on modules assembled from SPIR-V text: the
// module is read into a compile context over a fake driver, the step runs,
// and the result is written back, checked with spirv-val and disassembled
// (friendly names) for the checks.
#pragma once

#include "SpvAssembler.h"
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvModuleWriter.h"

#include "llvm/ADT/StringRef.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace pxc::test {

class SpvStepTest : public SpvShaderModuleTest {
protected:
  // Assembles Text into the context's module; with Validate, spirv-val
  // must accept it.
  SpvModule &assemble(llvm::StringRef Text, llvm::StringRef Env = "vulkan1.1",
                      bool Validate = true) {
    std::string Error;
    std::vector<uint32_t> Input = assembleSpirv(Text, Validate, Error, Env);
    EXPECT_TRUE(Error.empty()) << Error;
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Input, Ctx);
    EXPECT_TRUE(Reader.read()) << Errors.text();
    coverBindings(*Context.getModule());
    return *Context.getModule();
  }

  // Compiles GLSL Source of Stage ("comp", "frag"...) with glslangValidator
  // into the context's module.
  SpvModule &compileGlsl(const std::string &Source, const std::string &Stage) {
    std::string Base =
        (std::filesystem::temp_directory_path() / ("spv-step-glsl-" + std::to_string(::getpid())))
            .string();
    std::string In = Base + "." + Stage, Out = Base + ".spv";
    {
      std::ofstream File(In);
      File << Source;
    }
    std::string Log = run("glslangValidator -V " + In + " -o " + Out + " 2>&1");
    std::ifstream File(Out, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(File)),
                            std::istreambuf_iterator<char>());
    std::filesystem::remove(In);
    std::filesystem::remove(Out);
    EXPECT_FALSE(Bytes.empty()) << Log;
    Words.assign(Bytes.size() / 4, 0);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    EXPECT_TRUE(Reader.read()) << Errors.text();
    coverBindings(*Context.getModule());
    return *Context.getModule();
  }

  // The fake layout's entry of (Set, Binding), which coverBindings made.
  FakeBinding &layoutEntry(uint32_t Set, uint32_t Binding) {
    for (FakeBinding &B : Driver.Sets.at(Set).Bindings)
      if (B.Binding == Binding)
        return B;
    ADD_FAILURE() << "no binding " << Set << "." << Binding;
    return Driver.Sets.at(Set).Bindings.front();
  }
  // Marks (Set, Binding) spilled to memory in every column's table.
  void spill(uint32_t Set, uint32_t Binding) {
    FakeBinding &Entry = layoutEntry(Set, Binding);
    for (uint32_t C = 0; C < BIL_DESCRIPTOR_COLUMNS; ++C) {
      std::vector<FakeDescriptor> &Records = Driver.Columns[C].Records;
      for (uint32_t R = 0; R < Records.size(); ++R)
        if (Records[R].Set == Set && Records[R].BindingId == Binding) {
          Records[R].Flag = 1;
          Entry.RecordIndex[C] = R;
        }
    }
    Driver.build();
  }

  // The module written back; with Validate, spirv-val must accept it. The
  // disassembly, or "" when writing failed.
  std::string disassemble(bool Validate = true, const std::string &Env = "vulkan1.1") {
    SpvModuleWriter Writer(false);
    if (!Writer.encode(*Context.getModule())) {
      ADD_FAILURE() << "the writer refused the module: " << Errors.text();
      return "";
    }
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("spv-step-" + std::to_string(::getpid()) + ".spv"))
                           .string();
    {
      std::ofstream Out(Path, std::ios::binary);
      const std::vector<uint32_t> &Words = Writer.getWords();
      Out.write(reinterpret_cast<const char *>(Words.data()),
                static_cast<std::streamsize>(Words.size() * 4));
    }
    std::string Listing = run("spirv-dis --no-header --no-color " + Path + " 2>&1");
    if (Validate) {
      std::string Verdict = run("spirv-val --target-env " + Env + " " + Path + " 2>&1");
      EXPECT_TRUE(Verdict.empty()) << Verdict << Listing;
    }
    std::filesystem::remove(Path);
    return Listing;
  }

  static std::string run(const std::string &Command) {
    std::string Output;
    if (FILE *Pipe = popen(Command.c_str(), "r")) {
      char Buffer[512];
      while (fgets(Buffer, sizeof(Buffer), Pipe))
        Output += Buffer;
      pclose(Pipe);
    }
    return Output;
  }

  static size_t countOf(const std::string &Text, const std::string &Needle) {
    size_t Count = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1))
      ++Count;
    return Count;
  }
};

} // namespace pxc::test
