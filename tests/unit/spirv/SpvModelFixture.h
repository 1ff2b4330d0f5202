// A module with a few unique types, built by hand through the getters, and
// helpers that adopt hand-built objects; every model test starts from it.
#pragma once

#include "Support/SpvModelChecker.h"

#include <gtest/gtest.h>

#include <vector>

namespace pxc::test {

enum : uint32_t {
  StorageClassInput = 1,
  StorageClassUniform = 2,
  StorageClassOutput = 3,
  StorageClassPrivate = 6,
  OpLoad = 61,
  OpStore = 62,
  OpIAdd = 128,
};

class SpvModelTest : public ::testing::Test {
protected:
  SpvModelTest()
      : Int32(M.getIntType(32, true)), Uint32(M.getIntType(32, false)), Float32(M.getFloatType(32)),
        Bool(M.getBoolType()), Void(M.getVoidType()) {}

  // Adopts Object with a fresh id and returns it.
  template <typename T> T *adopt(T *Object) {
    M.addEntity(Object, 0);
    return Object;
  }
  SpvVariable *globalVariable(SpvType *Pointee, uint32_t StorageClass = StorageClassPrivate) {
    return adopt(new SpvVariable(SpvType::getPointerTo(Pointee, StorageClass), StorageClass,
                                 nullptr, nullptr));
  }
  SpvFunction *function() {
    return adopt(
        new SpvFunction(M.findOrAddType(SpvTypeFunction(Void, std::vector<SpvObject *>{})), 0));
  }
  // An instruction adopted by the module with the given operands.
  SpvInstruction *instruction(uint32_t Opcode, SpvObject *ResultType,
                              llvm::ArrayRef<SpvOperand> Operands, SpvBlock *Block = nullptr) {
    auto *Inst = new SpvInstruction(Opcode, ResultType, static_cast<uint32_t>(Operands.size()));
    for (const SpvOperand &Op : Operands)
      Inst->appendOperand(Op);
    M.addEntity(Inst, 0);
    if (Block)
      Block->append(Inst);
    return Inst;
  }
  // The records of Object's list, oldest first.
  static std::vector<const SpvUse *> usesOf(const SpvObject *Object) {
    std::vector<const SpvUse *> Uses;
    for (const SpvUse *U = Object->getFirstUse(); U; U = U->getNext())
      Uses.push_back(U);
    return Uses;
  }
  static size_t useCount(const SpvObject *Object) { return usesOf(Object).size(); }

  SpvModule M;
  SpvType *Int32;
  SpvType *Uint32;
  SpvType *Float32;
  SpvType *Bool;
  SpvType *Void;
};

} // namespace pxc::test
