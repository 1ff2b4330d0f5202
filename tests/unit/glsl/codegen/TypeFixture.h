// A program table with struct definitions made by hand and a type translator
// over a module with the graphics data layout.
#pragma once

#include "CodegenFixture.h"

#include "glsl/codegen/TypeTranslator.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTDataLayouts.h"

#include "llvm/ADT/Triple.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pxc::test {

struct TypeFixture : FrontEndFixture {
  llvm::LLVMContext ctx;
  std::unique_ptr<llvm::Module> module;
  std::unique_ptr<TypeSizeInfo> sizes;
  std::unique_ptr<TypeTranslator> translator;
  // Lists the records below point into; the records stay the test's.
  std::deque<std::vector<int32_t>> arrayLists;
  std::deque<std::vector<LayoutEntry>> layoutLists;
  std::deque<std::vector<StructMember>> memberLists;
  std::deque<StructDefinition> definitions;

  void SetUp() override {
    FrontEndFixture::SetUp();
    module = std::make_unique<llvm::Module>("glsl", ctx);
    module->setDataLayout(selectZYTDataLayout(llvm::Triple("zyt64"), "VK"));
    sizes = std::make_unique<TypeSizeInfo>(*module);
    translator = std::make_unique<TypeTranslator>(state.get(), *module, table, sizes.get());
  }

  // The block layout entries of a uniform or buffer block or member:
  // packing, matrix order, align (set when Align is not 0).
  std::vector<LayoutEntry> blockLayouts(uint32_t Packing, uint32_t Order = LQ_ColumnMajor,
                                        int32_t Align = 0) {
    return {{1, Packing, 0}, {1, Order, 0}, {uint8_t(Align != 0), LQ_Align, Align}};
  }

  FullySpecifiedType record(uint32_t TypeSpecifier, uint32_t Storage = GSQ_None,
                            std::vector<int32_t> Dimensions = {},
                            std::vector<LayoutEntry> Layouts = {}, SymbolId StructId = 0) {
    FullySpecifiedType R;
    ASTInitFullySpecifiedType(&R);
    R.type.typeSpecifier = TypeSpecifier;
    R.type.storageQualifier = Storage;
    R.type.structId = StructId;
    if (!Dimensions.empty()) {
      arrayLists.push_back(std::move(Dimensions));
      R.type.arraySizes = arrayLists.back().data();
      R.type.arrayDimensionCount = uint32_t(arrayLists.back().size());
      R.arraySize = arrayLists.back()[0];
    }
    if (!Layouts.empty()) {
      layoutLists.push_back(std::move(Layouts));
      R.type.layoutEntries = layoutLists.back().data();
      R.type.layoutEntryCount = uint32_t(layoutLists.back().size());
    }
    return R;
  }

  // A struct definition of the members; Declared gives its declared
  // qualifiers (storage and layouts of a block).
  SymbolId structDefinition(const char *Name, std::vector<FullySpecifiedType> Members,
                            const FullySpecifiedType *Declared = nullptr) {
    std::vector<StructMember> List(Members.size());
    for (size_t I = 0; I < Members.size(); ++I) {
      List[I] = StructMember();
      List[I].type = Members[I];
    }
    memberLists.push_back(std::move(List));
    definitions.emplace_back();
    StructDefinition &D = definitions.back();
    D = StructDefinition();
    D.kind = SK_StructDefinition;
    D.memberCount = uint32_t(Members.size());
    D.members = memberLists.back().data();
    if (Declared)
      D.blockQualifiers = Declared->type;
    for (const FullySpecifiedType &M : Members)
      if (IsSamplerType(M.type.typeSpecifier) || IsImageType(M.type.typeSpecifier))
        D.flags |= SF_HasOpaque;
    SymbolId Id = 0;
    EXPECT_TRUE(SymTabAdd(table, Name, &D, sizeof(D), false, &Id, [](void *) {}));
    return Id;
  }

  llvm::Type *translate(const FullySpecifiedType &R, int32_t Outer = 0, uint8_t *Opaque = nullptr) {
    return translateTypeRecord(*translator, R, Outer, Opaque);
  }

  // A named struct by its name, any other type as LLVM prints it.
  std::string text(llvm::Type *T) {
    if (!T)
      return "<null>";
    if (auto *ST = llvm::dyn_cast<llvm::StructType>(T); ST && ST->hasName())
      return ("%" + ST->getName()).str();
    return body(T);
  }
  std::string body(llvm::Type *T) {
    if (!T)
      return "<null>";
    std::string S;
    llvm::raw_string_ostream OS(S);
    T->print(OS);
    return OS.str();
  }
};

} // namespace pxc::test
