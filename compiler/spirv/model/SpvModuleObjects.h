//===- SpvModuleObjects.h - Strings, imports, groups, placeholders -*- C++ -*-===//
#pragma once

#include "spirv/model/SpvObject.h"

#include <string>
#include <vector>

namespace pxc {

class SpvString final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::String; }
  explicit SpvString(std::string Text);
  ~SpvString() override;
  SpvObject *clone() const override { return new SpvString(*this); }
  const std::string &getText() const { return Text; }

private:
  SpvString(const SpvString &Source);
  std::string Text;
};

class SpvExtInstImport final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::ExtInstImport; }
  // The set kind and the non-semantic flag follow from the name.
  explicit SpvExtInstImport(std::string SetName);
  ~SpvExtInstImport() override;
  SpvObject *clone() const override { return new SpvExtInstImport(*this); }
  // An ExtInstSetKind.
  uint32_t getSetKind() const { return SetKind; }
  const std::string &getSetName() const { return SetName; }
  bool isNonSemantic() const { return NonSemantic; }

private:
  SpvExtInstImport(const SpvExtInstImport &Source);
  uint32_t SetKind;
  std::string SetName;
  bool NonSemantic;
};

class SpvDecorationGroup final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::DecorationGroup; }
  SpvDecorationGroup();
  ~SpvDecorationGroup() override;
  SpvObject *clone() const override { return new SpvDecorationGroup(*this); }

private:
  SpvDecorationGroup(const SpvDecorationGroup &Source);
};

// The placeholder of an id used before its definition. It collects names,
// decorations and uses, and keeps the member names and member decorations
// of a struct that is defined later.
class SpvForwardRef final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::ForwardRef; }
  SpvForwardRef();
  ~SpvForwardRef() override;
  SpvObject *clone() const override { return new SpvForwardRef(*this); }
  std::vector<std::string> &getMemberNames() { return MemberNames; }
  std::vector<SpvDecorationMap> &getMemberDecorations() { return MemberDecorations; }

private:
  SpvForwardRef(const SpvForwardRef &Source);
  std::vector<std::string> MemberNames;
  std::vector<SpvDecorationMap> MemberDecorations;
};

} // namespace pxc
