// A shader request's units, each one string, held for the request's life.
#pragma once

#include "glsl_compiler.h"

#include <string>
#include <vector>

namespace pxc {

class ShaderUnits {
public:
  explicit ShaderUnits(const std::vector<std::string> &Units) : Texts(Units) {
    for (const std::string &U : Texts)
      Pointers.push_back(U.c_str());
    for (const char *&P : Pointers) {
      Strings.push_back(&P);
      Counts.push_back(1);
    }
  }
  ShaderUnits(const ShaderUnits &) = delete;
  ShaderUnits &operator=(const ShaderUnits &) = delete;

  // Points the request at the units (none: the source arrays stay null).
  void fill(GLSLShaderRequest &Request) const {
    Request.unitCount = uint32_t(Texts.size());
    Request.stringCounts = Counts.empty() ? nullptr : Counts.data();
    Request.strings = Strings.empty() ? nullptr : Strings.data();
  }

private:
  std::vector<std::string> Texts;
  std::vector<const char *> Pointers;
  std::vector<const char *const *> Strings;
  std::vector<uint32_t> Counts;
};

} // namespace pxc
