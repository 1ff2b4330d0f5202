//===- GLSLPreprocessorFuzzReplayTest.cpp - Replay the preprocessor fuzzer ===//
//
// Runs the scanner and preprocessor fuzz target over its seeds, the hostile
// shapes that once cost time or memory faster than the source grew, and
// deterministic mutations of them, so that every build exercises it without
// libFuzzer.
//
//===----------------------------------------------------------------------===//
#include "GLSLPreprocessorFuzzTarget.h"
#include "TextMutation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using pxc::fuzzreplay::mutateText;
using pxc::glslppfuzz::preprocessOneInput;

namespace {

std::string repeat(const std::string &Text, unsigned Count) {
  std::string Result;
  for (unsigned I = 0; I < Count; ++I)
    Result += Text;
  return Result;
}

// The flag byte (bit 0 GLSL ES, bit 1 the dump) and the source.
const std::vector<std::string> &replaySeeds() {
  static const std::vector<std::string> Seeds = [] {
    std::vector<std::string> S = {
        std::string("\x00", 1) + "#version 330\n#define F(x) x*x\n#if defined(F) && 1\n"
                                 "void main(){float a=F(2.0);}\n#endif\n",
        "\x01#version 310 es\n#extension GL_EXT_geometry_shader : enable\n#line 5 2\n"
        "precision mediump float;\n",
        "\x02#pragma STDGL invariant(all)\n#define A(a,b) a##b\nA(x,y) __LINE__ __FILE__\n",
        "\x02#version 330\n#line (-5)\n#line 4294967294\nx\ny\n#line 1 (2-3)\n",
        "\x01#version 300 es\n#ifdef GL_ES\n#elif 1/0\n#else\n#error no\n#endif\n" +
            std::string("\0", 1) + "#undef __LINE__\n#define GL_x 1\n",
    };
    std::string Defines, Uses;
    for (int I = 0; I < 150; ++I) {
      Defines += "#define M" + std::to_string(I) + " " + std::to_string(I) + "\n";
      Uses += "M" + std::to_string(I) + "\n";
    }
    std::string Chain = "#define M0 x\n";
    for (int I = 1; I < 200; ++I)
      Chain += "#define M" + std::to_string(I) + " M" + std::to_string(I - 1) + "\n";
    std::string Params = "#define F(p0";
    for (int I = 1; I < 700; ++I)
      Params += ",p" + std::to_string(I);
    Params += ") p0 p699\n";
    for (const std::string &Shape :
         {Defines + Uses, repeat("#define A 1\n#undef A\n", 150) + "A\n",
          Chain + repeat("M199\n", 4),
          "#define F(x) x\n" + repeat("F(\n", 600) + "#define G 1\nF(G)\n",
          "#define F(x) x\n#define H F(\n" + repeat("H\n", 600), Params,
          repeat("{\n", 1000) + repeat("}\n", 1000), std::string(3000, '(')})
      S.push_back("\x02" + Shape);
    return S;
  }();
  return Seeds;
}

TEST(GLSLPreprocessorFuzzReplay, SeedsAndHostileShapes) {
  for (const std::string &Seed : replaySeeds())
    preprocessOneInput(reinterpret_cast<const uint8_t *>(Seed.data()), Seed.size());
}

TEST(GLSLPreprocessorFuzzReplay, Mutations) {
  std::mt19937 Random(33);
  for (int I = 0; I < 1500; ++I) {
    const std::string Input =
        mutateText(replaySeeds()[I % replaySeeds().size()], replaySeeds(), Random);
    preprocessOneInput(reinterpret_cast<const uint8_t *>(Input.data()), Input.size());
  }
}

} // namespace
