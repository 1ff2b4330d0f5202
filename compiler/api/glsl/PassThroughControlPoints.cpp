//===- PassThroughControlPoints.cpp - Copying control points --------------===//
#include "PassThroughControlPoints.h"

#include <cstdlib>

namespace pxc {

namespace {

// Builds a block of records forming two nested counted loops, links it in before a list's last
// record, and later takes it out again. insertPassThroughCode has fill write the instructions,
// then sets the links itself. The PassThroughCode it returns holds the block and both neighbours,
// which removePassThroughCode needs to restore the list.
constexpr uint32_t KindTemp = 0, KindCompare = 8, KindImmediate = 15;
constexpr uint32_t KindControlPoints = 22, KindPointVec4s = 23;
constexpr uint32_t TypeF32 = 0, TypeU32 = 5;
// Three bits a lane, first lane lowest: 0 + (1 << 3) + (2 << 6) + (3 << 9) = 1672.
constexpr uint16_t SwizzleXYZW = 1672;
constexpr uint32_t IndexedByRegister = 6;
constexpr uint32_t PointCounter = 4096, Vec4Counter = 4097, CopiedValue = 4098;

void set(PolyvexOperand &Op, uint32_t Number, uint32_t Kind, uint32_t Type) {
  Op.regNumber = Number;
  Op.regKind = Kind;
  Op.dataType = Type;
}

void indexBy(PolyvexOperand &Op, uint32_t Register) {
  Op.indexKind = IndexedByRegister;
  Op.indexRegister = Register;
}

// counter := 0; loop; leave when counter reaches Limit.
void loopHead(PolyvexInst *R, uint32_t Counter, uint32_t Limit) {
  R[0].opcode = 190;
  set(R[0].dest, Counter, KindTemp, TypeU32);
  R[0].dest.swizzle = 1;
  set(R[0].src[0], 0, KindImmediate, TypeU32);
  R[1].opcode = 148;
  R[2].opcode = 143;
  set(R[2].src[0], Counter, KindTemp, TypeU32);
  set(R[2].src[1], 3, KindCompare, TypeU32);
  set(R[2].src[2], Limit, KindImmediate, TypeU32);
}

// counter += 1 and the loop's end.
void loopTail(PolyvexInst *R, uint32_t Counter) {
  R[0].opcode = 152;
  R[1].opcode = 0;
  set(R[1].dest, Counter, KindTemp, TypeU32);
  set(R[1].src[0], Counter, KindTemp, TypeU32);
  set(R[1].src[1], 1, KindImmediate, TypeU32);
  R[2].opcode = 150;
}

// Needs zeroed records, since fields not set here keep their contents. The inner head (3-5) lies
// inside the outer loop, so the vec4 counter restarts at 0 for each point. The copy takes 6-7 and
// the tails 8-13.
void fill(PolyvexInst *R, uint32_t Points, uint32_t Vec4Count) {
  loopHead(R, PointCounter, Points);
  loopHead(R + 3, Vec4Counter, Vec4Count);
  R[6].opcode = 283;
  set(R[6].dest, CopiedValue, KindTemp, TypeF32);
  set(R[6].src[0], 0, KindControlPoints, TypeF32);
  R[6].src[0].swizzle = SwizzleXYZW;
  indexBy(R[6].src[0], PointCounter);
  set(R[6].src[1], 0, KindPointVec4s, TypeF32);
  R[6].src[1].swizzle = SwizzleXYZW;
  indexBy(R[6].src[1], Vec4Counter);
  R[7].opcode = 285;
  set(R[7].dest, 0, KindControlPoints, TypeF32);
  indexBy(R[7].dest, PointCounter);
  set(R[7].src[0], 0, KindPointVec4s, TypeF32);
  R[7].src[0].swizzle = SwizzleXYZW;
  indexBy(R[7].src[0], Vec4Counter);
  set(R[7].src[1], CopiedValue, KindTemp, TypeF32);
  R[7].src[1].swizzle = SwizzleXYZW;
  loopTail(R + 8, Vec4Counter);
  loopTail(R + 11, PointCounter);
}

} // namespace

PassThroughCode insertPassThroughCode(PolyvexInst *First, uint32_t Points, uint32_t Vec4Count,
                                      PassThroughPrint Print, void *User, bool &Failed) {
  Failed = false;
  PassThroughCode Code;
  if (!First || !First->next)
    return Code;
  PolyvexInst *Last = First;
  while (Last->next)
    Last = Last->next;
  // Last differs from First here, so a null prev means the back links are not set; nothing is
  // inserted and Failed stays false.
  PolyvexInst *Before = Last->prev;
  if (!Before)
    return Code;
  if (Print)
    Print(User, "[Generate pass-through control points: %d times of %d vec4]\n", int(Points),
          int(Vec4Count));
  // Allocated before any link changes, so a failure leaves the list untouched.
  auto *Records = static_cast<PolyvexInst *>(calloc(PassThroughRecordCount, sizeof(PolyvexInst)));
  if (!Records) {
    Failed = true;
    return Code;
  }
  fill(Records, Points, Vec4Count);
  for (unsigned I = 0; I != PassThroughRecordCount; ++I) {
    Records[I].prev = I ? &Records[I - 1] : Before;
    Records[I].next = I + 1 != PassThroughRecordCount ? &Records[I + 1] : Last;
  }
  Before->next = &Records[0];
  Last->prev = &Records[PassThroughRecordCount - 1];
  Code.records = Records;
  Code.before = Before;
  Code.after = Last;
  return Code;
}

void removePassThroughCode(PassThroughCode &Code) {
  if (!Code.records)
    return;
  // Both neighbours must still be alive, and any record linked between them since the insertion
  // drops out of the list.
  Code.before->next = Code.after;
  Code.after->prev = Code.before;
  free(Code.records);
  // Clearing the handle makes a second call return at once instead of freeing the block again.
  Code = PassThroughCode();
}

} // namespace pxc
