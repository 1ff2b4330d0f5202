//===- ExtensionDirective.cpp - The #extension directive ------------------===//
#include "glsl/frontend/ExtensionDirective.h"

#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/Extensions.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/Preprocessor.h"
#include "glsl/frontend/Scanner.h"
#include "glsl/frontend/TokenCodes.h"
#include "glsl/frontend/TokenPool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

enum class Behaviour { Require, Enable, Warn, Disable, Unknown };

// Matches the whole word, case included. A token without text gives Unknown, so callers need no
// null check of their own.
Behaviour parseBehaviour(const char *Text) {
  if (!Text)
    return Behaviour::Unknown;
  if (!std::strcmp(Text, "require"))
    return Behaviour::Require;
  if (!std::strcmp(Text, "enable"))
    return Behaviour::Enable;
  if (!std::strcmp(Text, "warn"))
    return Behaviour::Warn;
  if (!std::strcmp(Text, "disable"))
    return Behaviour::Disable;
  return Behaviour::Unknown;
}

// Without an owner nothing counts as switched off.
GLSLExtensionSet switchedOffSet(const GLSLCompilerState *State) {
  GLSLExtensionSet Set = {{0, 0}};
  if (State->owner) {
    Set.words[0] = State->owner->disabledExtensions[0];
    Set.words[1] = State->owner->disabledExtensions[1];
  }
  return Set;
}

uint32_t stateApi(const GLSLCompilerState *State) {
  return State->owner ? State->owner->languageProfile : 0;
}

uint32_t deprecationVersion(const GLSLCompilerState *State) {
  return State->owner ? State->owner->deprecationVersion : 0;
}

// Steps over layout tokens up to and including Stop. Stop itself is returned when it is
// significant, but a search that starts at Stop gives null. A null Node gives null too, so lookups
// can be chained and just the last result tested.
PPToken *nextSignificant(PPToken *Node, PPToken *Stop) {
  if (!Node || Node == Stop)
    return nullptr;
  for (PPToken *T = Node->next; T; T = T->next) {
    if (!IsLayoutTokenCode(T->code))
      return T;
    if (T == Stop)
      return nullptr;
  }
  return nullptr;
}

// Links a synthetic token behind After and returns it, so a second marker can be chained to the
// first. It takes After's unit, line and column, which gives it a source position like that of a
// scanned token.
PPToken *insertMarker(TokenPool *Pool, PPToken *After, uint32_t Code, uintptr_t Value) {
  PPToken *Node = TokenPoolAllocNode(Pool);
  if (!Node)
    return nullptr;
  // The cast limits the clearing to the scanner's part of the node; the preprocessor's own fields
  // are set by hand below and the links by LinkAfter.
  std::memset(static_cast<ScannerToken *>(Node), 0, sizeof(ScannerToken));
  Node->code = Code;
  // Value travels in the pointer-sized lineStart field, which is how a snapshot's address gets
  // into the token stream.
  Node->lineStart = reinterpret_cast<const char *>(Value);
  Node->unitIndex = After->unitIndex;
  Node->sourceString = After->sourceString;
  Node->line = After->line;
  Node->nodeLine = After->nodeLine;
  Node->column = After->column;
  Node->removed = 0;
  LinkAfter(After, Node, Node);
  return Node;
}

} // namespace

// Walks the line word by word (directive word, name, colon, behaviour), reports the first part
// that is lacking and returns false. The directive word itself is not compared here, so the caller
// must already know that this is an extension line.
bool ProcessExtensionDirective(GLSLCompilerState *State, PreprocessedUnit *Unit, TokenPool *Pool,
                               PPToken *DirectiveStart, PPToken *DirectiveEnd, bool Dump) {
  GLSLInfoLog *Log = StateInfoLog(State);
  PPToken *Word = nextSignificant(DirectiveStart, DirectiveEnd);
  PPToken *Name = nextSignificant(Word, DirectiveEnd);
  if (!Name) {
    InfoLogAddErrorAt(Log, Word, "'' : extension name not specified\n");
    return false;
  }
  PPToken *Colon = nextSignificant(Name, DirectiveEnd);
  if (!Colon || Colon->code != TK_Colon) {
    InfoLogAddErrorAt(Log, Colon ? Colon : Name, "'' : ':' missing after extension name\n");
    return false;
  }
  PPToken *How = nextSignificant(Colon, DirectiveEnd);
  if (!How) {
    InfoLogAddErrorAt(Log, Colon, "'' : behaviour for extension not specified\n");
    return false;
  }

  const char *NameText = Name->text ? Name->text : "";
  const char *HowText = How->text ? How->text : "";
  // A reference, so changes reach the unit at once and stay in place even if recording the
  // snapshot fails later.
  GLSLExtensionSets &Sets = Unit->extensions;
  bool IsAll = !std::strcmp(NameText, "all");
  uint32_t Number = 0;
  bool Supported = FindSupportedExtension(stateApi(State), Unit->version, deprecationVersion(State),
                                          switchedOffSet(State), NameText, &Number);

  Behaviour B = parseBehaviour(How->text);
  switch (B) {
  case Behaviour::Require:
  case Behaviour::Enable:
  case Behaviour::Warn: {
    // For "all", only warn gets through, and it changes none of the unit's sets; the directive
    // still leaves a snapshot and markers.
    if (IsAll) {
      if (B == Behaviour::Warn)
        break;
      InfoLogAddErrorAt(Log, Name,
                        "'' : extension 'all' cannot have 'require' or "
                        "'enable' behaviour\n");
      return false;
    }
    // An unsupported name is an error under require alone. Under enable or warn it is a warning,
    // and the early return leaves no snapshot, marker or dump line.
    if (!Supported) {
      if (B == Behaviour::Require) {
        InfoLogAddErrorAt(Log, Name, "Extension %s not supported\n", NameText);
        return false;
      }
      InfoLogAddWarningAt(Log, Name, "Extension %s not supported\n", NameText);
      return true;
    }
    char Text[256];
    StrBuf Message;
    StrBufInitFixed(&Message, Text, sizeof(Text));
    // Checked before anything is enabled, so a missing dependency leaves the enabled and warn sets
    // without this extension. Text receives the reason for the log.
    if (!checkExtensionDependencies(Number, Sets, &Message)) {
      InfoLogAddErrorAt(Log, Name, "%s", Text);
      return false;
    }
    enableExtensionWithImplied(Sets.enabled, Number);
    // Warn enables the extension as well; the warn set comes on top of the enabled one.
    if (B == Behaviour::Warn)
      enableExtensionWithImplied(Sets.warn, Number);
    break;
  }
  case Behaviour::Disable:
    if (IsAll) {
      ExtensionSetClear(Sets.enabled);
      ExtensionSetClear(Sets.used);
      break;
    }
    if (!Supported) {
      InfoLogAddWarningAt(Log, Name, "Extension %s not supported\n", NameText);
      return true;
    }
    disableExtensionWithDependents(Sets.enabled, Number);
    break;
  case Behaviour::Unknown:
    InfoLogAddErrorAt(Log, How, "'' : behaviour '%s' is not supported\n", HowText);
    return false;
  }

  // The directive ended without a message: record the state it leaves.
  State->warnExtensions = Sets.warn;
  // Every snapshot is a separate allocation, because tokens hold its address: growing the pointer
  // array may move the array but not the snapshots.
  auto *Snapshot = static_cast<GLSLExtensionSet *>(std::malloc(sizeof(GLSLExtensionSet)));
  auto **Grown = static_cast<GLSLExtensionSet **>(
      std::realloc(Unit->snapshots, sizeof(GLSLExtensionSet *) * (Unit->snapshotCount + 1)));
  if (!Snapshot || !Grown) {
    std::free(Snapshot);
    // A successful realloc has already released the old array, so the unit must take the new one
    // even though the snapshot failed. The count stays as it was, so the spare slot is not read as
    // an entry.
    if (Grown)
      Unit->snapshots = Grown;
    CountInternalError(Log);
    return false;
  }
  *Snapshot = Sets.enabled;
  Unit->snapshots = Grown;
  Unit->snapshots[Unit->snapshotCount++] = Snapshot;
  // The resulting order is behaviour, marker, number token. The second call links behind Marker
  // rather than How, which would reverse the two.
  PPToken *Marker = insertMarker(Pool, How, TK_ExtensionMarker, 0);
  if (!Marker ||
      !insertMarker(Pool, Marker, TK_IntLiteral, reinterpret_cast<uintptr_t>(Snapshot))) {
    CountInternalError(Log);
    return false;
  }
  if (Dump) {
    // The fixed text "#extension " and " : " takes 14 characters and the terminator one, so 16 is
    // enough: for "all" and "warn" 22 bytes are needed and 23 reserved.
    size_t Size = std::strlen(NameText) + std::strlen(HowText) + 16;
    char *Line = static_cast<char *>(std::malloc(Size));
    if (Line) {
      std::snprintf(Line, Size, "#extension %s : %s", NameText, HowText);
      AppendDumpLine(Unit, &Unit->extensionLines, &Unit->extensionLineCount, Line);
      std::free(Line);
    } else {
      // Lack of memory for the dump only marks the dump as broken; the directive itself has
      // succeeded.
      Unit->dumpBroken = 1;
    }
  }
  return true;
}

bool ApplyExtensionLineEarly(GLSLCompilerState *State, const ScannerToken *First,
                             const ScannerToken *Last, uint32_t Api, uint32_t Version) {
  if (!State || !First || !Last || First->code != TK_Hash)
    return false;
  const ScannerToken *Word = FindNextSignificantToken(First, Last);
  if (!Word || Word->code != TK_Identifier || !Word->text ||
      std::strcmp(Word->text, "extension") != 0)
    return false;
  const ScannerToken *Name = FindNextSignificantToken(Word, Last);
  const ScannerToken *Colon = FindNextSignificantToken(Name, Last);
  const ScannerToken *How = FindNextSignificantToken(Colon, Last);
  // Exactly one token may follow the colon; a further significant token makes the line count as
  // not applied.
  if (!Name || !Colon || Colon->code != TK_Colon || !How || FindNextSignificantToken(How, Last))
    return false;
  const char *NameText = Name->text ? Name->text : "";
  bool IsAll = !std::strcmp(NameText, "all");
  uint32_t Number = 0;
  bool Supported = FindSupportedExtension(Api, Version, deprecationVersion(State),
                                          switchedOffSet(State), NameText, &Number);
  // Works on copies with an empty warn set: this pass keeps no record of warn, which here acts
  // just like enable.
  GLSLExtensionSets Sets = {State->enabledExtensions, State->usedExtensions, {{0, 0}}};
  Behaviour B = parseBehaviour(How->text);
  bool Applied = true;
  switch (B) {
  case Behaviour::Require:
  case Behaviour::Enable:
  case Behaviour::Warn:
    if (IsAll) {
      Applied = B == Behaviour::Warn;
      break;
    }
    if (!Supported) {
      // Unsupported names under enable or warn count as applied although no set changes; only
      // require fails.
      Applied = B != Behaviour::Require;
      break;
    }
    if (!checkExtensionDependencies(Number, Sets, nullptr)) {
      Applied = false;
      break;
    }
    enableExtensionWithImplied(Sets.enabled, Number);
    break;
  case Behaviour::Disable:
    if (IsAll) {
      ExtensionSetClear(Sets.enabled);
      ExtensionSetClear(Sets.used);
    } else if (Supported) {
      disableExtensionWithDependents(Sets.enabled, Number);
    }
    break;
  case Behaviour::Unknown:
    Applied = false;
    break;
  }
  // Stored for rejected lines too, which is harmless to the enabled set because they break out
  // before the enable and disable calls.
  State->enabledExtensions = Sets.enabled;
  State->usedExtensions = Sets.used;
  return Applied;
}

} // namespace pxc
