//===- GLSLIntermediateFormat.h - The module part of a GLSL intermediate --===//
//
// After the first pipeline the module driver keeps the translated program
// as a byte image in the GLSLIntermediate record (moduleSize, moduleBytes):
// the side tables the second pipeline needs and the module does not carry,
// then the module as LLVM bitcode. A later compile of the same program
// reads the image instead of translating. All integers are little-endian;
// there is no padding and no terminator.
//
//   1. head: u32 257, u32 N, N x {symbol id, array size, kind, built-in id},
//      u32 factFlags, u16 pixel-local output and input counts, 32 bytes per
//      pixel-local slot (u32 kind, 4 zero, u64 maskA, u64 maskB,
//      u32 register, 4 zero), u16 barrier count;
//   2. u16 E program resource entries, in ascending order of symbol id and
//      struct id (of two entries of both the same, the later one of the
//      list), each a 160-byte image, its 12-byte
//      items (layout entries), its 4-byte items (array sizes), then per
//      member a 136-byte image and the member's items;
//   3. u16 R variable records in descending key order: key, u16 record
//      index (position in ascending key order), record;
//   4. u16 other records in descending key order: key, record;
//   5. the bitcode;
//   6. u64 check word of the bitcode (bitcodeCheckWord), the image's last
//      8 bytes.
//
// A key is a u16 length of 1 to 31 and its bytes. A record is its fixed
// words, then its symbol (id, storage qualifier, qualifier flags) and its
// resource member (by member number, counting from 1 over the member
// images of section 2), each when present, then its member records as
// (u16 key, u16 record index) pairs.
//
// Resource images hold no addresses. Entry image, offsets in bytes (u32
// unless noted): 0-28 the type's parameter qualifier, precision, member
// precision, storage qualifier, memory and auxiliary qualifiers, type
// specifier, precise; 32 symbol id; 36 array size count; 40 u64 zero;
// 48 layout entry count; 52 block flags; 56 u64 zero;
// 64 block member; 68 subroutine type count (the table is not stored);
// 72 u64 zero; 80 storage qualifier of the entry; 84 entry flags; 88 member
// count; 92 slot count; 96 u64 1 when there are members, else 0; 104 the
// member count again; 108 member slot total; 112 u64 0 no members, 1 the
// same array as at 96 (this build never writes 2, a distinct second
// array); 120 slot tail word; 124 record kind; 128 array size; 132 array
// kind; 136 built-in id; 140 the type's symbol id; 144 usage flags;
// 148 struct id; 152 u64 zero. The type's other words (its declaring
// shader, initialiser, constant and code-generator words) are not kept.
//
// Member image: 0-28 as the entry's (24 is the type specifier; 121 is a
// struct); 32 symbol id; 36 array size count; 40 u64 zero;
// 48 layout entry count; 52 block flags; 56 u64 zero; 64 block member;
// 68 flags; 72 total slots; 76 offset in parent; 80 the number (from 1,
// in image order) of the entry of the member's struct, 0 for none (the
// reserved slot word, always 0, is not kept);
// 84 slot count; 88 array slots; 92 column slots; 96 stride slots;
// 100 unwritten word; 104 member array size; 108 component mask; 112 the
// type's array size; 116 built-in id; 120 struct id; 124 array kind;
// 128 u64 zero. A member's type is a declaration (record kind 0) without a symbol
// id of its own; its other words are not kept.
//
// The image comes back from the caller's cache: the reader checks every
// count, length, number and index against what it holds and fails the
// read (an internal error counted) on any violation. LLVM 14's bitcode
// reader is not made for damaged input (some damage ends the process), so
// the bitcode is parsed only when its check word matches: damage in the
// cache, or the cut of a write, never reaches it. The word is a hash, not
// a signature; an image made to pass it is trusted as the caller's cache
// is.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/NamedCompilerObject.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct GLSLCompilerState;
struct GLSLIntermediate;

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace pxc {

class AST_Translator;
class TranslatedSymbolInfo;
struct DeclaredBuiltin;
struct GLSLModuleResult;
struct GLSLProgramInfo;
struct ShaderModuleFlags;
struct SymbolTable;
struct TranslatedSymbol;

constexpr uint32_t kIntermediateFormatWord = 257;
constexpr size_t kResourceEntryImageSize = 160;
constexpr size_t kResourceMemberImageSize = 136;
constexpr size_t kMaxIntermediateKeyLength = 31;
constexpr size_t kBitcodeCheckBytes = 8;

// The check word of the bitcode in an image.
uint64_t bitcodeCheckWord(llvm::ArrayRef<uint8_t> Bitcode);

// The state's intermediate is present, longer than 3 bytes and begins
// with the format word.
bool isValidIntermediate(const GLSLCompilerState *State);

// The writer ("Serialize", loading 0) or the reader ("Deserialize",
// loading 1) of one image. The driver sets the pointers it shares.
class IntermediateSerializer : public NamedCompilerObject {
public:
  IntermediateSerializer(const char *Name, GLSLCompilerState *State, SymbolTable *Table);
  ~IntermediateSerializer() override;

  // Writing: section 1, then sections 2 to 4 (false, hasError set and an
  // internal error counted, when a record cannot be written).
  bool writeHead(llvm::ArrayRef<DeclaredBuiltin> Declared);
  bool writeTables();

  // Reading from Image: sections 1 to 4 (false, with an internal error
  // counted, on the first violation). Translator re-declares the
  // compiler's variables.
  bool readSections(llvm::ArrayRef<uint8_t> Image, AST_Translator &Translator);
  // The bytes after section 4, once readSections succeeded.
  llvm::ArrayRef<uint8_t> remainingBytes() const;

  GLSLProgramInfo *programInfo = nullptr;
  GLSLModuleResult *moduleResult = nullptr;
  TranslatedSymbolInfo *symbolInfo = nullptr;
  ShaderModuleFlags *moduleFlags = nullptr;
  // The bytes written so far.
  std::string stream;
  uint8_t loading = 0;

private:
  struct ReadState;
  std::unique_ptr<ReadState> reading;
};

// The driver's step after the first pipeline: the image of the module and
// its tables in a new zero-filled record, or null (an internal error
// counted, nothing kept) when a table cannot be written or memory runs
// out. The module gets the "Debug Info Version" flag.
GLSLIntermediate *writeGLSLIntermediate(IntermediateSerializer &Writer, llvm::Module &M,
                                        llvm::ArrayRef<DeclaredBuiltin> Declared);

// The driver's step instead of the translation: the tables of Image read
// back into the serialiser's records and the module parsed from its
// bitcode tail in Context, verified and holding "glsl_main". Null (an
// internal error counted) on any failure; nothing is parsed after a failed
// table.
std::unique_ptr<llvm::Module> readGLSLIntermediate(IntermediateSerializer &Reader,
                                                   llvm::ArrayRef<uint8_t> Image,
                                                   AST_Translator &Translator,
                                                   llvm::LLVMContext &Context);

} // namespace pxc
