//===- PXDebugEntries.cpp - Text of the debug entry tree ------------------===//

#include "pxwriter/PXDebugEntries.h"

#include <sstream>

namespace pxc {

namespace {

// Addresses as the standard stream writes an untyped pointer ("0" for
// null).
std::string address(const void *P) {
  // The parameter is an untyped pointer, so the stream prints the address itself whatever the
  // caller's pointer type.
  std::ostringstream OS;
  OS << P;
  return OS.str();
}

} // namespace

// Child's former parent is left alone and duplicates are not checked, so a caller that moves an
// entry first takes it out of the old children list, as adoptSubprogram does. Child must not be
// null.
void PXDebugEntry::attach(PXDebugEntry *Child) {
  children.push_back(Child);
  Child->parent = this;
}

// An entry's id is its own address, and the other printers write references with the same
// function, so a type_id or origin can be looked up by searching for the matching id. The die part
// appears only while a die is set.
std::string PXDebugEntry::printBase() const {
  std::string Text = "id=" + address(this) + " parent_id=" + address(parent) + " ";
  if (die)
    Text += "polyvex_die=" + address(die) + " ";
  return Text;
}

std::string PXDebugEntry::print() { return printBase(); }

std::string PXDebugEntry::dump(const std::string &Indent) {
  // The text is kept per indent because nested lines in it carry that indent. The emptiness test
  // covers the first dump at indent "", which already equals the initial cachedIndent. A field
  // changed after a dump does not show at the same indent until cachedText is cleared.
  if (cachedText.empty() || Indent != cachedIndent) {
    // This must be set before print(), since the variable and kernel printers read cachedIndent to
    // lead their extra lines.
    cachedIndent = Indent;
    cachedText = print();
  }
  std::string Text = cachedIndent + cachedText;
  // Children are walked afresh on each call, two spaces deeper. Each is wrapped in its own line
  // breaks, so a parent P with children A and B gives P, A, an empty line, then B.
  for (PXDebugEntry *Child : children)
    Text += "\n" + Child->dump(cachedIndent + "  ") + "\n";
  return Text;
}

std::string PXDebugCompileUnit::print() {
  return printBase() + "compile_unit lang=" + std::to_string(sourceLanguage) + " prod=" + producer +
         " file=" + fileName + " dir=" + directory;
}

std::string PXDebugVariable::print() {
  std::string Text =
      printBase() + "variable name=" + name + " dwarf_tag=" + std::to_string(dwarfTag) + " ";
  if (isExtern)
    Text += "extern ";
  if (isDeclared)
    Text += "declared ";
  if (type)
    Text += "type_id=" + address(type) + " ";
  Text += "line=" + std::to_string(line) + " file= " + fileName + " dir= " + directory;
  // Aliases are not children, so dump() would not reach them and they are written out here. For a
  // variable at an indent of two spaces, the heading stands at two and the operands at four.
  if (!aliases.empty()) {
    Text += "\n" + cachedIndent + "aliases: ";
    for (PXDebugOperand *Alias : aliases)
      Text += "\n" + Alias->dump(cachedIndent + "  ");
  }
  return Text;
}

// The subkind is copied too, and classof decides casts by it, so From should have the same subkind
// as this entry's real class. Tree links, the die and the fields of derived or subroutine types
// stay as they were.
void PXDebugBaseType::copyTypeFields(const PXDebugBaseType &From) {
  subkind = From.subkind;
  name = From.name;
  dwarfTag = From.dwarfTag;
  encoding = From.encoding;
  size = From.size;
  declaredSize = From.declaredSize;
  memorySize = From.memorySize;
  registerSize = From.registerSize;
  bitFieldSize = From.bitFieldSize;
  bitFieldOffset = From.bitFieldOffset;
  memberOffset = From.memberOffset;
  memoryMemberOffset = From.memoryMemberOffset;
  registerMemberOffset = From.registerMemberOffset;
  isForwardDeclaration = From.isForwardDeclaration;
  fileName = From.fileName;
  directory = From.directory;
  line = From.line;
}

std::string PXDebugBaseType::print() {
  std::string Text =
      printBase() + "type kind=base_type name=" + name + " dwarf_tag=" + std::to_string(dwarfTag) +
      " encoding=" + std::to_string(encoding) + " size=" + std::to_string(size) +
      " size_mem=" + std::to_string(memorySize) + " size_reg=" + std::to_string(registerSize) +
      " line=" + std::to_string(line) + " file=" + fileName + " dir=" + directory + " ";
  // The five member fields depend on memberOffset alone; an entry at offset 0 prints none of them.
  if (memberOffset != 0)
    Text += "bitfield_size=" + std::to_string(bitFieldSize) +
            " bitfield_offset=" + std::to_string(bitFieldOffset) +
            " member_offset=" + std::to_string(memberOffset) +
            " member_offset_mem=" + std::to_string(memoryMemberOffset) +
            " member_offset_reg=" + std::to_string(registerMemberOffset) + " ";
  if (isForwardDeclaration)
    Text += "dec_forward";
  return Text;
}

// The line begins with the whole base type text, including its "type kind=base_type", and the
// derived fields follow. A new entry starts with address space 7 and prints it; only space 0 is
// left out.
std::string PXDebugDerivedType::print() {
  std::string Text = PXDebugBaseType::print() + "derived_type ";
  if (addressSpace != 0)
    Text += "address_space = " + std::to_string(addressSpace) + " ";
  if (derivedFrom)
    Text += "derived_from=" + address(derivedFrom) + " ";
  return Text;
}

std::string PXDebugSubroutineType::print() {
  // The word is spelt as the developers' tools have always read it.
  std::string Text = PXDebugBaseType::print() + "subroutine_ype\t ";
  if (returnType)
    Text += "return_type=" + address(returnType) + " ";
  if (isExplicit)
    Text += "explicit ";
  // Exactly one of the two words is printed, so a type whose isPrototype was never set reads as a
  // definition.
  Text += isPrototype ? "prototype " : "definition ";
  return Text;
}

std::string PXDebugSubrange::print() {
  std::string Text = printBase() + "subrange ";
  if (indexType)
    Text += "type_id=" + address(indexType) + " ";
  return Text + "l_bound=" + std::to_string(lowerBound) + " h_bound=" + std::to_string(upperBound);
}

std::string PXDebugEnumType::print() {
  return printBase() + "enum_type name=" + name + " value=" + std::to_string(value);
}

std::string PXDebugArgument::print() {
  std::string Text = printBase() + "argument ";
  if (isSpecified)
    Text += "specified ";
  return Text + "type_id=" + address(type) + " dwarf_tag=" + std::to_string(dwarfTag);
}

// The flags are independent words, each printed only when set, while references to other entries
// are printed as addresses and left out when null.
std::string PXDebugSubprogram::print() {
  std::string Text = printBase() + "subprogram ";
  if (declaration)
    Text += "declare_id=" + address(declaration) + " ";
  if (returnType)
    Text += "return_type=" + address(returnType) + " ";
  Text += "name=" + name + " link_name=" + linkageName + " ";
  if (isPrototype)
    Text += "prototype ";
  if (isDefinition)
    Text += "definition ";
  if (isNotStatic)
    Text += "not_static ";
  if (isExplicit)
    Text += "explicit ";
  if (isInlined)
    Text += "inlined ";
  if (origin)
    Text += "origin=" + address(origin) + " ";
  Text += "label=" + std::to_string(label) + " line=" + std::to_string(line) + " file=" + fileName +
          " dir=" + directory;
  // Only the addresses of the inlined copies are listed. The copies themselves hang under the
  // scopes of their call sites, and dumping them here would repeat their subtrees.
  if (!inlinedInstances.empty()) {
    Text += " inlined_inst:";
    for (PXDebugSubprogram *Instance : inlinedInstances)
      Text += " " + address(Instance);
  }
  return Text;
}

std::string PXDebugNamespace::print() {
  return printBase() + "namespace name=" + name + " line=" + std::to_string(line) +
         " file=" + fileName + " dir=" + directory;
}

std::string PXDebugFile::print() {
  return printBase() + "file file=" + fileName + " dir=" + directory;
}

std::string PXDebugLexicalBlock::print() {
  return printBase() + "lexical_block file=" + fileName + " dir=" + directory +
         " line=" + std::to_string(line);
}

std::string PXDebugOperand::print() {
  return printBase() + "px_operand name=" + name + " offset=" + std::to_string(offset);
}

// The subprograms named here belong to other parents, so their full subtrees are dumped from this
// printer rather than through children. usedGlobals is not printed.
std::string PXDebugKernelInfo::print() {
  std::string Text = printBase() + "Kernel\n" + cachedIndent + "kernel_subprogram:\n";
  if (kernelSubprogram)
    Text += kernelSubprogram->dump(cachedIndent + "  ");
  Text += "\n" + cachedIndent + "called_subprograms:";
  for (PXDebugEntry *Called : calledSubprograms)
    Text += "\n" + Called->dump(cachedIndent + "  ");
  return Text;
}

// Only the outer layers go: a typedef of const int gives int, but a const pointer to const int
// gives the pointer, whose pointee keeps its const. The result is null only when T is null.
PXDebugEntry *stripTypeQualifiers(PXDebugEntry *T) {
  while (auto *D = llvm::dyn_cast_or_null<PXDebugDerivedType>(T)) {
    uint32_t Tag = D->dwarfTag;
    if (Tag != dwarf_tag::Typedef && Tag != dwarf_tag::Const && Tag != dwarf_tag::Volatile &&
        Tag != dwarf_tag::Restrict)
      break;
    // A qualifier of nothing (const void) ends the walk at itself.
    if (!D->derivedFrom)
      break;
    T = D->derivedFrom;
  }
  return T;
}

// The division truncates, so 0 stays 0, 1 gives 32, and 33 gives (33 + 31) / 32 * 32 = 64. Above
// 0xFFFFFFE0 the rounded value is 2^32, which narrows to 0.
uint32_t roundUpTo32(uint32_t Bits) {
  return static_cast<uint32_t>((uint64_t(Bits) + 31) / 32 * 32);
}

// The whole name must match, case included; a name with any prefix or suffix is not found.
bool isOpenCLImageTypeName(const std::string &Name) {
  static const char *const Names[] = {
      "opencl_image1d_t",        "opencl_image1d_ro_t", "opencl_image1d_array_t",
      "opencl_image1d_buffer_t", "opencl_image2d_t",    "opencl_image2d_ro_t",
      "opencl_image2d_array_t",  "opencl_image3d_t",    "opencl_image3d_ro_t"};
  for (const char *Candidate : Names)
    if (Name == Candidate)
      return true;
  return false;
}

} // namespace pxc
