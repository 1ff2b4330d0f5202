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

namespace llvm {
class LLVMContext;
class MDString;
} // namespace llvm

namespace pxc {

class SpvBlock;
class SpvCompileContext;
class SpvConstant;
class SpvDecorationGroup;
class SpvEntryPoint;
class SpvExtInstImport;
class SpvFunction;
class SpvInstruction;
class SpvType;
class SpvVariable;

enum : uint32_t {
  SpvExecutionModelFragment = 4,
  SpvExecutionModelGLCompute = 5,
  SpvExecutionModelKernel = 6,
  SpvNoNextStage = 0x7FFFFFFF,
};

struct SpvWorkgroupSize {
  uint32_t X = 1, Y = 1, Z = 1;
  bool operator==(const SpvWorkgroupSize &O) const { return X == O.X && Y == O.Y && Z == O.Z; }
};

// A walk over the return blocks (ending in OpReturn or OpReturnValue) of
// the entry points' functions, entry points in order. Callers step past
// the current block by incrementing BlockIndex before calling next.
struct SpvReturnBlockIterator {
  const SpvModule *Module = nullptr;
  size_t EntryPoint = 0; // the list's length: the end
  uint32_t BlockIndex = 0;
  // Moves to the first return block at or after the position.
  void next();
  SpvBlock *getBlock() const;
  bool atEnd() const;
  bool operator==(const SpvReturnBlockIterator &O) const {
    return Module == O.Module && EntryPoint == O.EntryPoint && BlockIndex == O.BlockIndex;
  }
};

// Instructions by opcode, each list in order of addition. Its lists come
// from the module's arena while a scope of it is open, as the objects do.
using SpvOpcodeIndex = std::map<
    uint32_t, std::vector<SpvInstruction *, SpvAllocator<SpvInstruction *>>, std::less<uint32_t>,
    SpvAllocator<
        std::pair<const uint32_t, std::vector<SpvInstruction *, SpvAllocator<SpvInstruction *>>>>>;

class SpvModule {
  // First member, so that it goes last: the objects made in it die before.
  SpvArena Arena;

public:
  SpvModule() = default;
  SpvModule(const SpvModule &) = delete;
  SpvModule &operator=(const SpvModule &) = delete;
  // Marks every object dying first, so that no destructor touches another
  // object, then destroys them all.
  ~SpvModule();

  // Where the objects of a read or a cut-out module are made: open an
  // SpvArenaScope of it while building them. Whatever is made in it must
  // not outlive the module.
  SpvArena &getArena() { return Arena; }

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

  // --- Queries about the shader as a whole --------------------------------------
  // The first entry point's model; Kernel without an entry point.
  uint32_t getExecutionModel() const;
  // Mode Mode of the first entry point; null without one.
  const SpvOperandList *findExecutionMode(int32_t Mode) const;
  // Vertex to fragment, task or mesh.
  bool isGraphicsStage() const;
  // Storage-buffer pointers are 160-bit bounded pointers: the driver's
  // option byte when set, else whether this is a fragment shader.
  uint8_t usesBoundedStorageBufferPointers() const;
  bool hasOptionFlag24or25() const;
  // The components (4-bit mask) of Location that the following stage reads,
  // from its input table (PatchRow: the per-patch one), plus, when the
  // fragment stage or nothing follows, the components of outputs that
  // transform feedback captures. 0 outside the table. The table is built
  // on the first query and again after a module-level variable is added.
  uint32_t getLocationComponentMask(uint32_t Location, bool PatchRow) const;
  // Whether one of the Count slots (location * 4 + component) from First
  // has its bit set in the component mask of Row.
  bool isAnySlotRead(uint32_t First, uint32_t Count, bool PatchRow) const;
  // The next stage of the pipeline after stage Stage (0-3), or SpvNoNextStage.
  uint32_t nextPipelineStage(uint32_t Stage) const;
  // WorkgroupSize built-in, then LocalSize, then LocalSizeId; {1, 1, 1}
  // without any of them or without an entry point.
  SpvWorkgroupSize getWorkgroupSize() const;
  // Vertices of a geometry shader's input primitive: 1, 2, 3, 4 or 6.
  uint32_t getGeometryInputVertexCount() const;
  SpvVariable *findVariableWithStorageClass(uint32_t StorageClass) const;
  bool hasCapability(uint32_t Capability) const;
  // The first object registered under a built-in key, or null.
  SpvObject *findBuiltInObject(uint32_t Key) const;
  // Adds (removes) the built-ins Object carries, itself or through the
  // members of its (array of) struct data type.
  void registerBuiltInsOf(SpvObject *Object, bool Add);
  // Files (unfiles) Object under BuiltIn's key: Position, PointSize,
  // ClipDistance, CullDistance, PrimitiveId and SampleMask have keys of
  // their own for Input variables and for the rest.
  void updateBuiltInIndex(uint32_t BuiltIn, SpvObject *Object, bool Add);
  static uint32_t getBuiltInKey(uint32_t BuiltIn, const SpvObject *Object);
  bool hasReadOfBuiltIn5585() const; // the input SampleMask is read
  bool hasReadOfBuiltIn5586() const; // the output SampleMask is used
  bool usesViewIndex() const;
  // A group non-uniform or sub-group vote instruction, or a sub-group
  // built-in (size, count, id, local id, the five masks) in the index.
  bool usesSubgroupOperations() const;
  bool requiresSampleRateShading() const;
  bool isSampleRateShading() const;
  SpvReturnBlockIterator returnBlocks() const;
  SpvReturnBlockIterator returnBlocksEnd() const;

  // --- Building ----------------------------------------------------------------
  // The unique struct of Members. Member names take no part in the match: a
  // struct that differs only in names is returned with its own names.
  SpvType *getStructType(llvm::ArrayRef<SpvObject *> Members,
                         llvm::ArrayRef<std::string> MemberNames,
                         llvm::ArrayRef<SpvDecorationMap> MemberDecorations,
                         const SpvDecorationMap &Decorations);
  // A new variable of a pointer to Pointee in StorageClass, named, with a
  // copy of Decorations and a fresh id; a Function variable joins Function.
  SpvVariable *createVariable(const std::string &Name, uint32_t StorageClass, SpvType *Pointee,
                              SpvFunction *Function, SpvObject *Initialiser,
                              const SpvDecorationMap &Decorations);
  // A module-level variable decorated BuiltIn BuiltIn, entered in the extra
  // interface objects.
  SpvVariable *createBuiltInVariable(uint32_t BuiltIn, const std::string &Name,
                                     uint32_t StorageClass, SpvType *Pointee,
                                     SpvObject *Initialiser, const SpvDecorationMap &Decorations);
  // A stage input of Type (Location -1: none). In stages with per-vertex
  // arrayed inputs the input is a runtime array and the returned variable
  // is a Private copy named Name + "_scalar" that each entry point fills
  // from element 0 on entry.
  SpvVariable *createInterfaceVariable(uint32_t BuiltIn, int32_t Location, const std::string &Name,
                                       SpvType *Type);
  // Whether an OpStore or OpCopyMemory writes memory other than Input,
  // Output, Private and Function.
  bool storesToSharedMemory() const;
  // Components Stage's input tables mark read at locations below Location,
  // plus those among the first Component components of Location.
  uint32_t countEnabledComponents(uint32_t Stage, uint32_t Location, uint32_t Component) const;
  uint32_t countAllEnabledComponents(uint32_t Stage) const;
  // The stage that feeds the fragment stage: geometry (3), tessellation
  // evaluation (2), tessellation control (1) or vertex (0) when present;
  // SpvNoNextStage without any.
  uint32_t lastPreRasterStage() const;
  // The variable of a built-in the hardware or the driver provides (a
  // fixed list: instance, tessellation levels, sample id, work-group ids,
  // ray origins and the compiler's private inputs), created when the
  // built-in index has none, then the same for every built-in it depends
  // on. A value outside the list fails the compile (null).
  SpvObject *ensureBuiltIn(uint32_t BuiltIn);
  // Where values written for the next stage are final: every OpEmitVertex
  // of a geometry shader, else the terminator of every block of an entry
  // point that ends in OpReturn or OpReturnValue.
  std::vector<SpvInstruction *> collectExitPoints() const;

  // Adds to Set every value the storage buffers reach as a pointer of
  // storage class Uniform or StorageBuffer. A pointer use the walk does not
  // know fails (reported): it could hide a buffer pointer left unrewritten.
  bool computePointerOrigins(SpvObjectSerialSet &Set) const;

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

  // --- Record sizes the interface steps leave for the program record ------------
  // Bytes of one vertex record of the per-vertex inputs, and of a
  // tessellation control shader's per-vertex outputs.
  uint32_t perVertexInputStride() const { return PerVertexInputStride; }
  void setPerVertexInputStride(uint32_t Bytes) { PerVertexInputStride = Bytes; }
  uint32_t perVertexOutputStride() const { return PerVertexOutputStride; }
  void setPerVertexOutputStride(uint32_t Bytes) { PerVertexOutputStride = Bytes; }
  // Bytes of the packed patch constants, a multiple of 16.
  uint32_t patchConstantSize() const { return PatchConstantSize; }
  void setPatchConstantSize(uint32_t Bytes) { PatchConstantSize = Bytes; }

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
  const SpvOpcodeIndex &getOpcodeIndex() const { return OpcodeIndex; }
  bool contains(const SpvObject *Object) const {
    return ObjectSet.count(const_cast<SpvObject *>(Object)) != 0;
  }
  size_t getObjectCount() const { return ObjectSet.size(); }
  // Room for Count more objects in the object set.
  void reserveObjects(size_t Count) { ObjectSet.reserve(ObjectSet.size() + Count); }
  // Every adopted object but the instructions without a result type.
  const llvm::DenseSet<SpvObject *> &getObjectSet() const { return ObjectSet; }
  // Objects every extracted entry point keeps.
  std::vector<SpvObject *> &getAlwaysKept() { return AlwaysKept; }
  const std::vector<SpvObject *> &getAlwaysKept() const { return AlwaysKept; }
  bool isComponentMaskTableBuilt() const { return ComponentMaskBuilt; }
  // Interface variables the compiler created; one stays listed once added.
  void addExtraInterfaceObject(SpvObject *Object) { ExtraInterfaceObjects.insert(Object); }
  bool isExtraInterfaceObject(SpvObject *Object) const {
    return ExtraInterfaceObjects.count(Object) != 0;
  }

private:
  template <typename T, typename Allocator>
  static void swapRemove(std::vector<T *, Allocator> &List, const SpvObject *Object);
  template <typename T> T *getScalarType(T &&Template);
  void fileUnderOpcode(SpvInstruction *Inst);
  // The first object of List equal to Template, or an adopted, named clone.
  SpvObject *findOrAdd(SpvUniquingIndex &Index, const std::vector<SpvObject *> &List,
                       const SpvObject &Template);

  SpvCompileContext *Context = nullptr;
  // Set by the destructor: objects leaving now need no bookkeeping.
  bool TearingDown = false;
  uint32_t PerVertexInputStride = 0;
  uint32_t PerVertexOutputStride = 0;
  uint32_t PatchConstantSize = 0;
  std::vector<SpvExtInstImport *> ExtInstImports;
  std::vector<SpvVariable *> GlobalVariables;
  std::vector<SpvObject *> Constants;
  std::vector<SpvObject *> Types;
  std::vector<SpvEntryPoint *> EntryPoints;
  std::vector<SpvFunction *> Functions;
  std::vector<SpvDecorationGroup *> DecorationGroups;
  std::vector<SpvObject *> Strings;
  SpvOpcodeIndex OpcodeIndex;
  std::vector<SpvVariable *> HitAttributeVariables;
  llvm::DenseSet<SpvObject *> ObjectSet;
  SpvObjectSerialSet ExtraInterfaceObjects;
  std::multimap<uint32_t, SpvObject *> BuiltInIndex;
  std::vector<SpvObject *> AlwaysKept;
  // Built on demand by the const queries above.
  void buildComponentMaskTable() const;
  mutable std::vector<std::vector<uint32_t>> ComponentMaskTable;
  mutable bool ComponentMaskBuilt = false;
  SpvUniquingIndex TypeIndex;
  SpvUniquingIndex ConstantIndex;
};

// The metadata string of Value in decimal.
llvm::MDString *getMDStringForUint(llvm::LLVMContext &Ctx, uint32_t Value);

} // namespace pxc
