//===- GLSLRoadFuzzReplayTest.cpp - Replay the GLSL road fuzzer -----------===//
//
// Runs the whole-road fuzz target over seed shaders of every stage and
// deterministic mutations of them, so that every build exercises the
// compile entry, the module driver and the back-end hand-off on hostile
// input without libFuzzer.
//
//===----------------------------------------------------------------------===//
#include "GLSLRoadFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace pxc::glslfuzz;

namespace {

// Flag byte (stage, ES) and the one unit.
std::string seed(uint8_t Flags, const char *Text) { return std::string(1, char(Flags)) + Text; }
// Flag byte with the options bit, the eight option bytes and the unit.
std::string options(uint8_t Flags, std::initializer_list<uint8_t> Options, const char *Text) {
  std::string Input(1, char(Flags));
  for (uint8_t O : Options)
    Input += char(O);
  return Input + Text;
}

const std::vector<std::string> &roadSeeds() {
  static const std::vector<std::string> Seeds = {
      seed(0x00, "#version 430\nvoid main() {}\n"),
      seed(0x01, "#version 430\nvoid main() { for (;;) { break; } { { } } return; }\n"),
      seed(0x01, "#version 430\nvoid main() { discard; return; }\n"),
      seed(0x02, "#version 430\nlayout(local_size_x = 2, local_size_y = 3, local_size_z = 4) "
                 "in;\nvoid main() {}\n"),
      seed(0x03, "#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                 "void main() {}\n"),
      seed(0x04, "#version 430\nlayout(vertices = 3) out;\nvoid main() {}\n"),
      seed(0x05, "#version 430\nlayout(triangles) in;\nvoid main() {}\n"),
      seed(0x09, "#version 310 es\nprecision mediump float;\nvoid main() { if (true) {} }\n"),
      seed(0x00, "#version 430\nvoid unused() {}\nvoid main() { while (false) {} }\n"),
      seed(0x01, "#version 430\nuniform float u;\nout vec4 c;\nvoid main() { c = vec4(u); }\n"),
      // Request options (counted output slots, 2D codes widened, per-sample
      // shading, pass-through control points, diagnostics) with the source.
      options(0x40, {0x13, 4, 2, 3, 2, 0, 0, 3},
              "#version 430\nin vec4 p;\nout vec4 q;\nvoid main() { q = p; }\n"),
      options(0x44, {0x01, 0, 0, 3, 2, 0, 0, 1},
              "#version 430\nlayout(vertices = 3) out;\nvoid main() {}\n"),
      options(0x42, {0x00, 0, 0, 0, 0, 0, 1, 2},
              "#version 430\nlayout(local_size_x = 4) in;\nshared float s[4];\n"
              "void main() { s[gl_LocalInvocationID.x] = 1.0; barrier(); }\n"),
      // Compiled again from the intermediate it returned, one byte changed.
      seed(0x80, "#version 430\nvoid main() {}\n"),
      seed(0x81, "#version 430\nuniform float u;\nout vec4 c;\nvoid main() { c = vec4(u); }\n"),
  };
  return Seeds;
}

std::string mutateInput(std::string Input, std::mt19937 &Random) {
  const std::vector<std::string> &Seeds = roadSeeds();
  for (unsigned M = 1 + Random() % 3; M > 0; --M) {
    size_t Size = Input.size();
    size_t At = 1 + (Size > 1 ? Random() % Size : 0);
    switch (Random() % 4) {
    case 0:
      if (At < Size)
        Input[At] = char(Random());
      break;
    case 1:
      if (At < Size)
        Input.erase(At, Random() % 16);
      break;
    case 2: {
      const std::string &Other = Seeds[Random() % Seeds.size()];
      size_t From = 1 + Random() % Other.size();
      size_t Line = Other.find('\n', From);
      Input.insert(std::min(At, Input.size()),
                   Other.substr(From, Line == std::string::npos ? 40 : Line - From + 1));
      break;
    }
    default:
      Input[0] = char(Random() % 6 | (Random() % 2) << 3);
      break;
    }
  }
  return Input;
}

bool run(const std::string &Input) {
  return compileOneRoadInput(reinterpret_cast<const uint8_t *>(Input.data()), Input.size());
}

TEST(GLSLRoadFuzzReplay, SeedsCompile) {
  for (const std::string &Seed : roadSeeds())
    run(Seed); // traps on an unexplained failure or a module the verifier rejects
  EXPECT_TRUE(run(roadSeeds().front()));
}

TEST(GLSLRoadFuzzReplay, Mutations) {
  std::mt19937 Random(36);
  for (int I = 0; I < 300; ++I)
    run(mutateInput(roadSeeds()[I % roadSeeds().size()], Random));
}

} // namespace
