// The SPIR-V grammar that Debian ships with spirv-headers, as the tests
// compare against it: opcode, decoration and class numbers by name.
#pragma once

#include "llvm/Support/JSON.h"
#include "llvm/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace pxc::test {

struct Grammar {
  std::map<std::string, uint32_t> Opcodes;
  std::map<std::string, uint32_t> Decorations;
  std::map<uint32_t, std::string> ClassOf; // opcode -> instruction class
  std::map<uint32_t, std::string> NameOf;  // opcode -> instruction name
  // opcode -> {has a result type, has a result id}
  std::map<uint32_t, std::pair<bool, bool>> ResultFields;
};

// The grammar, or nothing after failing the test.
inline bool loadGrammar(Grammar &G) {
  auto Buffer = llvm::MemoryBuffer::getFile(SPIRV_GRAMMAR_JSON);
  if (!Buffer) {
    ADD_FAILURE() << "cannot read " << SPIRV_GRAMMAR_JSON;
    return false;
  }
  llvm::Expected<llvm::json::Value> Root = llvm::json::parse((*Buffer)->getBuffer());
  if (!Root) {
    ADD_FAILURE() << llvm::toString(Root.takeError());
    return false;
  }
  const llvm::json::Object *Top = Root->getAsObject();
  for (const llvm::json::Value &Inst : *Top->getArray("instructions")) {
    const llvm::json::Object *O = Inst.getAsObject();
    auto Opcode = static_cast<uint32_t>(*O->getInteger("opcode"));
    G.Opcodes[O->getString("opname")->str()] = Opcode;
    if (llvm::Optional<llvm::StringRef> Class = O->getString("class"))
      G.ClassOf[Opcode] = Class->str();
    G.NameOf[Opcode] = O->getString("opname")->str();
    std::pair<bool, bool> Fields{false, false};
    if (const llvm::json::Array *Operands = O->getArray("operands"))
      for (const llvm::json::Value &Operand : *Operands) {
        llvm::Optional<llvm::StringRef> Kind = Operand.getAsObject()->getString("kind");
        Fields.first |= Kind && *Kind == "IdResultType";
        Fields.second |= Kind && *Kind == "IdResult";
      }
    G.ResultFields[Opcode] = Fields;
  }
  for (const llvm::json::Value &Kind : *Top->getArray("operand_kinds")) {
    const llvm::json::Object *O = Kind.getAsObject();
    if (O->getString("kind") != llvm::StringRef("Decoration"))
      continue;
    for (const llvm::json::Value &E : *O->getArray("enumerants")) {
      const llvm::json::Object *Enumerant = E.getAsObject();
      G.Decorations[Enumerant->getString("enumerant")->str()] =
          static_cast<uint32_t>(*Enumerant->getInteger("value"));
    }
  }
  return true;
}

} // namespace pxc::test
