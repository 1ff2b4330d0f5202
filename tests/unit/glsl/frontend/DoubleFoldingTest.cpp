// Doubles in constant expressions: where double constants exist. Folded
// values are checked against MPFR in DoubleFoldingAccuracyTest.cpp.
#include "SourceCompile.h"

#include <gtest/gtest.h>

#include <string>

namespace pxc {
namespace {

class DoubleFoldingTest : public SourceCompileTest {};

// A double constant needs doubles: from 400, or GL_ARB_gpu_shader_fp64
// (GL_ARB_vertex_attrib_64bit only adds double vertex inputs to it).
TEST_F(DoubleFoldingTest, DoubleConstantsWhereDoublesExist) {
  const char *const Refused =
      "double constants requires either core support or the extension GL_ARB_gpu_shader_fp64\n";
  struct Row {
    const char *Source;
    bool Accepted;
  } Rows[] = {
      {"#version 400\nconst double d = 1.5lf;\n", true},
      {"#version 150\n#extension GL_ARB_gpu_shader_fp64 : require\nconst double d = 1.5lf;\n",
       true},
      {"#version 150\n#extension GL_ARB_gpu_shader_fp64 : enable\n"
       "const dvec2 v = dvec2(1.0LF) * 2.0lf;\n",
       true},
      {"#version 150\nfloat f() { return float(1.5lf); }\n", false},
  };
  for (const Row &R : Rows) {
    std::string Log = compileOnlyLog(Data, {std::string(R.Source) + "void main() { }\n"}, Vertex);
    if (R.Accepted)
      EXPECT_EQ(Log, "") << R.Source;
    else
      EXPECT_NE(Log.find(Refused), std::string::npos) << R.Source << Log;
  }
}

} // namespace
} // namespace pxc
