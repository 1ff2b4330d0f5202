//===- SpvModule.h - A SPIR-V module in memory -----------------*- C++ -*-===//
//
// The module owns every object added to it and destroys them with itself.
// Objects are filed by kind in lists kept in order of addition; a removal
// moves the list's last element into the hole, so walks of these lists must
// not depend on their order for correctness. Types and constants exist once:
// findOrAddType and findOrAddConstant return the module's equal one or adopt
// a clone of the caller's template.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"
#include "spirv/model/SpvOpcodeIterator.h"
#include "spirv/model/SpvUniquingIndex.h"

#include "llvm/ADT/DenseSet.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pxc {

class SpvCompileContext;
class SpvConstant;
class SpvDecorationGroup;
class SpvEntryPoint;
class SpvExtInstImport;
class SpvFunction;
class SpvInstruction;
class SpvType;
class SpvVariable;

class SpvModule {
public:
  SpvModule() = default;
  SpvModule(const SpvModule &) = delete;
  SpvModule &operator=(const SpvModule &) = delete;
  // Marks every object dying first, so that no destructor touches another
  // object, then destroys them all.
  ~SpvModule();

  // Adopts Object under Id (0: the next id) and files it by kind; returns
  // the id. An instruction without a result type keeps Id as given, takes
  // no id and is only filed under its opcode.
  uint32_t addEntity(SpvObject *Object, uint32_t Id);
  // The module's first type (constant) equal to Template, or an adopted,
  // named clone of it. The template stays the caller's.
  SpvType *findOrAddType(const SpvType &Template);
  SpvConstant *findOrAddConstant(const SpvConstant &Template);
  // A new instruction in no block, sized for Operands; one with a result
  // type takes a fresh id and its default name.
  SpvInstruction *createInstruction(uint32_t Opcode, SpvObject *ResultType,
                                    llvm::ArrayRef<SpvOperand> Operands);
  // Redirects the access chains from Base that select, along Path (element
  // 0 the variable the walk started from), the part Pattern describes to
  // Replacement. Pattern element k matches Path element k + 1: 0xFFFFFFFF
  // any index, another value an integer constant of that value. Chains left
  // without users are listed in Dead, users before the chains they read.
  void redirectFlattenedAccessChains(SpvObject *Base, std::vector<SpvObject *> &Path,
                                     SpvObject *Replacement, llvm::ArrayRef<uint32_t> Pattern,
                                     std::vector<SpvInstruction *> &Dead);
  // Whether some instruction has one of Opcodes.
  bool hasInstructionsWithOpcodes(llvm::ArrayRef<uint32_t> Opcodes) const;
  // The instructions of Opcodes, opcode by opcode in the list's order.
  SpvOpcodeRange instructionsWithOpcodes(llvm::ArrayRef<uint32_t> Opcodes) const;
  // Makes this new, empty module carry the header of Source.
  void copyHeaderFrom(const SpvModule &Source);
  // Removes Object from the module's containers and clears its module.
  void unregisterObject(SpvObject *Object);
  // Called when the hashed content of an adopted type or constant changed.
  void noteUniquingKeyChanged(SpvObject *Object);

  // --- Unique scalar types ----------------------------------------------------
  SpvType *getVoidType();
  SpvType *getBoolType();
  SpvType *getIntType(uint32_t Width, bool Signed);
  SpvType *getFloatType(uint32_t Width);
  SpvType *getSamplerType();
  SpvType *getRayQueryType();
  // The constant of the 32-bit unsigned int type with value X.
  SpvConstant *getUintConstant(uint32_t X);

  // --- Header -------------------------------------------------------------------
  SpvCompileContext *getCompileContext() const { return Context; }
  void setCompileContext(SpvCompileContext *NewContext) { Context = NewContext; }
  uint32_t Version = 0;
  uint32_t Generator = 0;
  uint32_t SourceLanguage = 0;
  uint32_t SourceVersion = 0;
  SpvObject *SourceFile = nullptr;
  std::vector<std::string> SourceTexts;
  std::vector<uint32_t> Capabilities;
  std::vector<std::string> SourceExtensions;
  std::vector<std::string> Extensions;
  uint32_t AddressingModel = 0;
  uint32_t MemoryModel = 0;
  uint32_t InputAttachmentMask = 0;
  uint32_t NextId = 1;

  // --- Containers ---------------------------------------------------------------
  const std::vector<SpvExtInstImport *> &getExtInstImports() const { return ExtInstImports; }
  const std::vector<SpvVariable *> &getGlobalVariables() const { return GlobalVariables; }
  const std::vector<SpvObject *> &getConstants() const { return Constants; }
  const std::vector<SpvObject *> &getTypes() const { return Types; }
  const std::vector<SpvEntryPoint *> &getEntryPoints() const { return EntryPoints; }
  const std::vector<SpvFunction *> &getFunctions() const { return Functions; }
  const std::vector<SpvDecorationGroup *> &getDecorationGroups() const { return DecorationGroups; }
  const std::vector<SpvObject *> &getStrings() const { return Strings; }
  const std::vector<SpvVariable *> &getHitAttributeVariables() const {
    return HitAttributeVariables;
  }
  // The instructions with Opcode, in order of addition.
  llvm::ArrayRef<SpvInstruction *> instructionsWithOpcode(uint32_t Opcode) const;
  const std::map<uint32_t, std::vector<SpvInstruction *>> &getOpcodeIndex() const {
    return OpcodeIndex;
  }
  bool contains(const SpvObject *Object) const {
    return ObjectSet.count(const_cast<SpvObject *>(Object)) != 0;
  }
  size_t getObjectCount() const { return ObjectSet.size(); }
  // Every adopted object but the instructions without a result type.
  const llvm::DenseSet<SpvObject *> &getObjectSet() const { return ObjectSet; }
  // Objects every extracted entry point keeps.
  std::vector<SpvObject *> &getAlwaysKept() { return AlwaysKept; }
  const std::vector<SpvObject *> &getAlwaysKept() const { return AlwaysKept; }
  bool isComponentMaskTableBuilt() const { return ComponentMaskBuilt; }

private:
  template <typename T> static void swapRemove(std::vector<T *> &List, const SpvObject *Object);
  template <typename T> T *getScalarType(T &&Template);
  // The first object of List equal to Template, or an adopted, named clone.
  SpvObject *findOrAdd(SpvUniquingIndex &Index, const std::vector<SpvObject *> &List,
                       const SpvObject &Template);

  SpvCompileContext *Context = nullptr;
  std::vector<SpvExtInstImport *> ExtInstImports;
  std::vector<SpvVariable *> GlobalVariables;
  std::vector<SpvObject *> Constants;
  std::vector<SpvObject *> Types;
  std::vector<SpvEntryPoint *> EntryPoints;
  std::vector<SpvFunction *> Functions;
  std::vector<SpvDecorationGroup *> DecorationGroups;
  std::vector<SpvObject *> Strings;
  std::map<uint32_t, std::vector<SpvInstruction *>> OpcodeIndex;
  std::vector<SpvVariable *> HitAttributeVariables;
  llvm::DenseSet<SpvObject *> ObjectSet;
  SpvObjectSerialSet ExtraInterfaceObjects;
  std::multimap<uint32_t, SpvObject *> BuiltInIndex;
  std::vector<SpvObject *> AlwaysKept;
  std::vector<std::vector<uint32_t>> ComponentMaskTable;
  bool ComponentMaskBuilt = false;
  SpvUniquingIndex TypeIndex;
  SpvUniquingIndex ConstantIndex;
};

} // namespace pxc
