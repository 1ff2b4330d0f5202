//===- RegisterAccess.h - Memory objects read in units of their registers --===//
//
// The writer addresses a memory object in units of its registers: the
// object's scalar element, or a 32-bit word for elements of a multiple of
// four bytes. These operations build the IR that reads or writes such
// registers when an access reinterprets the object (another element type,
// an offset inside a register): the register's address, the regrouping of
// scalar elements between widths, the splitting and rebuilding of values,
// and the extraction of a narrow value at a run-time position.
//
// Every operation inserts its instructions before the given instruction
// (castToPointerType: into the given block).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Instruction.h"

#include <cstdint>

namespace llvm {
class BasicBlock;
class IntegerType;
class StructType;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class TypeSizeInfo;

// The type whose size is the object's register: a scalar or pointer itself,
// an array's or vector's element's, a struct's common one. A struct whose
// members' sizes differ in class (sizes of a multiple of 4 from 8 up count
// as 4) is mixed: Mixed is set and the answer is i32. Null for an empty
// struct.
llvm::Type *getRegisterElementType(llvm::Type *T, const TypeSizeInfo &Sizes, bool &Mixed);
// The register width w in bytes for a register element type: its own size
// for 1 to 4 bytes, 4 for sizes of a multiple of 4.
unsigned getRegisterWidth(llvm::Type *RegisterElement, const TypeSizeInfo &Sizes);
// The integer of w bytes.
llvm::IntegerType *getRegisterIntegerType(llvm::Type *RegisterElement, const TypeSizeInfo &Sizes);
// Whether A and B lay out the same registers (see the comment in the .cpp).
bool isRegisterCompatible(llvm::Type *A, llvm::Type *B, const TypeSizeInfo &Sizes);

// The pointer to the register of Base's object that holds Offset, a byte
// offset when OffsetInBytes, else a register offset; in address space AS.
llvm::Value *getRegisterAddress(llvm::Value *Base, llvm::Value *Offset, bool OffsetInBytes,
                                unsigned AS, llvm::Instruction *InsertPt,
                                const TypeSizeInfo &Sizes);

// The index, in elements of ElementSize bytes, of the element at the
// run-time ByteOffset (computed in Ty when it has to be divided).
llvm::Value *getElementIndex(llvm::Value *ByteOffset, uint64_t ElementSize, llvm::IntegerType *Ty,
                             llvm::Instruction *InsertPt);

// The value of type Target held in Register at the run-time ByteOffset.
llvm::Value *extractAtDynamicOffset(llvm::Value *Register, llvm::Type *Target,
                                    llvm::Value *ByteOffset, llvm::Instruction *InsertPt,
                                    const TypeSizeInfo &Sizes);

// Regroups the bits of Source (consecutive, the first element lowest) into
// elements of TargetElement appended to Target. With Mixed, the targets
// take the types of Members in order instead. Source elements may be of
// different types (the members of a mixed struct): each gives its own
// width.
void repackElements(llvm::ArrayRef<llvm::Value *> Source, llvm::Type *SourceElement,
                    llvm::SmallVectorImpl<llvm::Value *> &Target, llvm::Type *TargetElement,
                    llvm::Instruction *InsertPt, llvm::ArrayRef<llvm::Type *> Members, bool Mixed,
                    const TypeSizeInfo &Sizes);

// Appends V's scalar elements: lanes, members, V itself; a 3-element
// vector is followed by an undef fourth unless KeepThree.
void flattenToElements(llvm::Value *V, llvm::SmallVectorImpl<llvm::Value *> &Elements,
                       bool KeepThree, llvm::Instruction *InsertPt);
// A value of type T from the front of Elements, which loses what it gives
// (the padding of 3-element vectors included).
llvm::Value *buildFromElements(llvm::Type *T, llvm::SmallVectorImpl<llvm::Value *> &Elements,
                               bool KeepThree, llvm::Instruction *InsertPt);

// Appends the i32 GEP indices of the scalar member (array or vector
// element) of S holding ByteOffset and returns its type.
llvm::Type *structIndicesForOffset(llvm::StructType *S, uint64_t ByteOffset,
                                   llvm::SmallVectorImpl<llvm::Value *> &Indices,
                                   const TypeSizeInfo &Sizes);

struct StructElementPointers {
  llvm::SmallVector<llvm::Value *, 4> pointers;
  // The access's position inside the first covered element, in units of
  // the access's size (0 when the access is not smaller).
  unsigned position = 0;
};
// Pointers to the members of Base's struct that an access of type Access at
// the constant ByteOffset covers.
StructElementPointers buildStructElementPointers(llvm::Value *Base, llvm::Type *Access,
                                                 uint64_t ByteOffset, llvm::Instruction *InsertPt,
                                                 const TypeSizeInfo &Sizes);

// X op Y (add or mul) at the wider of the two integer types, folded and
// simplified where a constant allows.
llvm::Value *combineOffsets(llvm::Instruction::BinaryOps Op, llvm::Value *X, llvm::Value *Y,
                            llvm::Instruction *InsertPt);

// V as a pointer of type PtrTy: V itself, the operand of a cast that has the
// type, or a new cast at the end of BB (before its terminator if it has one).
llvm::Value *castToPointerType(llvm::Value *V, llvm::Type *PtrTy, llvm::BasicBlock *BB);

} // namespace pxc
