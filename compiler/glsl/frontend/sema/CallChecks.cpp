//===- CallChecks.cpp - Arguments of calls and constructors ---------------===//
//
// The check runs once per resolved call, in a fixed order: the callee and
// result records, the constructor's expected data, the result precision,
// then argument by argument (an error that stops the check returns at
// once, the others are reported and checking goes on), the constructor's
// totals, folding when every argument is a constant, and the gradient
// warning.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/CallChecks.h"
#include "glsl/frontend/support/ShaderStages.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/BuiltInFolding.h"
#include "glsl/frontend/sema/ConstructorFolding.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/Interpolants.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace pxc {

namespace {

// Both ends are inclusive, so a single number is written twice, as in {142, 142}. The tables built
// from this need no sorted order, because inRanges scans every entry until one matches.
struct NumberRange {
  uint16_t first, last;
};

bool inRanges(uint32_t Number, const NumberRange *Ranges, size_t Count) {
  for (size_t I = 0; I < Count; ++I)
    if (Number >= Ranges[I].first && Number <= Ranges[I].last)
      return true;
  return false;
}

// Calls with these numbers may be replaced by a constant once all their arguments are constants.
// The length number, 88, opens the range {88, 102}, which is what lets the length of a sized array
// fold.
constexpr NumberRange FoldableNumbers[] = {
    {0, 31},    {33, 47},   {58, 60},   {65, 69},   {71, 76},   {88, 102},
    {107, 108}, {142, 142}, {144, 151}, {161, 166}, {172, 173},
};
// Some numbers, such as 58, are also in FoldableNumbers. When such a call has only constant
// arguments it takes the folding path and returns before the gradient warning.
constexpr NumberRange DerivativeNumbers[] = {
    {48, 49}, {56, 60}, {77, 77}, {79, 79}, {81, 83}, {109, 109}, {113, 113}, {156, 158},
};
// For these numbers the result takes the precision of the opaque argument, not that of the
// coordinates or other values passed beside it.
constexpr NumberRange OpaquePrecisionNumbers[] = {
    {48, 57},
    {77, 77},
    {79, 87},
    {109, 115},
};
// Bit casts, packing, gamma, image atomics, bit scans, carries and wide
// multiplies: their results are exact only in high precision.
constexpr NumberRange HighResultNumbers[] = {
    {91, 102}, {107, 108}, {117, 124}, {147, 147}, {149, 150}, {152, 155}, {161, 164},
};

constexpr uint32_t kFtransformNumber = 32;
constexpr uint32_t kLengthOfArray = 88;
constexpr uint32_t kImageLoad = 114, kImageStore = 115;
constexpr uint32_t kFirstImageAtomic = 117, kLastImageAtomic = 124;
constexpr uint32_t kFirstAtomic = 134, kLastAtomic = 141;
constexpr uint32_t kFirstInterpolation = 156, kLastInterpolation = 158;
// These are bits of one mask and can occur together: 9 means coherent and readonly.
constexpr uint32_t kMemoryCoherent = 1, kMemoryVolatile = 2, kMemoryReadonly = 8,
                   kMemoryWriteonly = 16;

// The first memory qualifier of the bits, as written.
const char *ccMemoryQualifierText(uint32_t Bits) {
  // The bits must hold at least one of the four qualifiers, since anything unmatched falls through
  // to "writeonly". With volatile and readonly both set (10), the answer is "volatile", so a
  // message names one qualifier even when several are involved.
  if (Bits & kMemoryCoherent)
    return "coherent";
  if (Bits & kMemoryVolatile)
    return "volatile";
  return Bits & kMemoryReadonly ? "readonly" : "writeonly";
}

GLSLCompilerState *ccState(ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->state : nullptr;
}

bool ccOpaque(uint32_t T) {
  return IsSamplerType(T) || IsImageType(T) || T == GTS_AtomicUint || T == GTS_YuvCscStandard;
}

// The first test relies on the order of the type enumeration: everything from GTS_Double up to,
// but not including, GTS_Bool counts as numeric. Matrices are tested apart. A type added inside
// that range becomes subject to precision and conversion handling.
bool ccNumeric(uint32_t T) { return (T >= GTS_Double && T < GTS_Bool) || IsMatrixType(T); }

// Looks at the base type, so integer vectors answer true as well as integer scalars.
bool ccIntBased(uint32_t T) {
  uint32_t Base = TypeInfo(T).baseType;
  return Base == GTS_Int || Base == GTS_Uint;
}

// The product of all dimensions: sizes 2 and 3 give 6, and a type that is not an array gives 1. A
// dimension whose size is not positive makes the whole product 0, so an argument of unknown size
// adds no components to the constructor's totals.
uint64_t ccElements(const QualifiedType &Type) {
  uint64_t N = 1;
  for (uint32_t D = 0; D < Type.arrayDimensionCount && Type.arraySizes; ++D)
    N *= Type.arraySizes[D] > 0 ? uint64_t(Type.arraySizes[D]) : 0;
  return N;
}

// The value an argument slot holds, below its wrappers.
ParseTreeNode *ccInner(ParseTreeNode *Node) {
  // A sequence with two or more children ends the walk, because it is a real comma expression and
  // not a mere wrapper.
  while (Node && (Node->kind == PNK_Parenthesised || Node->kind == PNK_Sequence) &&
         Node->childCount == 1 && Node->children[0])
    Node = Node->children[0];
  return Node;
}

// Wrappers of one child name the value their child names.
void ccRefreshWrappers(ParseTreeNode *Slot) {
  std::vector<ParseTreeNode *> Chain;
  for (ParseTreeNode *N = Slot; N && (N->kind == PNK_Parenthesised || N->kind == PNK_Sequence) &&
                                N->childCount == 1 && N->children[0];
       N = N->children[0])
    Chain.push_back(N);
  // The chain was gathered from the outside in and is updated from the inside out. For ((x)), the
  // inner parentheses take the new symbol of x first and the outer ones then copy it; the other
  // order would leave the outer node with the old symbol.
  for (size_t I = Chain.size(); I-- > 0;)
    Chain[I]->symbolId = Chain[I]->children[0]->symbolId;
}

// What the check reads of one argument.
struct CallArgument {
  QualifiedType type;
  uint32_t lvalue = LVS_NotAssignable;
  uint32_t arrayKind = AK_None;
  // True only for a value known at compile time, which is stricter than having the const
  // qualifier.
  bool constant = false;
};

// Fills Out from the symbol the node names at this moment. A conversion can change the symbol in a
// slot, so a result read earlier describes the argument as written, and the slot must be read
// again to learn its present state.
bool ccReadArgument(ParseContext *Context, ParseTreeNode *Node, CallArgument &Out) {
  Out = CallArgument();
  if (!Node || !Node->symbolId)
    return CountInternalError(Context->log);
  GLSLInfoLog *Log = Context->log;
  // GetSymbolType's outcome is judged by whether the log's count of internal errors moved, so the
  // count has to be taken before the call. Without a log no such failure is noticed here.
  uint32_t Before = Log ? Log->internalErrors : 0;
  GetSymbolType(ccState(Context), Context->programTable, Node->symbolId, Context->stage, &Out.type,
                &Out.lvalue, nullptr, &Out.arrayKind, nullptr);
  if (Log && Log->internalErrors != Before)
    return false;
  // GLSL does not let a comma expression be assigned to, even when its last operand is a variable.
  // Lowering the state here makes matchParameter refuse it for out and inout parameters.
  if (Out.lvalue == LVS_Assignable && IsCommaExpression(Node))
    Out.lvalue = LVS_NotAssignable;
  // A const function parameter has a parameter qualifier and is excluded, since its value differs
  // from call to call. A const variable whose initializer failed is excluded too, so that folding
  // does not build on a bad value.
  if (Out.type.storageQualifier == GSQ_Const && Out.type.parameterQualifier == GPQ_None) {
    auto *Record =
        static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Node->symbolId));
    Out.constant = Record && Record->kind == SK_Variable && Record->constantValue &&
                   !(Record->usageFlags & UF_InitError);
  }
  return true;
}

// Parameter Index of the callee, from its types or its parameter symbols.
bool ccParameter(ParseContext *Context, const FunctionRecord *Function, uint32_t Index,
                 QualifiedType &Out) {
  if (Index >= Function->parameterCount)
    return false;
  // The type list wins when both sources are present. Out receives a copy, so the caller may
  // change its qualifiers without touching the function's record.
  if (Function->parameterTypes) {
    Out = Function->parameterTypes[Index];
    return true;
  }
  if (!Function->parameterIds)
    return false;
  auto *Record = static_cast<FullySpecifiedType *>(
      SymTabGetData(Context->programTable, Function->parameterIds[Index]));
  if (!Record || Record->kind != SK_Variable)
    return false;
  Out = Record->type;
  return true;
}

// The caller supplies the buffer because one message can hold two struct names, and both must stay
// readable until it is formatted. A missing name yields whatever an empty one strips to.
const char *ccStructName(ParseContext *Context, SymbolId StructId, char *Buffer, size_t Size) {
  const char *Name = StructId ? SymTabGetSymbolName(Context->programTable, StructId) : nullptr;
  StripNameDecoration(Name ? Name : "", Buffer, Size);
  return Buffer;
}

// Converts argument slot Index of Parent; the wrappers around it then
// name the converted value.
void ccConvert(ParseContext *Context, ParseTreeNode *Parent, uint32_t Index, uint32_t Precision,
               uint32_t Type) {
  // After a successful insertion the slot may hold a different node, so callers must fetch
  // Parent->children[Index] again and not go on with a pointer taken before.
  if (ASTInsertImplicitConversion(Context, Parent, Index, Precision, Type))
    ccRefreshWrappers(Parent->children[Index]);
}

// The variable a written argument names forgets the constant it held.
void ccForgetKnownValue(ParseContext *Context, ParseTreeNode *Argument) {
  ParseTreeNode *Leaf = Argument;
  // Following the first child leads from an access such as a[i].x to the variable a. Writing one
  // element or component therefore drops the known value of the whole variable.
  while (Leaf && Leaf->kind != PNK_Leaf && Leaf->childCount)
    Leaf = Leaf->children[0];
  if (!Leaf || Leaf->kind != PNK_Leaf || !Leaf->symbolId)
    return;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Leaf->symbolId));
  if (Record && Record->kind == SK_Variable)
    Record->knownValueSymbol = 0;
}

// Folds a built-in call of constants into a constant symbol. Before GLSL
// 1.20 such a call is no constant expression, so it stays a call.
void ccFoldBuiltIn(ParseContext *Context, ParseTreeNode *Node, const FunctionRecord *Function,
                   const TypedRecord *Result) {
  // Array results are left as calls as well.
  if (!Result->type.arrayDimensionCount &&
      ContextFeatureAvailable(Context, GLSLFeature::BuiltInCallConstants))
    ASTFoldBuiltInCall(Context, Node, Function);
}

// State of one check, shared by the steps below. Args is filled completely before any step runs,
// then settlePrecision runs once, and the per-argument steps follow in order. The totals grow with
// each argument and finishConstructor reads them last.
struct CallCheck {
  ParseContext *Context = nullptr;
  ParseTreeNode *Node = nullptr;
  ParseTreeNode *Arguments = nullptr; // the node whose children are the arguments
  TypedRecord *Result = nullptr;
  FunctionRecord *Function = nullptr;
  const char *Name = "";
  bool Constructor = false;
  bool StructConstructor = false;
  // Taken from the result before the arguments are checked. It must be remembered separately,
  // because finishConstructor turns the result into a sized array.
  bool UnsizedArray = false;
  bool MatrixFromMatrix = false;
  // Set by errors that let the check continue. It does not end the call's check but keeps the call
  // from being folded.
  bool ArgumentError = false;
  bool AllConstant = true;
  // Bytes the constructed type needs; it stays 0 for an unsized array, whose size follows from its
  // arguments.
  uint64_t Expected = 0;
  // Bytes the arguments have brought so far, compared with Expected to find surplus or missing
  // data.
  uint64_t Supplied = 0;
  // Scalar count of the arguments so far. It tells a lone scalar, which may fill a vector or
  // matrix, from other data that is too short.
  uint64_t Components = 0;
  uint32_t ValuePrecision = 0; // the highest argument precision, else the default
  std::vector<CallArgument> Args;

  GLSLInfoLog *log() const { return Context->log; }
  // Argument errors are reported at the call.
  void error(DiagId Id) { InfoLogAddErrorAtNode(log(), Node, Id); }
  template <typename... T> void error(DiagId Id, T... Values) {
    InfoLogAddErrorAtNode(log(), Node, Id, Values...);
  }

  void settlePrecision();
  bool checkArrayShape(uint32_t I);
  void matchParameter(uint32_t I);
  bool checkConstructorArgument(uint32_t I);
  bool checkMethodObject();
  bool finishConstructor();
};

// Needs all arguments, because the highest precision among them decides, and must precede the
// per-argument steps, which convert to the precision settled here. With a mediump and a highp
// operand the value precision becomes high, and the mediump one is converted later.
void CallCheck::settlePrecision() {
  uint32_t P = 0, Q = 0;
  for (const CallArgument &A : Args) {
    // Opaque arguments are ranked apart from values, so a highp sampler does not raise the
    // precision of the coordinates passed with it.
    uint32_t &Highest = ccOpaque(A.type.typeSpecifier) ? Q : P;
    if (A.type.precision <= GP_High && A.type.precision > Highest)
      Highest = A.type.precision;
  }
  uint32_t Kind = Function->functionKind;
  uint32_t T = Result->type.typeSpecifier;
  uint32_t Value = P;
  // No argument carried a precision, as with plain literals. The default for the result's base
  // type applies, integer or floating point, and then the context's largest precision if that
  // default is unset.
  if (!Value) {
    Value = ccIntBased(T) && !IsMatrixType(T) ? Context->intPrecision : Context->floatPrecision;
    if (!Value)
      Value = Context->largestPrecision;
  }
  ValuePrecision = Value;
  if (Kind == 1 || Kind == 3 || Kind == 7 || Node->kind == PNK_SubroutineCall)
    return; // the declared precision stands
  uint32_t Number = Function->builtinNumber;
  bool Builtin = Kind != 2;
  if (Builtin && (inRanges(Number, HighResultNumbers, std::size(HighResultNumbers)) ||
                  (Number == kFtransformNumber && Args.empty())))
    Value = GP_High; // the arguments still go by ValuePrecision
  // Comes after the choice of ValuePrecision, so the arguments still follow the values while the
  // result follows the opaque object. Without an opaque precision an internal error is counted and
  // the result is left with none.
  if (Builtin && BuiltInPrecisionFromOpaque(Number)) {
    if (!Q)
      CountInternalError(log());
    Result->type.precision = Q;
    return;
  }
  // Booleans, structs and other types without numeric content carry no precision. A numeric result
  // gets high when neither the arguments nor the defaults supplied one.
  Result->type.precision = ccNumeric(T) ? (Value ? Value : GP_High) : GP_None;
}

// Only the length method puts demands on its object; other methods pass. The caller reaches this
// for argument 0 only, so Args has at least one entry.
bool CallCheck::checkMethodObject() {
  if (Function->builtinNumber != kLengthOfArray)
    return true;
  const CallArgument &Object = Args[0];
  if (!Object.type.arrayDimensionCount) {
    error(DiagId::LengthOfNonArray);
    return false;
  }
  if (Object.arrayKind == AK_Unsized) {
    error(DiagId::LengthOfImplicitlySized);
    return false;
  }
  // The length of such an array is known only when the shader runs, so the call must not be
  // folded. For a sized array AllConstant is left alone, even if the array's contents are not
  // constant.
  if (Object.arrayKind == AK_RuntimeSized)
    AllConstant = false;
  return true;
}

// The array shapes of constructor arguments: the first fixes the shape
// every later one must have.
bool CallCheck::checkArrayShape(uint32_t I) {
  const QualifiedType &A = Args[I].type;
  QualifiedType &R = Result->type;
  if (R.arrayDimensionCount && !R.arraySizes)
    return CountInternalError(log());
  // The first argument is compared with the constructed type, later ones only with the first. For
  // an array of arrays it also supplies inner sizes left open, so it has to be handled before the
  // rest.
  if (I == 0) {
    if (R.arrayDimensionCount >= 2) {
      // Each argument is one element of the result and so has one dimension fewer: a
      // two-dimensional array is built from one-dimensional ones.
      if (A.arrayDimensionCount + 1 != R.arrayDimensionCount) {
        error(DiagId::ConstructorArgumentDimension, int(A.arrayDimensionCount));
        return false;
      }
      for (uint32_t D = 1; D < R.arrayDimensionCount; ++D) {
        // The argument's dimension D - 1 lines up with the result's dimension D, because dimension
        // 0 of the result counts the arguments. A size that is not positive in the result means it
        // is still open and accepts what the argument has.
        int32_t Want = R.arraySizes[D], Have = A.arraySizes ? A.arraySizes[D - 1] : -1;
        if (Want > 0 && Want != Have) {
          error(DiagId::ConstructorArgumentSize, int(D), int(Want), int(Have));
          return false;
        }
        // For float[][] built from two float[2] values, this sets the inner size to 2 and
        // finishConstructor later sets the outer one to 2. An argument without sizes stores -1,
        // which finishConstructor reports as unknown.
        R.arraySizes[D] = Have;
      }
    } else if (A.arrayDimensionCount) {
      error(DiagId::ConstructorArgumentArray);
      return false;
    }
    return true;
  }
  const QualifiedType &First = Args[0].type;
  if (A.arrayDimensionCount != First.arrayDimensionCount) {
    error(DiagId::ConstructorArgumentsDimensions);
    return false;
  }
  for (uint32_t D = 0; D < A.arrayDimensionCount; ++D)
    if (!A.arraySizes || !First.arraySizes || A.arraySizes[D] != First.arraySizes[D]) {
      error(DiagId::ConstructorArgumentsSizes, int(D));
      return false;
    }
  return true;
}

// Checks one argument against its parameter and converts it if needed. Errors are recorded in
// ArgumentError, with no result returned, so the caller goes on to the next argument and one call
// can report several mismatches.
void CallCheck::matchParameter(uint32_t I) {
  ParseTreeNode *At = Arguments->children[I];
  const CallArgument &A = Args[I];
  QualifiedType Parameter;
  // In an array of structs each argument is a whole struct, not a member, so the parameter list
  // does not apply. The element type stands in for the parameter and is treated as an input.
  if (StructConstructor && Result->type.arrayDimensionCount) {
    Parameter = Function->returnType;
    Parameter.parameterQualifier = GPQ_In;
  } else if (!ccParameter(Context, Function, I, Parameter)) {
    CountInternalError(log());
    ArgumentError = true;
    return;
  }
  uint32_t Direction = Parameter.parameterQualifier ? Parameter.parameterQualifier : GPQ_In;
  bool Opaque = ccOpaque(A.type.typeSpecifier);
  // An inout parameter counts as both, so it must pass the read and the write checks. Opaque
  // arguments skip the general readonly and writeonly tests; for image built-ins the caller checks
  // those qualifiers against the operation.
  bool Reads = Direction != GPQ_Out, Writes = Direction != GPQ_In;
  if (Reads && !Opaque && (A.type.memoryQualifiers & kMemoryWriteonly)) {
    error(DiagId::WriteonlyToInParameter);
    ArgumentError = true;
  }
  // GLSL 4.20 section 4.10: an image passed to a function keeps its
  // coherent, volatile, readonly and writeonly; only restrict may go.
  bool UserFunction = Function->functionKind != 4 && Function->functionKind != 6;
  // Keeps the qualifiers the argument has and the parameter lacks. An argument with coherent and
  // readonly (9) passed to a readonly parameter (8) leaves 1, so the message names coherent.
  uint32_t Dropped = A.type.memoryQualifiers & ~Parameter.memoryQualifiers &
                     (kMemoryCoherent | kMemoryVolatile | kMemoryReadonly | kMemoryWriteonly);
  if (UserFunction && !Constructor && IsImageType(A.type.typeSpecifier) && Dropped) {
    error(DiagId::ArgumentDropsMemoryQualifier, ccMemoryQualifierText(Dropped));
    ArgumentError = true;
  }
  if (Writes) {
    if (!Opaque && (A.type.memoryQualifiers & kMemoryReadonly)) {
      error(DiagId::ReadonlyToOutParameter);
      ArgumentError = true;
    }
    if (A.lvalue != LVS_Assignable) {
      error(DiagId::ConstantToOutParameter);
      ArgumentError = true;
    }
    ccForgetKnownValue(Context, At);
  }
  uint32_t From = A.type.typeSpecifier, To = Parameter.typeSpecifier;
  if (From == To) {
    // Two structs share the same type specifier, so equality of specifiers is not enough and the
    // definitions themselves are compared.
    if (From == GTS_Struct && !SameStructType(Context, &A.type, &Parameter)) {
      char ArgumentName[128], ParameterName[128];
      error(DiagId::ParameterStructMismatch, Name, int(I + 1),
            ccStructName(Context, A.type.structId, ArgumentName, sizeof ArgumentName),
            ccStructName(Context, Parameter.structId, ParameterName, sizeof ParameterName));
      ArgumentError = true;
      return;
    }
    if (!StructConstructor) {
      if (A.type.arrayDimensionCount != Parameter.arrayDimensionCount) {
        error(DiagId::ParameterArrayDimensions, Name, int(Parameter.arrayDimensionCount),
              int(A.type.arrayDimensionCount));
        ArgumentError = true;
        return;
      }
      for (uint32_t D = 0; D < A.type.arrayDimensionCount; ++D) {
        int32_t Want = Parameter.arraySizes ? Parameter.arraySizes[D] : -1;
        int32_t Have = A.type.arraySizes ? A.type.arraySizes[D] : -1;
        if (Want != Have) {
          error(DiagId::ParameterArraySize, Name, int(Want), int(Have));
          ArgumentError = true;
          return;
        }
      }
    }
  } else {
    uint32_t Flags = GetImplicitConversionFlags(Context);
    // The conversion is tested in the direction the value travels. An int can go to an in float
    // parameter, but for an out float the value comes back into the int, which GLSL does not
    // convert implicitly. An inout would need both ways, so it requires equal types.
    bool Converts = Direction == GPQ_In    ? IsImplicitlyConvertible(From, To, Flags)
                    : Direction == GPQ_Out ? IsImplicitlyConvertible(To, From, Flags)
                                           : false;
    if (!Converts) {
      error(DiagId::ParameterCannotConvert, Name, int(I + 1), TypeInfo(From).description,
            TypeInfo(To).description);
      ArgumentError = true;
      return;
    }
  }
  // An atomic acts on the memory its first argument names. Converting that argument would put a
  // converted value in place of the variable.
  bool AtomicObject = I == 0 && Function->builtinNumber >= kFirstAtomic &&
                      Function->builtinNumber <= kLastAtomic && Function->functionKind != 1 &&
                      Function->functionKind != 2 && Function->functionKind != 3;
  // Only values passed in are converted: a written argument must stay the
  // variable itself, or the callee's write would be lost.
  if (ccNumeric(To) && Direction == GPQ_In && !AtomicObject) {
    // A parameter without a precision of its own takes the one settled from all the arguments. If
    // types match and the precision is equal or unset, no conversion node is inserted.
    uint32_t Target = Parameter.precision ? Parameter.precision : ValuePrecision;
    if (From != To || (Target && A.type.precision != Target))
      ccConvert(Context, Arguments, I, Target, To);
  }
}

// Handles constructors of scalars, vectors, matrices and arrays of them. A false result ends the
// whole check; the writeonly error alone lets it continue.
bool CallCheck::checkConstructorArgument(uint32_t I) {
  ParseTreeNode *At = Arguments->children[I];
  const CallArgument &A = Args[I];
  uint32_t T = A.type.typeSpecifier, R = Result->type.typeSpecifier;
  if (ccOpaque(T)) {
    error(DiagId::ConstructorFromSampler);
    return false;
  }
  if (T == GTS_Struct) {
    error(DiagId::ConstructorFromStruct);
    return false;
  }
  // GLSL 4.30 section 4.10: a writeonly variable is never read, and a
  // constructor reads its arguments as a call reads its in parameters. An
  // operator's result keeps its operand's qualifiers; most operators have
  // reported the read already, but ?: and , pass the variable on unread.
  if (ReadsWriteonlyUnreported(Context, At)) {
    error(DiagId::WriteonlyToInParameter);
    ArgumentError = true;
  }
  // GLSL 4.30 section 5.4.4: an array's elements are whole values of its
  // element type, or of a type that converts to it implicitly; they are
  // not gathered component by component as for a vector.
  if (Result->type.arrayDimensionCount &&
      !IsImplicitlyConvertible(T, R, GetImplicitConversionFlags(Context))) {
    error(DiagId::ArrayConstructorElementType);
    return false;
  }
  // Arrays are left out because a mat4[2] takes matrices as whole elements. In the plain case the
  // source matrix must be the only argument, and the flag lets a smaller one through: a mat3 gives
  // 9 of the 16 components of a mat4 without a shortage being reported.
  if (IsMatrixType(T) && IsMatrixType(R) && !Result->type.arrayDimensionCount) {
    ContextFeatureReported(Context, At->token, GLSLFeature::MatrixFromMatrixConstructors,
                           "constructing matrices from other matrices");
    if (Arguments->childCount != 1) {
      error(DiagId::MatrixFromMatrixAlone);
      return false;
    }
    MatrixFromMatrix = true;
  }
  // Only the precision is requested, with 0 passed for the type, since an argument's type may
  // legitimately differ from the constructed one.
  uint32_t Precision = Result->type.precision ? Result->type.precision : ValuePrecision;
  if (ccNumeric(T) && Precision && Precision != A.type.precision)
    ccConvert(Context, Arguments, I, Precision, 0);
  return true;
}

// Runs after the last argument, when the totals are complete. It gives an unsized array its size
// and judges whether the other constructors received enough data.
bool CallCheck::finishConstructor() {
  QualifiedType &R = Result->type;
  uint32_t Count = Arguments->childCount;
  if (UnsizedArray) {
    if (!R.arraySizes)
      return CountInternalError(log());
    if (!Count) {
      error(DiagId::ArrayConstructorWithoutArguments);
      return false;
    }
    // The outer size is the number of arguments, so float[](1.0, 2.0, 3.0) has size 3. The loop
    // after it then catches inner sizes that the first argument could not settle.
    R.arraySizes[0] = int32_t(Count);
    Result->arrayKind = AK_Sized;
    for (uint32_t D = 0; D < R.arrayDimensionCount; ++D)
      if (R.arraySizes[D] < 1) {
        error(DiagId::ArrayConstructorSizeUnknown, int(D));
        return false;
      }
    return true;
  }
  // A struct's members were counted: its layout may hold more bytes than
  // its members.
  if (StructConstructor && !R.arrayDimensionCount)
    return true;
  // One scalar fills a vector or matrix, but an array takes an argument
  // per element.
  if (Supplied < Expected && Components == 1 && R.arrayDimensionCount) {
    error(DiagId::ArrayConstructorArgumentPerElement);
    return false;
  }
  // A vec4 from one float has 4 of 16 bytes but a single component, so it passes; from one vec2 it
  // has 8 of 16 and two components, so it is reported. No arguments at all also land here, with 0
  // components.
  if (Supplied < Expected && Components != 1 && !MatrixFromMatrix)
    error(DiagId::ConstructorNotEnoughData);
  return true;
}

} // namespace

// Replaces a one-argument conversion call by a constant when its argument is one. It returns
// false, leaving the node as it was, if the node is not such a call, its argument is not a known
// constant or its result record has another kind.
bool FoldConversionOfConstant(ParseContext *Context, ParseTreeNode *Conversion) {
  if (!Context || !Conversion || Conversion->kind != PNK_Call || Conversion->childCount != 1 ||
      !Conversion->symbolId)
    return false;
  CallArgument Value;
  ParseTreeNode *Argument = Conversion->children[0];
  if (!Argument || !Argument->symbolId || !ccReadArgument(Context, Argument, Value) ||
      !Value.constant)
    return false;
  auto *Call =
      static_cast<TypedRecord *>(SymTabGetData(Context->programTable, Conversion->symbolId));
  if (!Call || Call->kind != SK_CallResult)
    return false;
  // FoldConstructor takes a full variable type, while the call has only a result record, so a
  // temporary is initialized and given the call's type.
  FullySpecifiedType Constructed;
  ASTInitFullySpecifiedType(&Constructed);
  Constructed.type = Call->type;
  return FoldConstructor(Context, Conversion, &Constructed, CK_Basic,
                         TypeSize(Context, &Call->type, true), false, Call->type.precision);
}

FunctionRecord *SubroutineTypeOfUniform(ParseContext *Context, const FullySpecifiedType *Uniform,
                                        uint32_t *IdOut) {
  // Cleared before any test, so a caller that gets a null result also finds an id of 0. The id is
  // stored only once the record has proved to be a function.
  if (IdOut)
    *IdOut = 0;
  if (!Context || !Uniform || Uniform->kind != SK_Variable)
    return nullptr;
  SymbolId Id = 0;
  // A type written directly on the uniform is preferred. Otherwise the first entry of its
  // subroutine type list is used.
  if (Uniform->type.typeSpecifier == GTS_Subroutine && Uniform->type.structId)
    Id = Uniform->type.structId;
  else if (Uniform->type.subroutineTypeCount && Uniform->type.subroutineTypes)
    Id = Uniform->type.subroutineTypes[0];
  auto *Type =
      static_cast<FunctionRecord *>(Id ? SymTabGetData(Context->programTable, Id) : nullptr);
  if (!Type || Type->kind != SK_Function)
    return nullptr;
  if (IdOut)
    *IdOut = Id;
  return Type;
}

bool BuiltInIsFoldable(uint32_t Number) {
  return inRanges(Number, FoldableNumbers, std::size(FoldableNumbers));
}
bool BuiltInNeedsDerivatives(uint32_t Number) {
  return inRanges(Number, DerivativeNumbers, std::size(DerivativeNumbers));
}
bool BuiltInPrecisionFromOpaque(uint32_t Number) {
  return inRanges(Number, OpaquePrecisionNumbers, std::size(OpaquePrecisionNumbers));
}

// Returns false when the check stopped early. True does not mean that no error was reported:
// mismatched parameters, for example, are logged while the check runs to its end. On the way it
// may convert arguments, set the result's precision and sizes, and fold the call.
bool ASTCheckFunctionCall(ParseContext *Context, ParseTreeNode *Node) {
  if (!Context || !Node)
    return Context ? CountInternalError(Context->log) : false;
  // A call without a result (refused, or its symbol not made) is not
  // checked.
  if (!Node->symbolId)
    return true;
  SymbolTable *Table = Context->programTable;
  auto *Result = static_cast<TypedRecord *>(SymTabGetData(Table, Node->symbolId));
  if (!Result || (Result->kind != SK_CallResult && Result->kind != SK_SubroutineCallResult))
    return CountInternalError(Context->log);
  auto *Function = static_cast<FunctionRecord *>(SymTabGetData(Table, Result->calledFunctionId));
  bool Subroutine = Node->kind == PNK_SubroutineCall;
  ParseTreeNode *Arguments = Node;
  if (Subroutine) {
    auto *Uniform = static_cast<FullySpecifiedType *>(
        SymTabGetData(Table, Result->subroutineUniformId ? Result->subroutineUniformId
                                                         : Result->calledFunctionId));
    if (!Uniform || Uniform->kind != SK_Variable || !Node->childCount || !Node->children[0])
      return CountInternalError(Context->log);
    // A call through an array of subroutine uniforms has a second child, the index. With one child
    // the array itself is being called, which names no single function.
    if (Uniform->type.arrayDimensionCount && Uniform->type.arraySizes &&
        Uniform->type.arraySizes[0] > 0 && Node->childCount != 2) {
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::SubroutineArrayWithoutIndex,
                            Node->token && Node->token->text ? Node->token->text : "");
      return false;
    }
    // The called id may be that of the uniform and not of a function. The signature then comes
    // from the uniform's subroutine type, which is what the arguments are checked against.
    if (!Function || Function->kind != SK_Function)
      Function = SubroutineTypeOfUniform(Context, Uniform, nullptr);
    // For a subroutine call the arguments hang below the first child, not below the call node, so
    // the steps use Arguments for the slots and Node for messages and the result.
    Arguments = Node->children[0];
  }
  if (!Function || Function->kind != SK_Function)
    return CountInternalError(Context->log);

  CallCheck C;
  C.Context = Context;
  C.Node = Node;
  C.Arguments = Arguments;
  C.Result = Result;
  C.Function = Function;
  C.Constructor = Function->functionKind == 2 || Function->functionKind == 3;
  C.StructConstructor = Function->functionKind == 3;
  C.Name = C.Constructor                      ? "constructor"
           : Function->name                   ? Function->name
           : Node->token && Node->token->text ? Node->token->text
                                              : "";
  uint32_t Count = Arguments->childCount;

  // The data a constructor needs.
  if (C.Constructor) {
    // An unsized array has no total to compare with yet, so Expected stays 0 and the test for too
    // many arguments is skipped for it.
    C.UnsizedArray = Result->arrayKind == AK_Unsized;
    if (!C.UnsizedArray)
      C.Expected = TypeSize(Context, &Result->type, true);
    if (C.StructConstructor && !Result->type.arrayDimensionCount) {
      auto *Struct = static_cast<StructDefinition *>(
          Result->type.structId ? SymTabGetData(Table, Result->type.structId) : nullptr);
      if (!Struct || Struct->kind != SK_StructDefinition)
        return CountInternalError(Context->log);
      if (Struct->memberCount != Count) {
        InfoLogAddErrorAtNode(Context->log, Node, DiagId::StructConstructorFieldCount,
                              int(Struct->memberCount), int(Count));
        return false;
      }
    }
  }

  // Sized once, before the loop takes references into it; growing it later would leave them
  // dangling.
  C.Args.resize(Count);
  for (uint32_t I = 0; I < Count; ++I)
    if (!ccReadArgument(Context, Arguments->children[I], C.Args[I]))
      return false;
  // Must come before the first conversion, as the target precision depends on arguments that the
  // loop has not reached.
  C.settlePrecision();

  uint32_t Number = Function->builtinNumber;
  bool Builtin = Function->functionKind == 4 || Function->functionKind == 6;
  uint32_t CtorBase = TypeInfo(Result->type.typeSpecifier).baseType;
  const ConstantArgumentRoles Roles =
      Builtin ? ConstantArgumentRolesOf(Function) : ConstantArgumentRoles();
  for (uint32_t I = 0; I < Count; ++I) {
    ParseTreeNode *At = Arguments->children[I];
    const CallArgument &A = C.Args[I];
    if (Result->objectFirst && I == 0 && !C.Constructor) {
      if (!C.checkMethodObject())
        return false;
      // The object has no matching parameter, so the rest of the loop is skipped, including the
      // test for constants. That is how the length of a sized array can fold although the array
      // itself is an ordinary variable.
      MarkVariableUses(Context, At);
      continue;
    }
    if (Builtin && I == 0 && Number >= kFirstAtomic && Number <= kLastAtomic &&
        A.type.storageQualifier != GSQ_Buffer && A.type.storageQualifier != GSQ_Shared) {
      C.error(DiagId::AtomicArgumentStorage);
      C.ArgumentError = true;
    }
    if (Builtin && I == 0 && Number >= kFirstInterpolation && Number <= kLastInterpolation) {
      if (A.type.storageQualifier != GSQ_FragmentIn) {
        C.error(DiagId::InterpolantNotInput);
        return false;
      }
      DiagId Why = DiagId::InterpolantNotInput;
      if (InterpolantFault(Context, At, Why)) {
        C.error(Why);
        return false;
      }
    }
    // A plain struct constructor is excluded because its members may differ in shape from one
    // another. The elements of an array, by contrast, must agree.
    if (C.Constructor && !(C.StructConstructor && !Result->type.arrayDimensionCount) &&
        !C.checkArrayShape(I))
      return false;

    // Stays an input for constructors, whose arguments are only read. For other calls it is taken
    // from the parameter and decides how the argument is marked below.
    uint32_t Direction = GPQ_In;
    if (Function->functionKind == 2) {
      if (!C.checkConstructorArgument(I))
        return false;
    } else {
      C.matchParameter(I);
      QualifiedType Parameter;
      if (!(C.StructConstructor && Result->type.arrayDimensionCount) &&
          ccParameter(Context, Function, I, Parameter) && Parameter.parameterQualifier)
        Direction = Parameter.parameterQualifier;
    }

    // Tested before this argument is added, so the last one used may overshoot. vec3(vec2, vec2)
    // passes, since 8 of 12 bytes are filled when the second arrives; vec2(vec2, float) fails,
    // since 8 of 8 are filled already.
    if (C.Constructor && !C.UnsizedArray && C.Supplied >= C.Expected) {
      C.error(DiagId::ConstructorTooManyArguments);
      return false;
    }
    // The data: counted in the constructor's base when one side is double.
    uint32_t ArgBase = TypeInfo(A.type.typeSpecifier).baseType;
    uint64_t Elements = ccElements(A.type) * TypeInfo(A.type.typeSpecifier).components;
    // A float and a double of equal component count differ in bytes, so the argument is measured
    // as if already converted. Three doubles given to a vec3 count as 12 bytes, not 24; two floats
    // given to a dvec2 count as 16.
    if (Function->functionKind == 2 && (CtorBase == GTS_Double) != (ArgBase == GTS_Double))
      C.Supplied += Elements * (CtorBase == GTS_Double ? 8 : 4);
    else
      C.Supplied += TypeSize(Context, &A.type, true);
    C.Components += Elements;

    if (Builtin && I == 0) {
      uint32_t Memory = A.type.memoryQualifiers;
      // Load needs an image that can be read, store one that can be written, and an atomic does
      // both and so accepts neither qualifier. The default value belongs to the load case; the
      // other two replace it.
      DiagId Refused = DiagId::ImageNotWriteonly;
      bool Refuse = false;
      if (Number == kImageLoad && (Memory & kMemoryWriteonly))
        Refuse = true;
      else if (Number == kImageStore && (Memory & kMemoryReadonly))
        Refuse = true, Refused = DiagId::ImageNotReadonly;
      else if (Number >= kFirstImageAtomic && Number <= kLastImageAtomic &&
               (Memory & (kMemoryReadonly | kMemoryWriteonly)))
        Refuse = true, Refused = DiagId::ImageNotReadonlyOrWriteonly;
      if (Refuse) {
        C.error(Refused, C.Name);
        return false;
      }
    }

    // Reads and writes by the parameter's direction.
    if (Direction != GPQ_Out)
      MarkVariableUses(Context, Arguments->children[I]);
    // An inout argument is marked as read just before and as written here. The slot is fetched
    // again because a conversion may have replaced the node that At points to.
    if (Direction != GPQ_In) {
      // The write belongs to the variable, so wrappers such as parentheses are stripped first. The
      // flag below goes on the slot itself, before MarkVariableUses is run on the whole call after
      // the loop.
      ParseTreeNode *Written = ccInner(Arguments->children[I]);
      MarkLValue(Context, Written, Direction);
      MarkWrittenChain(Context, Written, true);
      Arguments->children[I]->mark |= kNodeUsesMarked;
    }
    // Read again because the conversion may have changed the slot's symbol. Whether the argument
    // is constant is judged on this final state, while the totals above used the types as written.
    CallArgument Now;
    if (!ccReadArgument(Context, Arguments->children[I], Now))
      return false;
    C.AllConstant = C.AllConstant && Now.constant;
    // Some built-ins demand constants for certain arguments, which can only be checked once the
    // slot has its final form.
    if (Builtin && !CheckConstantBuiltInArgument(Context, Node, Function, Roles, I,
                                                 Arguments->children[I], Now.constant))
      C.ArgumentError = true;
  }
  MarkVariableUses(Context, Node);

  if (C.Constructor && !C.finishConstructor())
    return false;

  // Calls of constants become constants.
  if (!C.ArgumentError && C.AllConstant) {
    // An error reported for an argument keeps the call out of this block, so no constant is made
    // from values that do not fit their parameters.
    if (C.Constructor) {
      FullySpecifiedType Constructed;
      ASTInitFullySpecifiedType(&Constructed);
      Constructed.type = Result->type;
      // Marks the one scalar that must be repeated to fill the result: vec3(1.0) brings 4 of 12
      // bytes and is true, while float(1) brings all 4 and is false.
      bool SingleScalar =
          Function->functionKind == 2 && Count == 1 && C.Components == 1 && C.Supplied < C.Expected;
      // The larger total is passed. For an unsized array Expected is still 0, so the size comes
      // from Supplied; for vec3(1.0) it is the 12 bytes expected, not the 4 given. The result is
      // not tested, so the check succeeds whether or not a constant was made.
      FoldConstructor(Context, Node, &Constructed, Function->functionKind,
                      uint32_t(C.Supplied > C.Expected ? C.Supplied : C.Expected), SingleScalar,
                      Result->type.precision);
      return true;
    }
    // Returns even when ccFoldBuiltIn leaves the call in place, as it does for array results.
    // Constant calls with these numbers therefore do not reach the gradient warning.
    if (Builtin && BuiltInIsFoldable(Number)) {
      ccFoldBuiltIn(Context, Node, Function, Result);
      return true;
    }
  }

  // Gradients are undefined in non-uniform control flow.
  if ((Context->parseFlags & 1) && Context->stage == BIS_Fragment && Builtin &&
      (Result->loopDepth || Result->conditionalDepth) && BuiltInNeedsDerivatives(Number))
    InfoLogAddWarningAtNode(Context->log, Node, DiagId::GradientInControlFlow);
  return true;
}

} // namespace pxc
