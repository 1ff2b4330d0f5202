//===- GLSLGrammar.y - The GLSL grammar -----------------------------------===//
//
// The grammar of desktop GLSL and GLSL ES as one language, with the markers
// the preprocessor leaves between external declarations (version and
// extension state), the YUV colour-standard words, the pixel-local-storage
// qualifiers and the subroutine forms. Which construct a version or stage
// allows is decided by the actions, not here.
//
// Every token code from 258 to 546 is declared with its number, in code
// order, so that a token's terminal number is its code minus 255. The
// alternatives of each nonterminal keep their order, which
// ParserActions.def records beside each action's name (PostIncrement is
// the alternative PostfixExpression5). The one conflict is the dangling
// "else", resolved by shifting; the build fails on any other.
//
// Bison's C skeleton, compiled as C++: pure, no error recovery, stacks of
// kParserInitialDepth entries in the parser's frame, doubled on the heap up
// to kParserMaxDepth.
//
//===----------------------------------------------------------------------===//

%require "3.8"
%define api.pure full
%define api.prefix {glslp}
%define api.value.type {pxc::ParserValue}
%define parse.error simple
%parse-param {pxc::ParseContext *P}
%lex-param {pxc::ParseContext *P}
%expect 1

%code requires {
#include "glsl/frontend/parse/Parser.h"
}

%code {
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/parse/ParserActions.h"
#include "glsl/frontend/support/FrontEndAlloc.h"

#include <cstdlib>

// The stacks: their first entries in the parser's frame, then malloc'd
// blocks; no alloca and no debug output.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0
#define YYMALLOC pxc::FrontEndMalloc
#define YYFREE std::free

static_assert(YYINITDEPTH == pxc::kParserInitialDepth, "parser stack depth");
static_assert(YYMAXDEPTH == pxc::kParserMaxDepth, "parser stack limit");

using namespace pxc;

static int glslplex(pxc::ParserValue *Value, ParseContext *Context) {
  return GLSLParserNextToken(Context, Value);
}

// Every syntax error and the exhausted stack ("memory exhausted") end up
// here; the parse reports one message only.
static void glslperror(ParseContext *Context, const char *) {
  if (Context->syntaxErrorReported)
    return;
  Context->syntaxErrorReported = 1;
  TokenStream *Stream = Context->tokenStream;
  ReportSyntaxError(Context->log, Stream->tokens, Stream->tokenCount, Stream->readIndex);
}
}

%token
  T_Invalid 258
  T_Unused259 259
  T_KW_Attribute 260 "attribute"
  T_KW_Break 261 "break"
  T_KW_Centroid 262 "centroid"
  T_KW_Const 263 "const"
  T_KW_Continue 264 "continue"
  T_KW_Discard 265 "discard"
  T_KW_Do 266 "do"
  T_KW_Else 267 "else"
  T_Unused268 268
  T_KW_Flat 269 "flat"
  T_KW_For 270 "for"
  T_KW_Highp 271 "highp"
  T_KW_If 272 "if"
  T_KW_In 273 "in"
  T_KW_Inout 274 "inout"
  T_KW_Invariant 275 "invariant"
  T_KW_Lowp 276 "lowp"
  T_KW_Mediump 277 "mediump"
  T_KW_Out 278 "out"
  T_KW_Precision 279 "precision"
  T_KW_Return 280 "return"
  T_KW_Sampler1D 281 "sampler1D"
  T_KW_Sampler2D 282 "sampler2D"
  T_KW_Sampler3D 283 "sampler3D"
  T_KW_Sampler1DShadow 284 "sampler1DShadow"
  T_KW_Sampler2DShadow 285 "sampler2DShadow"
  T_KW_SamplerCube 286 "samplerCube"
  T_KW_Struct 287 "struct"
  T_Unused288 288
  T_Unused289 289
  T_KW_Uniform 290 "uniform"
  T_KW_Varying 291 "varying"
  T_KW_Void 292 "void"
  T_KW_While 293 "while"
  T_KW_Layout 294 "layout"
  T_KW_Buffer 295 "buffer"
  T_KW_Shared 296 "shared"
  T_KW_Pixel_local_outEXT 297 "__pixel_local_outEXT"
  T_KW_Pixel_localEXT 298 "__pixel_localEXT"
  T_KW_Pixel_local_inEXT 299 "__pixel_local_inEXT"
  T_KW_Subroutine 300 "subroutine"
  T_KW_Coherent 301 "coherent"
  T_KW_Restrict 302 "restrict"
  T_KW_Readonly 303 "readonly"
  T_KW_Writeonly 304 "writeonly"
  T_KW_Bool 305 "bool"
  T_KW_Bvec2 306 "bvec2"
  T_KW_Bvec3 307 "bvec3"
  T_KW_Bvec4 308 "bvec4"
  T_KW_Float 309 "float"
  T_KW_Vec2 310 "vec2"
  T_KW_Vec3 311 "vec3"
  T_KW_Vec4 312 "vec4"
  T_KW_Int 313 "int"
  T_KW_Ivec2 314 "ivec2"
  T_KW_Ivec3 315 "ivec3"
  T_KW_Ivec4 316 "ivec4"
  T_KW_Mat2 317 "mat2"
  T_KW_Mat2x3 318 "mat2x3"
  T_KW_Mat2x4 319 "mat2x4"
  T_KW_Mat3x2 320 "mat3x2"
  T_KW_Mat3 321 "mat3"
  T_KW_Mat3x4 322 "mat3x4"
  T_KW_Mat4x2 323 "mat4x2"
  T_KW_Mat4x3 324 "mat4x3"
  T_KW_Mat4 325 "mat4"
  T_KW_Dmat2 326 "dmat2"
  T_KW_Dmat2x3 327 "dmat2x3"
  T_KW_Dmat2x4 328 "dmat2x4"
  T_KW_Dmat3x2 329 "dmat3x2"
  T_KW_Dmat3 330 "dmat3"
  T_KW_Dmat3x4 331 "dmat3x4"
  T_KW_Dmat4x2 332 "dmat4x2"
  T_KW_Dmat4x3 333 "dmat4x3"
  T_KW_Dmat4 334 "dmat4"
  T_Unused335 335
  T_Unused336 336
  T_Unused337 337
  T_KW_Default 338 "default"
  T_KW_Double 339 "double"
  T_KW_Dvec2 340 "dvec2"
  T_KW_Dvec3 341 "dvec3"
  T_KW_Dvec4 342 "dvec4"
  T_Unused343 343
  T_Unused344 344
  T_Unused345 345
  T_Unused346 346
  T_Unused347 347
  T_Unused348 348
  T_Unused349 349
  T_Unused350 350
  T_Unused351 351
  T_Unused352 352
  T_Unused353 353
  T_Unused354 354
  T_Unused355 355
  T_Unused356 356
  T_Unused357 357
  T_Unused358 358
  T_Unused359 359
  T_Unused360 360
  T_Unused361 361
  T_Unused362 362
  T_KW_Sampler2DRectShadow 363 "sampler2DRectShadow"
  T_Unused364 364
  T_Unused365 365
  T_Unused366 366
  T_Unused367 367
  T_KW_Switch 368 "switch"
  T_Unused369 369
  T_Tilde 370 "~"
  T_Unused371 371
  T_Unused372 372
  T_Unused373 373
  T_Unused374 374
  T_Unused375 375
  T_KW_Volatile 376 "volatile"
  T_KW_Case 377 "case"
  T_Unused378 378
  T_Unused379 379
  T_Layout380 380
  T_Layout381 381
  T_Layout382 382
  T_Amp 383 "&"
  T_Bang 384 "!"
  T_Caret 385 "^"
  T_Comma 386 ","
  T_Colon 387 ":"
  T_Dash 388 "-"
  T_Dot 389 "."
  T_Unused390 390
  T_Equal 391 "="
  T_LeftAngle 392 "<"
  T_LeftBrace 393 "{"
  T_LeftBracket 394 "["
  T_LeftParen 395 "("
  T_Percent 396 "%"
  T_Plus 397 "+"
  T_Question 398 "?"
  T_RightAngle 399 ">"
  T_RightBrace 400 "}"
  T_RightBracket 401 "]"
  T_RightParen 402 ")"
  T_Semicolon 403 ";"
  T_Slash 404 "/"
  T_Star 405 "*"
  T_VerticalBar 406 "|"
  T_Unused407 407
  T_Unused408 408
  T_Backslash 409
  T_Unused410 410
  T_Hash 411
  T_Unused412 412
  T_Unused413 413
  T_AddAssign 414 "+="
  T_AndAssign 415 "&="
  T_AndOp 416 "&&"
  T_DecOp 417 "--"
  T_DivAssign 418 "/="
  T_EqOp 419 "=="
  T_IncOp 420 "++"
  T_GeOp 421 ">="
  T_LeOp 422 "<="
  T_LeftAssign 423 "<<="
  T_LeftOp 424 "<<"
  T_ModAssign 425 "%="
  T_MulAssign 426 "*="
  T_NeOp 427 "!="
  T_OrAssign 428 "|="
  T_OrOp 429 "||"
  T_RightAssign 430 ">>="
  T_RightOp 431 ">>"
  T_SubAssign 432 "-="
  T_XorOp 433 "^^"
  T_XorAssign 434 "^="
  FLOATCONSTANT 435
  DOUBLECONSTANT 436
  BOOLCONSTANT 437
  INTCONSTANT 438
  UINTCONSTANT 439
  IDENTIFIER 440
  TYPE_NAME 441
  T_Unused442 442
  T_LineBreak 443
  T_Layout444 444
  T_Blank 445
  T_Layout446 446
  VERSION_MARKER 447
  EXTENSION_STATE 448
  T_Unused449 449
  T_Layout450 450
  T_EndOfTokens 451
  T_KW_SamplerExternalOES 452 "samplerExternalOES"
  T_Unused453 453
  T_Unused454 454
  T_Unused455 455
  T_Unused456 456
  T_Unused457 457
  T_Unused458 458
  T_Unused459 459
  T_Unused460 460
  T_KW_Smooth 461 "smooth"
  T_KW_Noperspective 462 "noperspective"
  T_KW_Sampler1DArray 463 "sampler1DArray"
  T_KW_Sampler2DArray 464 "sampler2DArray"
  T_KW_Sampler1DArrayShadow 465 "sampler1DArrayShadow"
  T_KW_Sampler2DArrayShadow 466 "sampler2DArrayShadow"
  T_KW_SamplerCubeShadow 467 "samplerCubeShadow"
  T_KW_Sampler2DMS 468 "sampler2DMS"
  T_KW_Isampler2DMS 469 "isampler2DMS"
  T_KW_Usampler2DMS 470 "usampler2DMS"
  T_KW_Sampler2DMSArray 471 "sampler2DMSArray"
  T_KW_Isampler2DMSArray 472 "isampler2DMSArray"
  T_KW_Usampler2DMSArray 473 "usampler2DMSArray"
  T_KW_Isampler1D 474 "isampler1D"
  T_KW_Isampler2D 475 "isampler2D"
  T_KW_Isampler3D 476 "isampler3D"
  T_KW_IsamplerCube 477 "isamplerCube"
  T_KW_Isampler1DArray 478 "isampler1DArray"
  T_KW_Isampler2DArray 479 "isampler2DArray"
  T_KW_Usampler1D 480 "usampler1D"
  T_KW_Usampler2D 481 "usampler2D"
  T_KW_Usampler3D 482 "usampler3D"
  T_KW_UsamplerCube 483 "usamplerCube"
  T_KW_Usampler1DArray 484 "usampler1DArray"
  T_KW_Usampler2DArray 485 "usampler2DArray"
  T_KW_Uint 486 "uint"
  T_KW_Uvec2 487 "uvec2"
  T_KW_Uvec3 488 "uvec3"
  T_KW_Uvec4 489 "uvec4"
  T_HashHash 490
  T_KW_SamplerExternal2DY2YEXT 491 "__samplerExternal2DY2YEXT"
  T_KW_YuvCscStandardEXT 492 "yuvCscStandardEXT"
  T_KW_Itu_601 493 "itu_601"
  T_KW_Itu_601_full_range 494 "itu_601_full_range"
  T_KW_Itu_709 495 "itu_709"
  T_KW_Sampler2DRect 496 "sampler2DRect"
  T_KW_Isampler2DRect 497 "isampler2DRect"
  T_KW_Usampler2DRect 498 "usampler2DRect"
  T_KW_SamplerBuffer 499 "samplerBuffer"
  T_KW_IsamplerBuffer 500 "isamplerBuffer"
  T_KW_UsamplerBuffer 501 "usamplerBuffer"
  T_KW_Atomic_uint 502 "atomic_uint"
  T_KW_SamplerCubeArray 503 "samplerCubeArray"
  T_KW_SamplerCubeArrayShadow 504 "samplerCubeArrayShadow"
  T_KW_IsamplerCubeArray 505 "isamplerCubeArray"
  T_KW_UsamplerCubeArray 506 "usamplerCubeArray"
  T_KW_Image2D 507 "image2D"
  T_KW_Iimage2D 508 "iimage2D"
  T_KW_Uimage2D 509 "uimage2D"
  T_KW_Image3D 510 "image3D"
  T_KW_Iimage3D 511 "iimage3D"
  T_KW_Uimage3D 512 "uimage3D"
  T_KW_ImageCube 513 "imageCube"
  T_KW_IimageCube 514 "iimageCube"
  T_KW_UimageCube 515 "uimageCube"
  T_KW_Image2DArray 516 "image2DArray"
  T_KW_Iimage2DArray 517 "iimage2DArray"
  T_KW_Uimage2DArray 518 "uimage2DArray"
  T_KW_Image2DMS 519 "image2DMS"
  T_KW_Iimage2DMS 520 "iimage2DMS"
  T_KW_Uimage2DMS 521 "uimage2DMS"
  T_KW_Image2DMSArray 522 "image2DMSArray"
  T_KW_Iimage2DMSArray 523 "iimage2DMSArray"
  T_KW_Uimage2DMSArray 524 "uimage2DMSArray"
  T_KW_Image1D 525 "image1D"
  T_KW_Iimage1D 526 "iimage1D"
  T_KW_Uimage1D 527 "uimage1D"
  T_KW_Image2DRect 528 "image2DRect"
  T_KW_Iimage2DRect 529 "iimage2DRect"
  T_KW_Uimage2DRect 530 "uimage2DRect"
  T_KW_ImageBuffer 531 "imageBuffer"
  T_KW_IimageBuffer 532 "iimageBuffer"
  T_KW_UimageBuffer 533 "uimageBuffer"
  T_KW_Image1DArray 534 "image1DArray"
  T_KW_Iimage1DArray 535 "iimage1DArray"
  T_KW_Uimage1DArray 536 "uimage1DArray"
  T_KW_ImageCubeArray 537 "imageCubeArray"
  T_KW_IimageCubeArray 538 "iimageCubeArray"
  T_KW_UimageCubeArray 539 "uimageCubeArray"
  T_KW_Patch 540 "patch"
  T_KW_Sample 541 "sample"
  T_KW_Precise 542 "precise"
  T_Unused543 543
  T_Unused544 544
  T_Unused545 545
  T_Unused546 546
  ;

%start translation_unit

%%

variable_identifier
  : IDENTIFIER
    { if (!ActVariableIdentifier(P, $$, &$1)) YYABORT; }
  ;

primary_expression
  : variable_identifier
    { if (!ActPrimaryExpressionFromVariableIdentifier(P, $$, &$1)) YYABORT; }
  | INTCONSTANT
    { if (!ActPrimaryExpressionIntConstant(P, $$, &$1)) YYABORT; }
  | UINTCONSTANT
    { if (!ActPrimaryExpressionUintConstant(P, $$, &$1)) YYABORT; }
  | DOUBLECONSTANT
    { if (!ActPrimaryExpressionDoubleConstant(P, $$, &$1)) YYABORT; }
  | FLOATCONSTANT
    { if (!ActPrimaryExpressionFloatConstant(P, $$, &$1)) YYABORT; }
  | BOOLCONSTANT
    { if (!ActPrimaryExpressionBoolConstant(P, $$, &$1)) YYABORT; }
  | "(" expression ")"
    { if (!ActParenthesisedExpression(P, $$, &$1)) YYABORT; }
  ;

postfix_expression
  : primary_expression
    { if (!ActPostfixExpressionFromPrimaryExpression(P, $$, &$1)) YYABORT; }
  | function_call
    { if (!ActPostfixExpressionFromFunctionCall(P, $$, &$1)) YYABORT; }
  | postfix_expression "[" integer_expression "]"
    { if (!ActIndexExpression(P, $$, &$1)) YYABORT; }
  | postfix_expression "." field_name
    { if (!ActFieldSelection(P, $$, &$1)) YYABORT; }
  | postfix_expression "++"
    { if (!ActPostIncrement(P, $$, &$1)) YYABORT; }
  | postfix_expression "--"
    { if (!ActPostDecrement(P, $$, &$1)) YYABORT; }
  ;

field_name
  : IDENTIFIER
    { if (!ActFieldName(P, $$, &$1)) YYABORT; }
  ;

integer_expression
  : expression
    { if (!ActIntegerExpression(P, $$, &$1)) YYABORT; }
  ;

function_call
  : function_call_or_method
    { if (!ActFunctionCall(P, $$, &$1)) YYABORT; }
  ;

function_call_or_method
  : function_call_generic
    { if (!ActFunctionCallOrMethod(P, $$, &$1)) YYABORT; }
  ;

function_call_generic
  : function_call_header_with_parameters ")"
    { if (!ActCallWithArguments(P, $$, &$1)) YYABORT; }
  | function_call_header_no_parameters ")"
    { if (!ActCallWithoutArguments(P, $$, &$1)) YYABORT; }
  ;

function_call_header_no_parameters
  : function_call_header "void"
    { if (!ActCallVoidArgument(P, $$, &$1)) YYABORT; }
  | function_call_header
    { if (!ActFunctionCallHeaderNoParametersFromFunctionCallHeader(P, $$, &$1)) YYABORT; }
  ;

function_call_header_with_parameters
  : function_call_header assignment_expression
    { if (!ActCallFirstArgument(P, $$, &$1)) YYABORT; }
  | function_call_header_with_parameters "," assignment_expression
    { if (!ActCallNextArgument(P, $$, &$1)) YYABORT; }
  ;

function_call_header
  : function_identifier "("
    { if (!ActFunctionCallHeader(P, $$, &$1)) YYABORT; }
  ;

function_identifier
  : type_specifier
    { if (!ActFunctionIdentifierFromTypeSpecifier(P, $$, &$1)) YYABORT; }
  | postfix_expression
    { if (!ActFunctionIdentifierFromPostfixExpression(P, $$, &$1)) YYABORT; }
  ;

unary_expression
  : postfix_expression
    { if (!ActUnaryExpressionFromPostfixExpression(P, $$, &$1)) YYABORT; }
  | "++" unary_expression
    { if (!ActPreIncrement(P, $$, &$1)) YYABORT; }
  | "--" unary_expression
    { if (!ActPreDecrement(P, $$, &$1)) YYABORT; }
  | unary_operator unary_expression
    { if (!ActUnaryOperation(P, $$, &$1)) YYABORT; }
  ;

unary_operator
  : "+"
    { if (!ActUnaryPlusOperator(P, $$, &$1)) YYABORT; }
  | "-"
    { if (!ActNegateOperator(P, $$, &$1)) YYABORT; }
  | "!"
    { if (!ActLogicalNotOperator(P, $$, &$1)) YYABORT; }
  | "~"
    { if (!ActBitwiseNotOperator(P, $$, &$1)) YYABORT; }
  ;

multiplicative_expression
  : unary_expression
    { if (!ActMultiplicativeExpressionFromUnaryExpression(P, $$, &$1)) YYABORT; }
  | multiplicative_expression "*" unary_expression
    { if (!ActMultiply(P, $$, &$1)) YYABORT; }
  | multiplicative_expression "/" unary_expression
    { if (!ActDivide(P, $$, &$1)) YYABORT; }
  | multiplicative_expression "%" unary_expression
    { if (!ActModulo(P, $$, &$1)) YYABORT; }
  ;

additive_expression
  : multiplicative_expression
    { if (!ActAdditiveExpressionFromMultiplicativeExpression(P, $$, &$1)) YYABORT; }
  | additive_expression "+" multiplicative_expression
    { if (!ActAdd(P, $$, &$1)) YYABORT; }
  | additive_expression "-" multiplicative_expression
    { if (!ActSubtract(P, $$, &$1)) YYABORT; }
  ;

shift_expression
  : additive_expression
    { if (!ActShiftExpressionFromAdditiveExpression(P, $$, &$1)) YYABORT; }
  | shift_expression "<<" additive_expression
    { if (!ActShiftLeft(P, $$, &$1)) YYABORT; }
  | shift_expression ">>" additive_expression
    { if (!ActShiftRight(P, $$, &$1)) YYABORT; }
  ;

relational_expression
  : shift_expression
    { if (!ActRelationalExpressionFromShiftExpression(P, $$, &$1)) YYABORT; }
  | relational_expression "<" shift_expression
    { if (!ActLess(P, $$, &$1)) YYABORT; }
  | relational_expression ">" shift_expression
    { if (!ActGreater(P, $$, &$1)) YYABORT; }
  | relational_expression "<=" shift_expression
    { if (!ActLessEqual(P, $$, &$1)) YYABORT; }
  | relational_expression ">=" shift_expression
    { if (!ActGreaterEqual(P, $$, &$1)) YYABORT; }
  ;

equality_expression
  : relational_expression
    { if (!ActEqualityExpressionFromRelationalExpression(P, $$, &$1)) YYABORT; }
  | equality_expression "==" relational_expression
    { if (!ActEqual(P, $$, &$1)) YYABORT; }
  | equality_expression "!=" relational_expression
    { if (!ActNotEqual(P, $$, &$1)) YYABORT; }
  ;

and_expression
  : equality_expression
    { if (!ActAndExpressionFromEqualityExpression(P, $$, &$1)) YYABORT; }
  | and_expression "&" equality_expression
    { if (!ActBitwiseAnd(P, $$, &$1)) YYABORT; }
  ;

exclusive_or_expression
  : and_expression
    { if (!ActExclusiveOrExpressionFromAndExpression(P, $$, &$1)) YYABORT; }
  | exclusive_or_expression "^" and_expression
    { if (!ActBitwiseXor(P, $$, &$1)) YYABORT; }
  ;

inclusive_or_expression
  : exclusive_or_expression
    { if (!ActInclusiveOrExpressionFromExclusiveOrExpression(P, $$, &$1)) YYABORT; }
  | inclusive_or_expression "|" exclusive_or_expression
    { if (!ActBitwiseOr(P, $$, &$1)) YYABORT; }
  ;

logical_and_expression
  : inclusive_or_expression
    { if (!ActLogicalAndExpressionFromInclusiveOrExpression(P, $$, &$1)) YYABORT; }
  | logical_and_expression "&&" inclusive_or_expression
    { if (!ActLogicalAnd(P, $$, &$1)) YYABORT; }
  ;

logical_xor_expression
  : logical_and_expression
    { if (!ActLogicalXorExpressionFromLogicalAndExpression(P, $$, &$1)) YYABORT; }
  | logical_xor_expression "^^" logical_and_expression
    { if (!ActLogicalXor(P, $$, &$1)) YYABORT; }
  ;

logical_or_expression
  : logical_xor_expression
    { if (!ActLogicalOrExpressionFromLogicalXorExpression(P, $$, &$1)) YYABORT; }
  | logical_or_expression "||" logical_xor_expression
    { if (!ActLogicalOr(P, $$, &$1)) YYABORT; }
  ;

conditional_expression
  : logical_or_expression
    { if (!ActConditionalExpressionFromLogicalOrExpression(P, $$, &$1)) YYABORT; }
  | logical_or_expression conditional_question expression ":" assignment_expression
    { if (!ActConditional(P, $$, &$1)) YYABORT; }
  ;

conditional_question
  : "?"
    { if (!ActConditionalQuestion(P, $$, &$1)) YYABORT; }
  ;

assignment_expression
  : conditional_expression
    { if (!ActAssignmentExpressionFromConditionalExpression(P, $$, &$1)) YYABORT; }
  | unary_expression assignment_operator assignment_expression
    { if (!ActAssignment(P, $$, &$1)) YYABORT; }
  | "itu_601"
    { if (!ActYuvStandardItu601(P, $$, &$1)) YYABORT; }
  | "itu_601_full_range"
    { if (!ActYuvStandardItu601FullRange(P, $$, &$1)) YYABORT; }
  | "itu_709"
    { if (!ActYuvStandardItu709(P, $$, &$1)) YYABORT; }
  ;

assignment_operator
  : "="
    { if (!ActAssignOperator(P, $$, &$1)) YYABORT; }
  | "*="
    { if (!ActMultiplyAssignOperator(P, $$, &$1)) YYABORT; }
  | "/="
    { if (!ActDivideAssignOperator(P, $$, &$1)) YYABORT; }
  | "%="
    { if (!ActModuloAssignOperator(P, $$, &$1)) YYABORT; }
  | "+="
    { if (!ActAddAssignOperator(P, $$, &$1)) YYABORT; }
  | "-="
    { if (!ActSubtractAssignOperator(P, $$, &$1)) YYABORT; }
  | "<<="
    { if (!ActShiftLeftAssignOperator(P, $$, &$1)) YYABORT; }
  | ">>="
    { if (!ActShiftRightAssignOperator(P, $$, &$1)) YYABORT; }
  | "&="
    { if (!ActAndAssignOperator(P, $$, &$1)) YYABORT; }
  | "^="
    { if (!ActXorAssignOperator(P, $$, &$1)) YYABORT; }
  | "|="
    { if (!ActOrAssignOperator(P, $$, &$1)) YYABORT; }
  ;

expression
  : assignment_expression
    { if (!ActExpressionFromAssignmentExpression(P, $$, &$1)) YYABORT; }
  | expression "," assignment_expression
    { if (!ActCommaExpression(P, $$, &$1)) YYABORT; }
  ;

constant_expression
  : conditional_expression
    { if (!ActConstantExpression(P, $$, &$1)) YYABORT; }
  ;

declaration
  : type_qualifier ";"
    { if (!ActQualifierDeclaration(P, $$, &$1)) YYABORT; }
  | function_prototype ";"
    { if (!ActPrototypeDeclaration(P, $$, &$1)) YYABORT; }
  | init_declarator_list ";"
    { if (!ActVariableDeclaration(P, $$, &$1)) YYABORT; }
  | "precision" precision_qualifier type_specifier ";"
    { if (!ActDefaultPrecisionDeclaration(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER "{" struct_declaration_list "}" ";"
    { if (!ActBlockDeclaration(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER "{" struct_declaration_list "}" IDENTIFIER ";"
    { if (!ActNamedBlockDeclaration(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER "{" struct_declaration_list "}" IDENTIFIER array_specifier ";"
    { if (!ActArrayBlockDeclaration(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER ";"
    { if (!ActQualifyIdentifier(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER identifier_list ";"
    { if (!ActQualifyIdentifiers(P, $$, &$1)) YYABORT; }
  ;

identifier_list
  : "," IDENTIFIER
    { if (!ActFirstListedIdentifier(P, $$, &$1)) YYABORT; }
  | identifier_list "," IDENTIFIER
    { if (!ActNextListedIdentifier(P, $$, &$1)) YYABORT; }
  ;

function_prototype
  : function_declarator ")"
    { if (!ActFunctionPrototype(P, $$, &$1)) YYABORT; }
  ;

function_declarator
  : function_header
    { if (!ActFunctionDeclaratorFromFunctionHeader(P, $$, &$1)) YYABORT; }
  | function_header_with_parameters
    { if (!ActFunctionDeclaratorFromFunctionHeaderWithParameters(P, $$, &$1)) YYABORT; }
  ;

function_header_with_parameters
  : function_header parameter_declaration
    { if (!ActFirstParameter(P, $$, &$1)) YYABORT; }
  | function_header_with_parameters "," parameter_declaration
    { if (!ActNextParameter(P, $$, &$1)) YYABORT; }
  ;

function_header
  : fully_specified_type IDENTIFIER "("
    { if (!ActFunctionHeader(P, $$, &$1)) YYABORT; }
  ;

parameter_declaration
  : type_qualifier parameter_declarator
    { if (!ActQualifiedNamedParameter(P, $$, &$1)) YYABORT; }
  | parameter_declarator
    { if (!ActParameterDeclarationFromParameterDeclarator(P, $$, &$1)) YYABORT; }
  | type_qualifier parameter_type_specifier
    { if (!ActQualifiedUnnamedParameter(P, $$, &$1)) YYABORT; }
  | parameter_type_specifier
    { if (!ActParameterDeclarationFromParameterTypeSpecifier(P, $$, &$1)) YYABORT; }
  ;

parameter_type_specifier
  : type_specifier
    { if (!ActParameterTypeSpecifier(P, $$, &$1)) YYABORT; }
  ;

parameter_declarator
  : type_specifier IDENTIFIER
    { if (!ActNamedParameter(P, $$, &$1)) YYABORT; }
  | type_specifier IDENTIFIER array_specifier
    { if (!ActNamedArrayParameter(P, $$, &$1)) YYABORT; }
  ;

init_declarator_list
  : single_declaration
    { if (!ActInitDeclaratorListFromSingleDeclaration(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER
    { if (!ActNextDeclarator(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER array_specifier
    { if (!ActNextArrayDeclarator(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER array_specifier "=" initializer
    { if (!ActNextInitialisedArrayDeclarator(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER "=" initializer
    { if (!ActNextInitialisedDeclarator(P, $$, &$1)) YYABORT; }
  ;

single_declaration
  : type_only_specifier
    { if (!ActSingleDeclarationFromTypeOnlySpecifier(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER
    { if (!ActFirstDeclarator(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER array_specifier
    { if (!ActFirstArrayDeclarator(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER array_specifier "=" initializer
    { if (!ActFirstInitialisedArrayDeclarator(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER "=" initializer
    { if (!ActFirstInitialisedDeclarator(P, $$, &$1)) YYABORT; }
  ;

array_specifier
  : "[" "]"
    { if (!ActUnsizedDimension(P, $$, &$1)) YYABORT; }
  | "[" constant_expression "]"
    { if (!ActSizedDimension(P, $$, &$1)) YYABORT; }
  | array_specifier "[" "]"
    { if (!ActNextUnsizedDimension(P, $$, &$1)) YYABORT; }
  | array_specifier "[" constant_expression "]"
    { if (!ActNextSizedDimension(P, $$, &$1)) YYABORT; }
  ;

type_only_specifier
  : type_specifier_no_array
    { if (!ActTypeOnlySpecifierFromTypeSpecifierNoArray(P, $$, &$1)) YYABORT; }
  | type_qualifier type_specifier_no_array
    { if (!ActQualifiedTypeOnly(P, $$, &$1)) YYABORT; }
  ;

fully_specified_type
  : type_specifier
    { if (!ActFullySpecifiedTypeFromTypeSpecifier(P, $$, &$1)) YYABORT; }
  | type_qualifier type_specifier
    { if (!ActQualifiedType(P, $$, &$1)) YYABORT; }
  ;

type_qualifier
  : single_type_qualifier
    { if (!ActTypeQualifierFromSingleTypeQualifier(P, $$, &$1)) YYABORT; }
  | type_qualifier single_type_qualifier
    { if (!ActNextTypeQualifier(P, $$, &$1)) YYABORT; }
  ;

single_type_qualifier
  : storage_qualifier
    { if (!ActSingleTypeQualifierFromStorageQualifier(P, $$, &$1)) YYABORT; }
  | auxiliary_qualifier
    { if (!ActSingleTypeQualifierFromAuxiliaryQualifier(P, $$, &$1)) YYABORT; }
  | layout_qualifier
    { if (!ActSingleTypeQualifierFromLayoutQualifier(P, $$, &$1)) YYABORT; }
  | precision_qualifier
    { if (!ActSingleTypeQualifierFromPrecisionQualifier(P, $$, &$1)) YYABORT; }
  | interpolation_qualifier
    { if (!ActSingleTypeQualifierFromInterpolationQualifier(P, $$, &$1)) YYABORT; }
  | invariant_qualifier
    { if (!ActSingleTypeQualifierFromInvariantQualifier(P, $$, &$1)) YYABORT; }
  | precise_qualifier
    { if (!ActSingleTypeQualifierFromPreciseQualifier(P, $$, &$1)) YYABORT; }
  ;

layout_qualifier
  : "layout" "(" layout_qualifier_id_list ")"
    { if (!ActLayoutQualifier(P, $$, &$1)) YYABORT; }
  ;

layout_qualifier_id_list
  : layout_qualifier_id
    { if (!ActLayoutQualifierIdListFromLayoutQualifierId(P, $$, &$1)) YYABORT; }
  | layout_qualifier_id_list "," layout_qualifier_id
    { if (!ActNextLayoutQualifier(P, $$, &$1)) YYABORT; }
  ;

layout_qualifier_id
  : IDENTIFIER
    { if (!ActLayoutQualifierIdIdentifier(P, $$, &$1)) YYABORT; }
  | IDENTIFIER "=" constant_expression
    { if (!ActLayoutQualifierValue(P, $$, &$1)) YYABORT; }
  | "shared"
    { if (!ActLayoutQualifierIdShared(P, $$, &$1)) YYABORT; }
  ;

interpolation_qualifier
  : "smooth"
    { if (!ActInterpolationQualifierSmooth(P, $$, &$1)) YYABORT; }
  | "flat"
    { if (!ActInterpolationQualifierFlat(P, $$, &$1)) YYABORT; }
  | "noperspective"
    { if (!ActInterpolationQualifierNoperspective(P, $$, &$1)) YYABORT; }
  ;

invariant_qualifier
  : "invariant"
    { if (!ActInvariantQualifier(P, $$, &$1)) YYABORT; }
  ;

precise_qualifier
  : "precise"
    { if (!ActPreciseQualifier(P, $$, &$1)) YYABORT; }
  ;

auxiliary_qualifier
  : "patch"
    { if (!ActAuxiliaryQualifierPatch(P, $$, &$1)) YYABORT; }
  | "sample"
    { if (!ActAuxiliaryQualifierSample(P, $$, &$1)) YYABORT; }
  | "centroid"
    { if (!ActAuxiliaryQualifierCentroid(P, $$, &$1)) YYABORT; }
  ;

storage_qualifier
  : "const"
    { if (!ActStorageQualifierConst(P, $$, &$1)) YYABORT; }
  | "attribute"
    { if (!ActStorageQualifierAttribute(P, $$, &$1)) YYABORT; }
  | "in"
    { if (!ActStorageQualifierIn(P, $$, &$1)) YYABORT; }
  | "out"
    { if (!ActStorageQualifierOut(P, $$, &$1)) YYABORT; }
  | "inout"
    { if (!ActStorageQualifierInout(P, $$, &$1)) YYABORT; }
  | "varying"
    { if (!ActStorageQualifierVarying(P, $$, &$1)) YYABORT; }
  | "uniform"
    { if (!ActStorageQualifierUniform(P, $$, &$1)) YYABORT; }
  | "buffer"
    { if (!ActStorageQualifierBuffer(P, $$, &$1)) YYABORT; }
  | "__pixel_localEXT"
    { if (!ActStorageQualifierPixelLocalEXT(P, $$, &$1)) YYABORT; }
  | "__pixel_local_outEXT"
    { if (!ActStorageQualifierPixelLocalOutEXT(P, $$, &$1)) YYABORT; }
  | "__pixel_local_inEXT"
    { if (!ActStorageQualifierPixelLocalInEXT(P, $$, &$1)) YYABORT; }
  | "shared"
    { if (!ActStorageQualifierShared(P, $$, &$1)) YYABORT; }
  | "coherent"
    { if (!ActStorageQualifierCoherent(P, $$, &$1)) YYABORT; }
  | "volatile"
    { if (!ActStorageQualifierVolatile(P, $$, &$1)) YYABORT; }
  | "restrict"
    { if (!ActStorageQualifierRestrict(P, $$, &$1)) YYABORT; }
  | "readonly"
    { if (!ActStorageQualifierReadonly(P, $$, &$1)) YYABORT; }
  | "writeonly"
    { if (!ActStorageQualifierWriteonly(P, $$, &$1)) YYABORT; }
  | "subroutine"
    { if (!ActStorageQualifierSubroutine(P, $$, &$1)) YYABORT; }
  | "subroutine" "(" type_name_list ")"
    { if (!ActSubroutineTypeList(P, $$, &$1)) YYABORT; }
  ;

type_name_list
  : %empty
    { if (!ActEmptySubroutineTypeList(P, $$, nullptr)) YYABORT; }
  | TYPE_NAME
    { if (!ActFirstSubroutineTypeName(P, $$, &$1)) YYABORT; }
  | type_name_list "," TYPE_NAME
    { if (!ActNextSubroutineTypeName(P, $$, &$1)) YYABORT; }
  ;

type_specifier_no_array
  : type_specifier_nonarray
    { if (!ActTypeSpecifierNoArray(P, $$, &$1)) YYABORT; }
  ;

type_specifier
  : type_specifier_no_array
    { if (!ActTypeSpecifierFromTypeSpecifierNoArray(P, $$, &$1)) YYABORT; }
  | type_specifier_nonarray array_specifier
    { if (!ActArrayTypeSpecifier(P, $$, &$1)) YYABORT; }
  ;

type_specifier_nonarray
  : "void"
    { if (!ActTypeVoid(P, $$, &$1)) YYABORT; }
  | "double"
    { if (!ActTypeDouble(P, $$, &$1)) YYABORT; }
  | "float"
    { if (!ActTypeFloat(P, $$, &$1)) YYABORT; }
  | "int"
    { if (!ActTypeInt(P, $$, &$1)) YYABORT; }
  | "bool"
    { if (!ActTypeBool(P, $$, &$1)) YYABORT; }
  | "dvec2"
    { if (!ActTypeDvec2(P, $$, &$1)) YYABORT; }
  | "dvec3"
    { if (!ActTypeDvec3(P, $$, &$1)) YYABORT; }
  | "dvec4"
    { if (!ActTypeDvec4(P, $$, &$1)) YYABORT; }
  | "vec2"
    { if (!ActTypeVec2(P, $$, &$1)) YYABORT; }
  | "vec3"
    { if (!ActTypeVec3(P, $$, &$1)) YYABORT; }
  | "vec4"
    { if (!ActTypeVec4(P, $$, &$1)) YYABORT; }
  | "bvec2"
    { if (!ActTypeBvec2(P, $$, &$1)) YYABORT; }
  | "bvec3"
    { if (!ActTypeBvec3(P, $$, &$1)) YYABORT; }
  | "bvec4"
    { if (!ActTypeBvec4(P, $$, &$1)) YYABORT; }
  | "ivec2"
    { if (!ActTypeIvec2(P, $$, &$1)) YYABORT; }
  | "ivec3"
    { if (!ActTypeIvec3(P, $$, &$1)) YYABORT; }
  | "ivec4"
    { if (!ActTypeIvec4(P, $$, &$1)) YYABORT; }
  | "dmat2"
    { if (!ActTypeDmat2(P, $$, &$1)) YYABORT; }
  | "dmat3"
    { if (!ActTypeDmat3(P, $$, &$1)) YYABORT; }
  | "dmat4"
    { if (!ActTypeDmat4(P, $$, &$1)) YYABORT; }
  | "mat2"
    { if (!ActTypeMat2(P, $$, &$1)) YYABORT; }
  | "mat3"
    { if (!ActTypeMat3(P, $$, &$1)) YYABORT; }
  | "mat4"
    { if (!ActTypeMat4(P, $$, &$1)) YYABORT; }
  | "sampler2D"
    { if (!ActTypeSampler2D(P, $$, &$1)) YYABORT; }
  | "sampler3D"
    { if (!ActTypeSampler3D(P, $$, &$1)) YYABORT; }
  | "samplerCube"
    { if (!ActTypeSamplerCube(P, $$, &$1)) YYABORT; }
  | "sampler2DRect"
    { if (!ActTypeSampler2DRect(P, $$, &$1)) YYABORT; }
  | "isampler2DRect"
    { if (!ActTypeIsampler2DRect(P, $$, &$1)) YYABORT; }
  | "usampler2DRect"
    { if (!ActTypeUsampler2DRect(P, $$, &$1)) YYABORT; }
  | "sampler2DRectShadow"
    { if (!ActTypeSampler2DRectShadow(P, $$, &$1)) YYABORT; }
  | "samplerBuffer"
    { if (!ActTypeSamplerBuffer(P, $$, &$1)) YYABORT; }
  | "isamplerBuffer"
    { if (!ActTypeIsamplerBuffer(P, $$, &$1)) YYABORT; }
  | "usamplerBuffer"
    { if (!ActTypeUsamplerBuffer(P, $$, &$1)) YYABORT; }
  | "sampler2DMS"
    { if (!ActTypeSampler2DMS(P, $$, &$1)) YYABORT; }
  | "isampler2DMS"
    { if (!ActTypeIsampler2DMS(P, $$, &$1)) YYABORT; }
  | "usampler2DMS"
    { if (!ActTypeUsampler2DMS(P, $$, &$1)) YYABORT; }
  | "sampler2DMSArray"
    { if (!ActTypeSampler2DMSArray(P, $$, &$1)) YYABORT; }
  | "isampler2DMSArray"
    { if (!ActTypeIsampler2DMSArray(P, $$, &$1)) YYABORT; }
  | "usampler2DMSArray"
    { if (!ActTypeUsampler2DMSArray(P, $$, &$1)) YYABORT; }
  | "samplerExternalOES"
    { if (!ActTypeSamplerExternalOES(P, $$, &$1)) YYABORT; }
  | "__samplerExternal2DY2YEXT"
    { if (!ActTypeSamplerExternal2DY2YEXT(P, $$, &$1)) YYABORT; }
  | "yuvCscStandardEXT"
    { if (!ActTypeYuvCscStandardEXT(P, $$, &$1)) YYABORT; }
  | "sampler1D"
    { if (!ActTypeSampler1D(P, $$, &$1)) YYABORT; }
  | "dmat2x3"
    { if (!ActTypeDmat2x3(P, $$, &$1)) YYABORT; }
  | "dmat2x4"
    { if (!ActTypeDmat2x4(P, $$, &$1)) YYABORT; }
  | "dmat3x2"
    { if (!ActTypeDmat3x2(P, $$, &$1)) YYABORT; }
  | "dmat3x4"
    { if (!ActTypeDmat3x4(P, $$, &$1)) YYABORT; }
  | "dmat4x2"
    { if (!ActTypeDmat4x2(P, $$, &$1)) YYABORT; }
  | "dmat4x3"
    { if (!ActTypeDmat4x3(P, $$, &$1)) YYABORT; }
  | "mat2x3"
    { if (!ActTypeMat2x3(P, $$, &$1)) YYABORT; }
  | "mat2x4"
    { if (!ActTypeMat2x4(P, $$, &$1)) YYABORT; }
  | "mat3x2"
    { if (!ActTypeMat3x2(P, $$, &$1)) YYABORT; }
  | "mat3x4"
    { if (!ActTypeMat3x4(P, $$, &$1)) YYABORT; }
  | "mat4x2"
    { if (!ActTypeMat4x2(P, $$, &$1)) YYABORT; }
  | "mat4x3"
    { if (!ActTypeMat4x3(P, $$, &$1)) YYABORT; }
  | "sampler1DShadow"
    { if (!ActTypeSampler1DShadow(P, $$, &$1)) YYABORT; }
  | "sampler2DShadow"
    { if (!ActTypeSampler2DShadow(P, $$, &$1)) YYABORT; }
  | "uint"
    { if (!ActTypeUint(P, $$, &$1)) YYABORT; }
  | "uvec2"
    { if (!ActTypeUvec2(P, $$, &$1)) YYABORT; }
  | "uvec3"
    { if (!ActTypeUvec3(P, $$, &$1)) YYABORT; }
  | "uvec4"
    { if (!ActTypeUvec4(P, $$, &$1)) YYABORT; }
  | "isampler1D"
    { if (!ActTypeIsampler1D(P, $$, &$1)) YYABORT; }
  | "isampler2D"
    { if (!ActTypeIsampler2D(P, $$, &$1)) YYABORT; }
  | "isampler3D"
    { if (!ActTypeIsampler3D(P, $$, &$1)) YYABORT; }
  | "isamplerCube"
    { if (!ActTypeIsamplerCube(P, $$, &$1)) YYABORT; }
  | "usampler1D"
    { if (!ActTypeUsampler1D(P, $$, &$1)) YYABORT; }
  | "usampler2D"
    { if (!ActTypeUsampler2D(P, $$, &$1)) YYABORT; }
  | "usampler3D"
    { if (!ActTypeUsampler3D(P, $$, &$1)) YYABORT; }
  | "usamplerCube"
    { if (!ActTypeUsamplerCube(P, $$, &$1)) YYABORT; }
  | "sampler1DArray"
    { if (!ActTypeSampler1DArray(P, $$, &$1)) YYABORT; }
  | "sampler2DArray"
    { if (!ActTypeSampler2DArray(P, $$, &$1)) YYABORT; }
  | "isampler1DArray"
    { if (!ActTypeIsampler1DArray(P, $$, &$1)) YYABORT; }
  | "isampler2DArray"
    { if (!ActTypeIsampler2DArray(P, $$, &$1)) YYABORT; }
  | "usampler1DArray"
    { if (!ActTypeUsampler1DArray(P, $$, &$1)) YYABORT; }
  | "usampler2DArray"
    { if (!ActTypeUsampler2DArray(P, $$, &$1)) YYABORT; }
  | "sampler1DArrayShadow"
    { if (!ActTypeSampler1DArrayShadow(P, $$, &$1)) YYABORT; }
  | "sampler2DArrayShadow"
    { if (!ActTypeSampler2DArrayShadow(P, $$, &$1)) YYABORT; }
  | "samplerCubeShadow"
    { if (!ActTypeSamplerCubeShadow(P, $$, &$1)) YYABORT; }
  | "samplerCubeArray"
    { if (!ActTypeSamplerCubeArray(P, $$, &$1)) YYABORT; }
  | "samplerCubeArrayShadow"
    { if (!ActTypeSamplerCubeArrayShadow(P, $$, &$1)) YYABORT; }
  | "isamplerCubeArray"
    { if (!ActTypeIsamplerCubeArray(P, $$, &$1)) YYABORT; }
  | "usamplerCubeArray"
    { if (!ActTypeUsamplerCubeArray(P, $$, &$1)) YYABORT; }
  | "image2D"
    { if (!ActTypeImage2D(P, $$, &$1)) YYABORT; }
  | "iimage2D"
    { if (!ActTypeIimage2D(P, $$, &$1)) YYABORT; }
  | "uimage2D"
    { if (!ActTypeUimage2D(P, $$, &$1)) YYABORT; }
  | "image3D"
    { if (!ActTypeImage3D(P, $$, &$1)) YYABORT; }
  | "iimage3D"
    { if (!ActTypeIimage3D(P, $$, &$1)) YYABORT; }
  | "uimage3D"
    { if (!ActTypeUimage3D(P, $$, &$1)) YYABORT; }
  | "imageCube"
    { if (!ActTypeImageCube(P, $$, &$1)) YYABORT; }
  | "iimageCube"
    { if (!ActTypeIimageCube(P, $$, &$1)) YYABORT; }
  | "uimageCube"
    { if (!ActTypeUimageCube(P, $$, &$1)) YYABORT; }
  | "image2DArray"
    { if (!ActTypeImage2DArray(P, $$, &$1)) YYABORT; }
  | "iimage2DArray"
    { if (!ActTypeIimage2DArray(P, $$, &$1)) YYABORT; }
  | "uimage2DArray"
    { if (!ActTypeUimage2DArray(P, $$, &$1)) YYABORT; }
  | "image2DMS"
    { if (!ActTypeImage2DMS(P, $$, &$1)) YYABORT; }
  | "iimage2DMS"
    { if (!ActTypeIimage2DMS(P, $$, &$1)) YYABORT; }
  | "uimage2DMS"
    { if (!ActTypeUimage2DMS(P, $$, &$1)) YYABORT; }
  | "image2DMSArray"
    { if (!ActTypeImage2DMSArray(P, $$, &$1)) YYABORT; }
  | "iimage2DMSArray"
    { if (!ActTypeIimage2DMSArray(P, $$, &$1)) YYABORT; }
  | "uimage2DMSArray"
    { if (!ActTypeUimage2DMSArray(P, $$, &$1)) YYABORT; }
  | "image1D"
    { if (!ActTypeImage1D(P, $$, &$1)) YYABORT; }
  | "iimage1D"
    { if (!ActTypeIimage1D(P, $$, &$1)) YYABORT; }
  | "uimage1D"
    { if (!ActTypeUimage1D(P, $$, &$1)) YYABORT; }
  | "image2DRect"
    { if (!ActTypeImage2DRect(P, $$, &$1)) YYABORT; }
  | "iimage2DRect"
    { if (!ActTypeIimage2DRect(P, $$, &$1)) YYABORT; }
  | "uimage2DRect"
    { if (!ActTypeUimage2DRect(P, $$, &$1)) YYABORT; }
  | "imageBuffer"
    { if (!ActTypeImageBuffer(P, $$, &$1)) YYABORT; }
  | "iimageBuffer"
    { if (!ActTypeIimageBuffer(P, $$, &$1)) YYABORT; }
  | "uimageBuffer"
    { if (!ActTypeUimageBuffer(P, $$, &$1)) YYABORT; }
  | "image1DArray"
    { if (!ActTypeImage1DArray(P, $$, &$1)) YYABORT; }
  | "iimage1DArray"
    { if (!ActTypeIimage1DArray(P, $$, &$1)) YYABORT; }
  | "uimage1DArray"
    { if (!ActTypeUimage1DArray(P, $$, &$1)) YYABORT; }
  | "imageCubeArray"
    { if (!ActTypeImageCubeArray(P, $$, &$1)) YYABORT; }
  | "iimageCubeArray"
    { if (!ActTypeIimageCubeArray(P, $$, &$1)) YYABORT; }
  | "uimageCubeArray"
    { if (!ActTypeUimageCubeArray(P, $$, &$1)) YYABORT; }
  | "atomic_uint"
    { if (!ActTypeAtomicUint(P, $$, &$1)) YYABORT; }
  | TYPE_NAME
    { if (!ActTypeSpecifierNonarrayTypeName(P, $$, &$1)) YYABORT; }
  | struct_specifier
    { if (!ActTypeSpecifierNonarrayFromStructSpecifier(P, $$, &$1)) YYABORT; }
  ;

precision_qualifier
  : "highp"
    { if (!ActPrecisionQualifierHighp(P, $$, &$1)) YYABORT; }
  | "mediump"
    { if (!ActPrecisionQualifierMediump(P, $$, &$1)) YYABORT; }
  | "lowp"
    { if (!ActPrecisionQualifierLowp(P, $$, &$1)) YYABORT; }
  ;

struct_specifier
  : "struct" struct_name "{" struct_declaration_list "}"
    { if (!ActStructSpecifier(P, $$, &$1)) YYABORT; }
  ;

struct_name
  : %empty
    { if (!ActAnonymousStruct(P, $$, nullptr)) YYABORT; }
  | IDENTIFIER
    { if (!ActNamedStruct(P, $$, &$1)) YYABORT; }
  ;

struct_declaration_list
  : struct_declaration
    { if (!ActStructDeclarationListFromStructDeclaration(P, $$, &$1)) YYABORT; }
  | struct_declaration_list struct_declaration
    { if (!ActNextStructMember(P, $$, &$1)) YYABORT; }
  ;

struct_declaration
  : type_specifier struct_declarator_list ";"
    { if (!ActStructMemberDeclaration(P, $$, &$1)) YYABORT; }
  | type_qualifier type_specifier struct_declarator_list ";"
    { if (!ActQualifiedStructMemberDeclaration(P, $$, &$1)) YYABORT; }
  ;

struct_declarator_list
  : struct_declarator
    { if (!ActStructDeclaratorListFromStructDeclarator(P, $$, &$1)) YYABORT; }
  | struct_declarator_list "," struct_declarator
    { if (!ActNextStructDeclarator(P, $$, &$1)) YYABORT; }
  ;

struct_declarator
  : IDENTIFIER
    { if (!ActStructDeclaratorIdentifier(P, $$, &$1)) YYABORT; }
  | IDENTIFIER array_specifier
    { if (!ActArrayStructDeclarator(P, $$, &$1)) YYABORT; }
  ;

initializer_list
  : initializer
    { if (!ActInitializerListFromInitializer(P, $$, &$1)) YYABORT; }
  | initializer_list "," initializer
    { if (!ActNextListInitialiser(P, $$, &$1)) YYABORT; }
  ;

initializer
  : assignment_expression
    { if (!ActInitializerFromAssignmentExpression(P, $$, &$1)) YYABORT; }
  | "{" initializer_list "}"
    { if (!ActBraceInitialiser(P, $$, &$1)) YYABORT; }
  | "{" initializer_list "," "}"
    { if (!ActBraceInitialiserTrailingComma(P, $$, &$1)) YYABORT; }
  ;

declaration_statement
  : declaration
    { if (!ActDeclarationStatement(P, $$, &$1)) YYABORT; }
  ;

statement
  : compound_statement
    { if (!ActStatementFromCompoundStatement(P, $$, &$1)) YYABORT; }
  | simple_statement
    { if (!ActStatementFromSimpleStatement(P, $$, &$1)) YYABORT; }
  ;

simple_statement
  : declaration_statement
    { if (!ActSimpleStatementFromDeclarationStatement(P, $$, &$1)) YYABORT; }
  | expression_statement
    { if (!ActSimpleStatementFromExpressionStatement(P, $$, &$1)) YYABORT; }
  | iteration_statement
    { if (!ActSimpleStatementFromIterationStatement(P, $$, &$1)) YYABORT; }
  | jump_statement
    { if (!ActSimpleStatementFromJumpStatement(P, $$, &$1)) YYABORT; }
  | selection_statement
    { if (!ActSimpleStatementFromSelectionStatement(P, $$, &$1)) YYABORT; }
  | switch_statement
    { if (!ActSimpleStatementFromSwitchStatement(P, $$, &$1)) YYABORT; }
  | case_label
    { if (!ActSimpleStatementFromCaseLabel(P, $$, &$1)) YYABORT; }
  ;

switch_condition
  : "(" expression ")"
    { if (!ActSwitchCondition(P, $$, &$1)) YYABORT; }
  ;

switch_statement
  : "switch" switch_condition "{" switch_body "}"
    { if (!ActSwitchStatement(P, $$, &$1)) YYABORT; }
  ;

switch_body
  : empty
    { if (!ActSwitchBodyFromEmpty(P, $$, &$1)) YYABORT; }
  | statement_list
    { if (!ActSwitchBodyFromStatementList(P, $$, &$1)) YYABORT; }
  ;

case_label
  : "case" constant_expression ":"
    { if (!ActCaseLabel(P, $$, &$1)) YYABORT; }
  | "default" ":"
    { if (!ActDefaultLabel(P, $$, &$1)) YYABORT; }
  ;

block_open
  : "{"
    { if (!ActBlockOpen(P, $$, &$1)) YYABORT; }
  ;

compound_statement
  : "{" "}"
    { if (!ActEmptyBlock(P, $$, &$1)) YYABORT; }
  | block_open statement_list "}"
    { if (!ActBlock(P, $$, &$1)) YYABORT; }
  ;

statement_no_new_scope
  : compound_statement_no_new_scope
    { if (!ActStatementNoNewScopeFromCompoundStatementNoNewScope(P, $$, &$1)) YYABORT; }
  | simple_statement
    { if (!ActStatementNoNewScopeFromSimpleStatement(P, $$, &$1)) YYABORT; }
  ;

compound_statement_no_new_scope
  : "{" "}"
    { if (!ActEmptyBodyBlock(P, $$, &$1)) YYABORT; }
  | "{" statement_list "}"
    { if (!ActBodyBlock(P, $$, &$1)) YYABORT; }
  ;

statement_list
  : statement
    { if (!ActStatementListFromStatement(P, $$, &$1)) YYABORT; }
  | statement_list statement
    { if (!ActNextStatement(P, $$, &$1)) YYABORT; }
  ;

expression_statement
  : ";"
    { if (!ActEmptyStatement(P, $$, &$1)) YYABORT; }
  | expression ";"
    { if (!ActExpressionStatement(P, $$, &$1)) YYABORT; }
  ;

selection_statement
  : "if" "(" selection_scope_open expression ")" selection_rest_statement
    { if (!ActSelectionStatement(P, $$, &$1)) YYABORT; }
  ;

selection_scope_open
  : %empty
    { if (!ActSelectionScopeOpen(P, $$, nullptr)) YYABORT; }
  ;

selection_rest_statement
  : statement "else" statement
    { if (!ActIfElse(P, $$, &$1)) YYABORT; }
  | statement
    { if (!ActSelectionRestStatementFromStatement(P, $$, &$1)) YYABORT; }
  ;

condition
  : expression
    { if (!ActConditionFromExpression(P, $$, &$1)) YYABORT; }
  | condition_declarator "=" initializer
    { if (!ActConditionDeclaration(P, $$, &$1)) YYABORT; }
  ;

condition_declarator
  : fully_specified_type IDENTIFIER
    { if (!ActConditionDeclarator(P, $$, &$1)) YYABORT; }
  ;

iteration_statement
  : "while" "(" loop_open condition ")" statement_no_new_scope loop_close
    { if (!ActWhileLoop(P, $$, &$1)) YYABORT; }
  | "do" loop_open statement loop_close "while" "(" expression ")" ";"
    { if (!ActDoWhileLoop(P, $$, &$1)) YYABORT; }
  | "for" "(" loop_open for_init_statement for_condition for_increment ")" statement_no_new_scope loop_close
    { if (!ActForLoop(P, $$, &$1)) YYABORT; }
  ;

loop_open
  : %empty
    { if (!ActLoopOpen(P, $$, nullptr)) YYABORT; }
  ;

loop_close
  : %empty
    { if (!ActLoopClose(P, $$, nullptr)) YYABORT; }
  ;

for_init_statement
  : expression_statement
    { if (!ActForInitStatementFromExpressionStatement(P, $$, &$1)) YYABORT; }
  | declaration_statement
    { if (!ActForInitStatementFromDeclarationStatement(P, $$, &$1)) YYABORT; }
  ;

for_condition
  : condition_opt ";"
    { if (!ActForCondition(P, $$, &$1)) YYABORT; }
  ;

for_increment
  : empty
    { if (!ActForIncrementFromEmpty(P, $$, &$1)) YYABORT; }
  | expression
    { if (!ActForIncrementFromExpression(P, $$, &$1)) YYABORT; }
  ;

empty
  : %empty
    { if (!ActEmpty(P, $$, nullptr)) YYABORT; }
  ;

condition_opt
  : empty
    { if (!ActConditionOptFromEmpty(P, $$, &$1)) YYABORT; }
  | condition
    { if (!ActConditionOptFromCondition(P, $$, &$1)) YYABORT; }
  ;

jump_statement
  : "continue" ";"
    { if (!ActContinue(P, $$, &$1)) YYABORT; }
  | "break" ";"
    { if (!ActBreak(P, $$, &$1)) YYABORT; }
  | "return" ";"
    { if (!ActReturnVoid(P, $$, &$1)) YYABORT; }
  | "return" expression ";"
    { if (!ActReturnValue(P, $$, &$1)) YYABORT; }
  | "discard" ";"
    { if (!ActDiscard(P, $$, &$1)) YYABORT; }
  ;

translation_unit
  : external_declaration
    { if (!ActTranslationUnitFromExternalDeclaration(P, $$, &$1)) YYABORT; }
  | translation_unit external_declaration
    { if (!ActNextExternalDeclaration(P, $$, &$1)) YYABORT; }
  ;

external_declaration
  : function_definition
    { if (!ActExternalDeclarationFromFunctionDefinition(P, $$, &$1)) YYABORT; }
  | declaration
    { if (!ActExternalDeclarationFromDeclaration(P, $$, &$1)) YYABORT; }
  | VERSION_MARKER
    { if (!ActVersionMarker(P, $$, &$1)) YYABORT; }
  | EXTENSION_STATE INTCONSTANT
    { if (!ActExtensionStateMarker(P, $$, &$1)) YYABORT; }
  | ";"
    { if (!ActEmptyExternalDeclaration(P, $$, &$1)) YYABORT; }
  ;

function_definition_prototype
  : function_prototype
    { if (!ActFunctionDefinitionPrototype(P, $$, &$1)) YYABORT; }
  ;

function_definition
  : function_definition_prototype compound_statement_no_new_scope
    { if (!ActFunctionDefinition(P, $$, &$1)) YYABORT; }
  ;

%%

namespace pxc {

int runGLSLParser(ParseContext *Context) { return glslpparse(Context); }

} // namespace pxc
