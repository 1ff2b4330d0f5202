/*
 * Checks precedesGlobal, the comparison that puts a module's global variables in order. The
 * fixture turns short specs into real LLVM globals, giving each a symbol record unless the spec
 * declines one, and tests then compare pairs with before() or whole orders with sorted(). Each
 * global's position is its place in the sequence of add() calls and settles ties, so the order of
 * those calls is part of what a test expects. The last test checks the relation itself over seeded
 * random sets, because a sort needs a strict weak ordering.
 */
#include "glsl/codegen/GlobalOrder.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace pxc;
using namespace llvm;

namespace {

// The defaults describe a vec4 fragment output in address space 13 with no flags, built-in or
// location, so a test names only what differs. Each setter returns the spec itself, which lets
// calls be chained.
struct GlobalSpec {
  std::string name; // empty: the name of the symbol's key
  unsigned addressSpace = 13;
  uint32_t flags = 0;
  uint32_t builtinId = 0;
  uint32_t storage = GSQ_FragmentOut;
  uint32_t type = ty::Vec4;
  uint32_t dimensions = 0;
  // Location 0 is valid, so the absence of a location needs a negative value.
  int32_t location = -1; // -1: none
  bool noRecord = false;

  // The assignment binds tighter than the comma, so the field is set first and *this is what gets
  // returned.
  GlobalSpec &named(std::string N) { return name = std::move(N), *this; }
  GlobalSpec &space(unsigned S) { return addressSpace = S, *this; }
  GlobalSpec &flagged(uint32_t F) { return flags = F, *this; }
  GlobalSpec &builtin(uint32_t Id) { return builtinId = Id, *this; }
  GlobalSpec &stored(uint32_t S) { return storage = S, *this; }
  GlobalSpec &typed(uint32_t T, uint32_t Dimensions = 0) {
    type = T;
    dimensions = Dimensions;
    return *this;
  }
  GlobalSpec &at(int32_t L) { return location = L, *this; }
  GlobalSpec &withoutRecord() { return noRecord = true, *this; }
};
GlobalSpec spec() { return GlobalSpec(); }

// Globals named by their keys, each with its record and front-end symbol.
struct OrderFixture : ::testing::Test {
  // Declared before the module so that it is destroyed after it; an LLVM context must outlive its
  // modules.
  LLVMContext ctx;
  Module module{"glsl", ctx};
  TranslatedSymbolInfo info{nullptr, nullptr, nullptr, 1, nullptr};
  // Records point at these symbols, and symbols at the layout entries. A deque keeps its elements
  // in place when it grows at the end, whereas a vector could move them and leave those pointers
  // dangling.
  std::deque<FullySpecifiedType> symbols;
  std::deque<LayoutEntry> locations;
  std::vector<GlobalOrderElement> elements;
  uint32_t nextId = 1;

  GlobalOrderElement add(const GlobalSpec &Spec) {
    uint32_t Id = nextId++;
    std::string Name = Spec.name.empty() ? internalVariableName(Id) : Spec.name;
    // The constructor that takes a module also inserts the global, and the module then owns it.
    // Every global has the LLVM type float, so differences of type can reach the comparison only
    // through the symbol's typeSpecifier.
    auto *G =
        new GlobalVariable(module, Type::getFloatTy(ctx), false, GlobalValue::ExternalLinkage,
                           nullptr, Name, nullptr, GlobalValue::NotThreadLocal, Spec.addressSpace);
    if (!Spec.noRecord) {
      FullySpecifiedType &Symbol = symbols.emplace_back();
      ASTInitFullySpecifiedType(&Symbol);
      Symbol.symbolId = Id;
      Symbol.builtinId = Spec.builtinId;
      Symbol.type.storageQualifier = Spec.storage;
      Symbol.type.typeSpecifier = Spec.type;
      Symbol.type.arrayDimensionCount = Spec.dimensions;
      if (Spec.location >= 0) {
        locations.push_back({1, LQ_Location, Spec.location});
        Symbol.type.layoutEntryCount = 1;
        Symbol.type.layoutEntries = &locations.back();
      }
      // An unnamed global is recorded under the key made from its id, a named one under its full
      // name as an internal symbol.
      TranslatedSymbol *Record = Spec.name.empty()
                                     ? info.addVariableRecord(makeSymbolKey(Id, false, false))
                                     : info.addInternalSymbol(Name, module);
      Record->symbolId = Id;
      Record->symbol = &Symbol;
      // The bits are added rather than assigned, so flags the record already had when it was
      // created survive.
      Record->flags |= Spec.flags;
    }
    // Takes the size before the push, so positions start at 0 and match the indexes in elements.
    GlobalOrderElement E{static_cast<uint32_t>(elements.size()), G};
    elements.push_back(E);
    return E;
  }
  bool before(const GlobalOrderElement &A, const GlobalOrderElement &B) {
    return precedesGlobal(info, A, B);
  }
  // The names of the globals in sorted order.
  std::vector<std::string> sorted() {
    // Sorts a copy, so elements keeps the order of addition and a test can go on calling before().
    std::vector<GlobalOrderElement> Order = elements;
    std::stable_sort(Order.begin(), Order.end(),
                     [&](const auto &A, const auto &B) { return before(A, B); });
    std::vector<std::string> Names;
    for (const GlobalOrderElement &E : Order)
      Names.push_back(E.variable->getName().str());
    return Names;
  }
  std::string nameOf(const GlobalOrderElement &E) { return E.variable->getName().str(); }
};

// The globals are added out of order on purpose, so the expected sequence can't come from
// positions alone.
TEST_F(OrderFixture, InternalRecordsFirstContainersLast) {
  GlobalOrderElement Plain = add(spec());
  // Gets no flags from its spec, yet sorts with the internal records because it is added by name.
  GlobalOrderElement Container = add(spec().named("_I9s00000000"));
  GlobalOrderElement Last = add(spec().flagged(TSF_Internal | TSF_InternalContainer));
  GlobalOrderElement Position = add(spec().builtin(1));
  GlobalOrderElement Internal = add(spec().flagged(TSF_Internal));
  GlobalOrderElement Located = add(spec().at(0));
  GlobalOrderElement Last2 = add(spec().flagged(TSF_Internal | TSF_InternalContainer));
  // The container's decoded key names no record; its full name does.
  EXPECT_EQ(info.find("s00000000"), nullptr);
  EXPECT_TRUE(before(Container, Plain));
  // Two of one group: by position, never both ways.
  EXPECT_TRUE(before(Container, Internal));
  EXPECT_FALSE(before(Internal, Container));
  EXPECT_TRUE(before(Last, Last2));
  EXPECT_FALSE(before(Last2, Last));
  EXPECT_EQ(sorted(), (std::vector<std::string>{nameOf(Container), nameOf(Internal),
                                                nameOf(Position), nameOf(Located), nameOf(Plain),
                                                nameOf(Last), nameOf(Last2)}));
}

TEST_F(OrderFixture, LocationsInOrderWhateverThePositions) {
  GlobalOrderElement Three = add(spec().at(3));
  GlobalOrderElement One = add(spec().at(1));
  // The largest int32_t value must still count as an ordinary location, after 3.
  GlobalOrderElement Highest = add(spec().at(0x7FFFFFFF));
  EXPECT_TRUE(before(One, Three));
  EXPECT_FALSE(before(Three, One));
  EXPECT_TRUE(before(Three, Highest));
  EXPECT_EQ(sorted(), (std::vector<std::string>{nameOf(One), nameOf(Three), nameOf(Highest)}));
}

// Both input maps (built-in 173) go last, though one is added first of all, and they keep their
// order of addition.
TEST_F(OrderFixture, PositionFirstInputMapLast) {
  GlobalOrderElement Map = add(spec().builtin(173));
  GlobalOrderElement Float = add(spec().typed(ty::Float));
  GlobalOrderElement Blend = add(spec().builtin(187));
  GlobalOrderElement Position = add(spec().builtin(1));
  // Has the default type vec4, which would precede Float by type class as in the outputs test
  // below; it comes after Float, so its built-in number decides.
  GlobalOrderElement FragCoord = add(spec().builtin(4));
  GlobalOrderElement NoRecord = add(spec().withoutRecord());
  GlobalOrderElement Map2 = add(spec().builtin(173));
  // Without a record a global is a program variable of no type, whose type
  // class (0) comes first.
  EXPECT_EQ(sorted(), (std::vector<std::string>{nameOf(Blend), nameOf(Position), nameOf(NoRecord),
                                                nameOf(Float), nameOf(FragCoord), nameOf(Map),
                                                nameOf(Map2)}));
}

TEST_F(OrderFixture, GeometryInputs) {
  // The lambda's deduced return type drops the setters' reference, so each call yields a fresh
  // copy and not a reference to a dead temporary.
  auto Input = [] { return spec().space(12).stored(GSQ_GeometryIn); };
  GlobalOrderElement Program = add(Input());
  GlobalOrderElement PointSize = add(Input().builtin(2));
  GlobalOrderElement Position = add(Input().builtin(1));
  GlobalOrderElement Clip = add(Input().builtin(113));
  GlobalOrderElement PrimitiveIn = add(Input().builtin(107));
  // Built-in 2 comes after 107 and 113, so the order isn't numeric. The program variable is last
  // although it was added first.
  EXPECT_EQ(sorted(), (std::vector<std::string>{nameOf(Position), nameOf(PrimitiveIn), nameOf(Clip),
                                                nameOf(PointSize), nameOf(Program)}));
}

// Vec4 comes before the floats, which come before the integer types. For the same type more
// dimensions go first, so Float2D overtakes Float, and the two plain floats fall back on position.
TEST_F(OrderFixture, TypeClassThenDimensionsInOutputs) {
  GlobalOrderElement Uint = add(spec().typed(ty::Uint));
  GlobalOrderElement IVec4 = add(spec().typed(ty::IVec4));
  GlobalOrderElement Float = add(spec().typed(ty::Float));
  GlobalOrderElement Vec4 = add(spec().typed(ty::Vec4));
  GlobalOrderElement Float2D = add(spec().typed(ty::Float, 2));
  GlobalOrderElement FloatAgain = add(spec().typed(ty::Float));
  EXPECT_EQ(sorted(), (std::vector<std::string>{nameOf(Vec4), nameOf(Float2D), nameOf(Float),
                                                nameOf(FloatAgain), nameOf(IVec4), nameOf(Uint)}));
}

// As outputs these two would sort the other way round, float before uint. As inputs only their
// positions count.
TEST_F(OrderFixture, TypesDoNotOrderStageInputs) {
  GlobalOrderElement Uint = add(spec().space(12).stored(GSQ_VertexIn).typed(ty::Uint));
  GlobalOrderElement Float = add(spec().space(12).stored(GSQ_VertexIn).typed(ty::Float, 1));
  EXPECT_TRUE(before(Uint, Float));
  EXPECT_FALSE(before(Float, Uint));
}

// Every relation a sort may use must be irreflexive, asymmetric and
// transitive, and its incomparability transitive too, whatever the globals.
TEST_F(OrderFixture, StrictWeakOrderingOverRandomSets) {
  // The fixed seed gives the same sets on every run, so a failing round can be repeated.
  std::mt19937 Random(20261217);
  auto Pick = [&](auto &Choices) { return Choices[Random() % std::size(Choices)]; };
  // Repeated entries act as weights: three of the five choices are no flags.
  const uint32_t Flags[] = {0, 0, 0, TSF_Internal, TSF_Internal | TSF_InternalContainer};
  const uint32_t Builtins[] = {0, 0, 0, 1, 2, 108, 187, 173, 113, 4, 107};
  const uint32_t Storages[] = {GSQ_GeometryIn, GSQ_FragmentOut, GSQ_VertexIn};
  const uint32_t Types[] = {ty::Float, ty::Vec4,   ty::IVec4,  ty::Uint,
                            ty::Bool,  ty::Struct, ty::DMat4x4};
  const unsigned Spaces[] = {12, 13, 14};
  const int32_t Locations[] = {-1, -1, 0, 1, 3};
  for (int Round = 0; Round < 40; ++Round) {
    // Positions restart at 0 for each round. The module, the records and nextId carry on growing,
    // so names and keys stay unique across rounds.
    elements.clear();
    unsigned Space = Pick(Spaces);
    for (int I = 0; I < 13; ++I) {
      GlobalSpec S = spec().space(Space).flagged(Pick(Flags)).builtin(Pick(Builtins));
      uint32_t Type = Pick(Types);
      S.stored(Pick(Storages)).typed(Type, static_cast<uint32_t>(Random() % 3));
      add(S.at(Pick(Locations)));
    }
    // Some globals have no record at all.
    add(spec().space(Space).withoutRecord());
    size_t N = elements.size();
    // Each of the 14 globals is compared with every one once, 196 calls, and the triple loop then
    // reads its 2744 combinations from the table.
    std::vector<std::vector<bool>> Less(N, std::vector<bool>(N));
    for (size_t A = 0; A < N; ++A)
      for (size_t B = 0; B < N; ++B)
        Less[A][B] = before(elements[A], elements[B]);
    for (size_t A = 0; A < N; ++A) {
      ASSERT_FALSE(Less[A][A]) << "round " << Round;
      for (size_t B = 0; B < N; ++B) {
        ASSERT_FALSE(Less[A][B] && Less[B][A]) << "round " << Round;
        for (size_t C = 0; C < N; ++C) {
          if (Less[A][B] && Less[B][C]) {
            ASSERT_TRUE(Less[A][C]) << "round " << Round;
          }
          // Two globals are tied when neither precedes the other. If A ties with B and B with C, A
          // must tie with C, or the globals wouldn't fall into consistent groups for sorting.
          bool AB = !Less[A][B] && !Less[B][A], BC = !Less[B][C] && !Less[C][B];
          if (AB && BC) {
            ASSERT_TRUE(!Less[A][C] && !Less[C][A]) << "round " << Round;
          }
        }
      }
    }
  }
}

} // namespace
