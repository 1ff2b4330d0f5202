//===- ResourceEntries.h - What the compiler keeps of a translated variable ===//
//
// Every translated variable (uniform, buffer, stage input or output, block,
// built-in) is described to the rest of the compiler three ways, for itself
// and recursively for every member of its struct type: named module
// metadata under its symbol key (interface number, parent, layout entries
// and precision), TranslatedSymbol records with its sizes in 32-bit slots,
// component mask, register type and member structure, and the slot words of
// the program resources the compile entry points turn into the interface
// tables.
//
// Keys of members extend their owner's: ".X.0" for the element of an array,
// then "." and the LLVM element index of the member (v0000002a.X.0.3).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

namespace llvm {
class Module;
class Type;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;
class TypeTranslator;
struct FullySpecifiedType;
struct ProgramResourceMember;
struct TranslatedSymbol;

// Creates (or refills) the records of the variable of type T (the value
// type of its storage) under Key. Top-level callers pass a null Entry,
// three zeros, their parent id (usually 0), a zeroed cursor and offset 0.
TranslatedSymbol *
createResourceEntries(TranslatedSymbolInfo &Info, llvm::Module &M, TypeTranslator &Translator,
                      llvm::Type *T, uint32_t SymbolId, const std::string &Key,
                      FullySpecifiedType *Record, uint32_t Storage, ProgramResourceMember *Entry,
                      uint16_t Depth, uint16_t ElementIndex, uint16_t MemberIndex,
                      uint32_t ParentSymbolId, uint32_t &SlotCursor, uint32_t Offset);

// The key of the record that owns the record of Key: the text before the
// last "." (all of Key without one). ElementFlag tells whether that text
// ends in 'X' (an element record's owner); then, when Key has a ".", its
// last ".X" goes too.
std::string stripTypeSuffix(const std::string &Key, bool &ElementFlag);

// The code of a component entry: the writer places a located input or
// output from that channel of its location on.
constexpr uint32_t kComponentLayoutCode = 66;

// The tables of the records and metadata, for their callers and tests.
uint32_t layoutMetadataCode(uint32_t LayoutId);
uint32_t interfaceNumberOfBuiltin(uint32_t BuiltinId);
// Layout 3 stands for std140-style column padding; Transposed reads a
// matCxR as matRxC.
uint32_t componentMaskOf(uint32_t TypeSpecifier, uint32_t Layout, bool Transposed);
uint32_t initialRegisterType(uint32_t BuiltinId, uint32_t Storage);

} // namespace pxc
