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
// alternatives of each nonterminal keep their order: the actions are named
// by it (ParserActions.def). The one conflict is the dangling "else",
// resolved by shifting; the build fails on any other.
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

#include <cstdlib>

// The stacks: their first entries in the parser's frame, then malloc'd
// blocks; no alloca and no debug output.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0
#define YYMALLOC std::malloc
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
    { if (!ActVariableIdentifier1(P, $$, &$1)) YYABORT; }
  ;

primary_expression
  : variable_identifier
    { if (!ActPrimaryExpression1(P, $$, &$1)) YYABORT; }
  | INTCONSTANT
    { if (!ActPrimaryExpression2(P, $$, &$1)) YYABORT; }
  | UINTCONSTANT
    { if (!ActPrimaryExpression3(P, $$, &$1)) YYABORT; }
  | DOUBLECONSTANT
    { if (!ActPrimaryExpression4(P, $$, &$1)) YYABORT; }
  | FLOATCONSTANT
    { if (!ActPrimaryExpression5(P, $$, &$1)) YYABORT; }
  | BOOLCONSTANT
    { if (!ActPrimaryExpression6(P, $$, &$1)) YYABORT; }
  | "(" expression ")"
    { if (!ActPrimaryExpression7(P, $$, &$1)) YYABORT; }
  ;

postfix_expression
  : primary_expression
    { if (!ActPostfixExpression1(P, $$, &$1)) YYABORT; }
  | function_call
    { if (!ActPostfixExpression2(P, $$, &$1)) YYABORT; }
  | postfix_expression "[" integer_expression "]"
    { if (!ActPostfixExpression3(P, $$, &$1)) YYABORT; }
  | postfix_expression "." field_name
    { if (!ActPostfixExpression4(P, $$, &$1)) YYABORT; }
  | postfix_expression "++"
    { if (!ActPostfixExpression5(P, $$, &$1)) YYABORT; }
  | postfix_expression "--"
    { if (!ActPostfixExpression6(P, $$, &$1)) YYABORT; }
  ;

field_name
  : IDENTIFIER
    { if (!ActFieldName1(P, $$, &$1)) YYABORT; }
  ;

integer_expression
  : expression
    { if (!ActIntegerExpression1(P, $$, &$1)) YYABORT; }
  ;

function_call
  : function_call_or_method
    { if (!ActFunctionCall1(P, $$, &$1)) YYABORT; }
  ;

function_call_or_method
  : function_call_generic
    { if (!ActFunctionCallOrMethod1(P, $$, &$1)) YYABORT; }
  ;

function_call_generic
  : function_call_header_with_parameters ")"
    { if (!ActFunctionCallGeneric1(P, $$, &$1)) YYABORT; }
  | function_call_header_no_parameters ")"
    { if (!ActFunctionCallGeneric2(P, $$, &$1)) YYABORT; }
  ;

function_call_header_no_parameters
  : function_call_header "void"
    { if (!ActFunctionCallHeaderNoParameters1(P, $$, &$1)) YYABORT; }
  | function_call_header
    { if (!ActFunctionCallHeaderNoParameters2(P, $$, &$1)) YYABORT; }
  ;

function_call_header_with_parameters
  : function_call_header assignment_expression
    { if (!ActFunctionCallHeaderWithParameters1(P, $$, &$1)) YYABORT; }
  | function_call_header_with_parameters "," assignment_expression
    { if (!ActFunctionCallHeaderWithParameters2(P, $$, &$1)) YYABORT; }
  ;

function_call_header
  : function_identifier "("
    { if (!ActFunctionCallHeader1(P, $$, &$1)) YYABORT; }
  ;

function_identifier
  : type_specifier
    { if (!ActFunctionIdentifier1(P, $$, &$1)) YYABORT; }
  | postfix_expression
    { if (!ActFunctionIdentifier2(P, $$, &$1)) YYABORT; }
  ;

unary_expression
  : postfix_expression
    { if (!ActUnaryExpression1(P, $$, &$1)) YYABORT; }
  | "++" unary_expression
    { if (!ActUnaryExpression2(P, $$, &$1)) YYABORT; }
  | "--" unary_expression
    { if (!ActUnaryExpression3(P, $$, &$1)) YYABORT; }
  | unary_operator unary_expression
    { if (!ActUnaryExpression4(P, $$, &$1)) YYABORT; }
  ;

unary_operator
  : "+"
    { if (!ActUnaryOperator1(P, $$, &$1)) YYABORT; }
  | "-"
    { if (!ActUnaryOperator2(P, $$, &$1)) YYABORT; }
  | "!"
    { if (!ActUnaryOperator3(P, $$, &$1)) YYABORT; }
  | "~"
    { if (!ActUnaryOperator4(P, $$, &$1)) YYABORT; }
  ;

multiplicative_expression
  : unary_expression
    { if (!ActMultiplicativeExpression1(P, $$, &$1)) YYABORT; }
  | multiplicative_expression "*" unary_expression
    { if (!ActMultiplicativeExpression2(P, $$, &$1)) YYABORT; }
  | multiplicative_expression "/" unary_expression
    { if (!ActMultiplicativeExpression3(P, $$, &$1)) YYABORT; }
  | multiplicative_expression "%" unary_expression
    { if (!ActMultiplicativeExpression4(P, $$, &$1)) YYABORT; }
  ;

additive_expression
  : multiplicative_expression
    { if (!ActAdditiveExpression1(P, $$, &$1)) YYABORT; }
  | additive_expression "+" multiplicative_expression
    { if (!ActAdditiveExpression2(P, $$, &$1)) YYABORT; }
  | additive_expression "-" multiplicative_expression
    { if (!ActAdditiveExpression3(P, $$, &$1)) YYABORT; }
  ;

shift_expression
  : additive_expression
    { if (!ActShiftExpression1(P, $$, &$1)) YYABORT; }
  | shift_expression "<<" additive_expression
    { if (!ActShiftExpression2(P, $$, &$1)) YYABORT; }
  | shift_expression ">>" additive_expression
    { if (!ActShiftExpression3(P, $$, &$1)) YYABORT; }
  ;

relational_expression
  : shift_expression
    { if (!ActRelationalExpression1(P, $$, &$1)) YYABORT; }
  | relational_expression "<" shift_expression
    { if (!ActRelationalExpression2(P, $$, &$1)) YYABORT; }
  | relational_expression ">" shift_expression
    { if (!ActRelationalExpression3(P, $$, &$1)) YYABORT; }
  | relational_expression "<=" shift_expression
    { if (!ActRelationalExpression4(P, $$, &$1)) YYABORT; }
  | relational_expression ">=" shift_expression
    { if (!ActRelationalExpression5(P, $$, &$1)) YYABORT; }
  ;

equality_expression
  : relational_expression
    { if (!ActEqualityExpression1(P, $$, &$1)) YYABORT; }
  | equality_expression "==" relational_expression
    { if (!ActEqualityExpression2(P, $$, &$1)) YYABORT; }
  | equality_expression "!=" relational_expression
    { if (!ActEqualityExpression3(P, $$, &$1)) YYABORT; }
  ;

and_expression
  : equality_expression
    { if (!ActAndExpression1(P, $$, &$1)) YYABORT; }
  | and_expression "&" equality_expression
    { if (!ActAndExpression2(P, $$, &$1)) YYABORT; }
  ;

exclusive_or_expression
  : and_expression
    { if (!ActExclusiveOrExpression1(P, $$, &$1)) YYABORT; }
  | exclusive_or_expression "^" and_expression
    { if (!ActExclusiveOrExpression2(P, $$, &$1)) YYABORT; }
  ;

inclusive_or_expression
  : exclusive_or_expression
    { if (!ActInclusiveOrExpression1(P, $$, &$1)) YYABORT; }
  | inclusive_or_expression "|" exclusive_or_expression
    { if (!ActInclusiveOrExpression2(P, $$, &$1)) YYABORT; }
  ;

logical_and_expression
  : inclusive_or_expression
    { if (!ActLogicalAndExpression1(P, $$, &$1)) YYABORT; }
  | logical_and_expression "&&" inclusive_or_expression
    { if (!ActLogicalAndExpression2(P, $$, &$1)) YYABORT; }
  ;

logical_xor_expression
  : logical_and_expression
    { if (!ActLogicalXorExpression1(P, $$, &$1)) YYABORT; }
  | logical_xor_expression "^^" logical_and_expression
    { if (!ActLogicalXorExpression2(P, $$, &$1)) YYABORT; }
  ;

logical_or_expression
  : logical_xor_expression
    { if (!ActLogicalOrExpression1(P, $$, &$1)) YYABORT; }
  | logical_or_expression "||" logical_xor_expression
    { if (!ActLogicalOrExpression2(P, $$, &$1)) YYABORT; }
  ;

conditional_expression
  : logical_or_expression
    { if (!ActConditionalExpression1(P, $$, &$1)) YYABORT; }
  | logical_or_expression conditional_question expression ":" assignment_expression
    { if (!ActConditionalExpression2(P, $$, &$1)) YYABORT; }
  ;

conditional_question
  : "?"
    { if (!ActConditionalQuestion1(P, $$, &$1)) YYABORT; }
  ;

assignment_expression
  : conditional_expression
    { if (!ActAssignmentExpression1(P, $$, &$1)) YYABORT; }
  | unary_expression assignment_operator assignment_expression
    { if (!ActAssignmentExpression2(P, $$, &$1)) YYABORT; }
  | "itu_601"
    { if (!ActAssignmentExpression3(P, $$, &$1)) YYABORT; }
  | "itu_601_full_range"
    { if (!ActAssignmentExpression4(P, $$, &$1)) YYABORT; }
  | "itu_709"
    { if (!ActAssignmentExpression5(P, $$, &$1)) YYABORT; }
  ;

assignment_operator
  : "="
    { if (!ActAssignmentOperator1(P, $$, &$1)) YYABORT; }
  | "*="
    { if (!ActAssignmentOperator2(P, $$, &$1)) YYABORT; }
  | "/="
    { if (!ActAssignmentOperator3(P, $$, &$1)) YYABORT; }
  | "%="
    { if (!ActAssignmentOperator4(P, $$, &$1)) YYABORT; }
  | "+="
    { if (!ActAssignmentOperator5(P, $$, &$1)) YYABORT; }
  | "-="
    { if (!ActAssignmentOperator6(P, $$, &$1)) YYABORT; }
  | "<<="
    { if (!ActAssignmentOperator7(P, $$, &$1)) YYABORT; }
  | ">>="
    { if (!ActAssignmentOperator8(P, $$, &$1)) YYABORT; }
  | "&="
    { if (!ActAssignmentOperator9(P, $$, &$1)) YYABORT; }
  | "^="
    { if (!ActAssignmentOperator10(P, $$, &$1)) YYABORT; }
  | "|="
    { if (!ActAssignmentOperator11(P, $$, &$1)) YYABORT; }
  ;

expression
  : assignment_expression
    { if (!ActExpression1(P, $$, &$1)) YYABORT; }
  | expression "," assignment_expression
    { if (!ActExpression2(P, $$, &$1)) YYABORT; }
  ;

constant_expression
  : conditional_expression
    { if (!ActConstantExpression1(P, $$, &$1)) YYABORT; }
  ;

declaration
  : type_qualifier ";"
    { if (!ActDeclaration1(P, $$, &$1)) YYABORT; }
  | function_prototype ";"
    { if (!ActDeclaration2(P, $$, &$1)) YYABORT; }
  | init_declarator_list ";"
    { if (!ActDeclaration3(P, $$, &$1)) YYABORT; }
  | "precision" precision_qualifier type_specifier ";"
    { if (!ActDeclaration4(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER "{" struct_declaration_list "}" ";"
    { if (!ActDeclaration5(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER "{" struct_declaration_list "}" IDENTIFIER ";"
    { if (!ActDeclaration6(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER "{" struct_declaration_list "}" IDENTIFIER array_specifier ";"
    { if (!ActDeclaration7(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER ";"
    { if (!ActDeclaration8(P, $$, &$1)) YYABORT; }
  | type_qualifier IDENTIFIER identifier_list ";"
    { if (!ActDeclaration9(P, $$, &$1)) YYABORT; }
  ;

identifier_list
  : "," IDENTIFIER
    { if (!ActIdentifierList1(P, $$, &$1)) YYABORT; }
  | identifier_list "," IDENTIFIER
    { if (!ActIdentifierList2(P, $$, &$1)) YYABORT; }
  ;

function_prototype
  : function_declarator ")"
    { if (!ActFunctionPrototype1(P, $$, &$1)) YYABORT; }
  ;

function_declarator
  : function_header
    { if (!ActFunctionDeclarator1(P, $$, &$1)) YYABORT; }
  | function_header_with_parameters
    { if (!ActFunctionDeclarator2(P, $$, &$1)) YYABORT; }
  ;

function_header_with_parameters
  : function_header parameter_declaration
    { if (!ActFunctionHeaderWithParameters1(P, $$, &$1)) YYABORT; }
  | function_header_with_parameters "," parameter_declaration
    { if (!ActFunctionHeaderWithParameters2(P, $$, &$1)) YYABORT; }
  ;

function_header
  : fully_specified_type IDENTIFIER "("
    { if (!ActFunctionHeader1(P, $$, &$1)) YYABORT; }
  ;

parameter_declaration
  : type_qualifier parameter_declarator
    { if (!ActParameterDeclaration1(P, $$, &$1)) YYABORT; }
  | parameter_declarator
    { if (!ActParameterDeclaration2(P, $$, &$1)) YYABORT; }
  | type_qualifier parameter_type_specifier
    { if (!ActParameterDeclaration3(P, $$, &$1)) YYABORT; }
  | parameter_type_specifier
    { if (!ActParameterDeclaration4(P, $$, &$1)) YYABORT; }
  ;

parameter_type_specifier
  : type_specifier
    { if (!ActParameterTypeSpecifier1(P, $$, &$1)) YYABORT; }
  ;

parameter_declarator
  : type_specifier IDENTIFIER
    { if (!ActParameterDeclarator1(P, $$, &$1)) YYABORT; }
  | type_specifier IDENTIFIER array_specifier
    { if (!ActParameterDeclarator2(P, $$, &$1)) YYABORT; }
  ;

init_declarator_list
  : single_declaration
    { if (!ActInitDeclaratorList1(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER
    { if (!ActInitDeclaratorList2(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER array_specifier
    { if (!ActInitDeclaratorList3(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER array_specifier "=" initializer
    { if (!ActInitDeclaratorList4(P, $$, &$1)) YYABORT; }
  | init_declarator_list "," IDENTIFIER "=" initializer
    { if (!ActInitDeclaratorList5(P, $$, &$1)) YYABORT; }
  ;

single_declaration
  : type_only_specifier
    { if (!ActSingleDeclaration1(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER
    { if (!ActSingleDeclaration2(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER array_specifier
    { if (!ActSingleDeclaration3(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER array_specifier "=" initializer
    { if (!ActSingleDeclaration4(P, $$, &$1)) YYABORT; }
  | fully_specified_type IDENTIFIER "=" initializer
    { if (!ActSingleDeclaration5(P, $$, &$1)) YYABORT; }
  ;

array_specifier
  : "[" "]"
    { if (!ActArraySpecifier1(P, $$, &$1)) YYABORT; }
  | "[" constant_expression "]"
    { if (!ActArraySpecifier2(P, $$, &$1)) YYABORT; }
  | array_specifier "[" "]"
    { if (!ActArraySpecifier3(P, $$, &$1)) YYABORT; }
  | array_specifier "[" constant_expression "]"
    { if (!ActArraySpecifier4(P, $$, &$1)) YYABORT; }
  ;

type_only_specifier
  : type_specifier_no_array
    { if (!ActTypeOnlySpecifier1(P, $$, &$1)) YYABORT; }
  | type_qualifier type_specifier_no_array
    { if (!ActTypeOnlySpecifier2(P, $$, &$1)) YYABORT; }
  ;

fully_specified_type
  : type_specifier
    { if (!ActFullySpecifiedType1(P, $$, &$1)) YYABORT; }
  | type_qualifier type_specifier
    { if (!ActFullySpecifiedType2(P, $$, &$1)) YYABORT; }
  ;

type_qualifier
  : single_type_qualifier
    { if (!ActTypeQualifier1(P, $$, &$1)) YYABORT; }
  | type_qualifier single_type_qualifier
    { if (!ActTypeQualifier2(P, $$, &$1)) YYABORT; }
  ;

single_type_qualifier
  : storage_qualifier
    { if (!ActSingleTypeQualifier1(P, $$, &$1)) YYABORT; }
  | auxiliary_qualifier
    { if (!ActSingleTypeQualifier2(P, $$, &$1)) YYABORT; }
  | layout_qualifier
    { if (!ActSingleTypeQualifier3(P, $$, &$1)) YYABORT; }
  | precision_qualifier
    { if (!ActSingleTypeQualifier4(P, $$, &$1)) YYABORT; }
  | interpolation_qualifier
    { if (!ActSingleTypeQualifier5(P, $$, &$1)) YYABORT; }
  | invariant_qualifier
    { if (!ActSingleTypeQualifier6(P, $$, &$1)) YYABORT; }
  | precise_qualifier
    { if (!ActSingleTypeQualifier7(P, $$, &$1)) YYABORT; }
  ;

layout_qualifier
  : "layout" "(" layout_qualifier_id_list ")"
    { if (!ActLayoutQualifier1(P, $$, &$1)) YYABORT; }
  ;

layout_qualifier_id_list
  : layout_qualifier_id
    { if (!ActLayoutQualifierIdList1(P, $$, &$1)) YYABORT; }
  | layout_qualifier_id_list "," layout_qualifier_id
    { if (!ActLayoutQualifierIdList2(P, $$, &$1)) YYABORT; }
  ;

layout_qualifier_id
  : IDENTIFIER
    { if (!ActLayoutQualifierId1(P, $$, &$1)) YYABORT; }
  | IDENTIFIER "=" INTCONSTANT
    { if (!ActLayoutQualifierId2(P, $$, &$1)) YYABORT; }
  | IDENTIFIER "=" UINTCONSTANT
    { if (!ActLayoutQualifierId3(P, $$, &$1)) YYABORT; }
  | IDENTIFIER "=" "-" INTCONSTANT
    { if (!ActLayoutQualifierId4(P, $$, &$1)) YYABORT; }
  | "shared"
    { if (!ActLayoutQualifierId5(P, $$, &$1)) YYABORT; }
  ;

interpolation_qualifier
  : "smooth"
    { if (!ActInterpolationQualifier1(P, $$, &$1)) YYABORT; }
  | "flat"
    { if (!ActInterpolationQualifier2(P, $$, &$1)) YYABORT; }
  | "noperspective"
    { if (!ActInterpolationQualifier3(P, $$, &$1)) YYABORT; }
  ;

invariant_qualifier
  : "invariant"
    { if (!ActInvariantQualifier1(P, $$, &$1)) YYABORT; }
  ;

precise_qualifier
  : "precise"
    { if (!ActPreciseQualifier1(P, $$, &$1)) YYABORT; }
  ;

auxiliary_qualifier
  : "patch"
    { if (!ActAuxiliaryQualifier1(P, $$, &$1)) YYABORT; }
  | "sample"
    { if (!ActAuxiliaryQualifier2(P, $$, &$1)) YYABORT; }
  | "centroid"
    { if (!ActAuxiliaryQualifier3(P, $$, &$1)) YYABORT; }
  ;

storage_qualifier
  : "const"
    { if (!ActStorageQualifier1(P, $$, &$1)) YYABORT; }
  | "attribute"
    { if (!ActStorageQualifier2(P, $$, &$1)) YYABORT; }
  | "in"
    { if (!ActStorageQualifier3(P, $$, &$1)) YYABORT; }
  | "out"
    { if (!ActStorageQualifier4(P, $$, &$1)) YYABORT; }
  | "inout"
    { if (!ActStorageQualifier5(P, $$, &$1)) YYABORT; }
  | "varying"
    { if (!ActStorageQualifier6(P, $$, &$1)) YYABORT; }
  | "uniform"
    { if (!ActStorageQualifier7(P, $$, &$1)) YYABORT; }
  | "buffer"
    { if (!ActStorageQualifier8(P, $$, &$1)) YYABORT; }
  | "__pixel_localEXT"
    { if (!ActStorageQualifier9(P, $$, &$1)) YYABORT; }
  | "__pixel_local_outEXT"
    { if (!ActStorageQualifier10(P, $$, &$1)) YYABORT; }
  | "__pixel_local_inEXT"
    { if (!ActStorageQualifier11(P, $$, &$1)) YYABORT; }
  | "shared"
    { if (!ActStorageQualifier12(P, $$, &$1)) YYABORT; }
  | "coherent"
    { if (!ActStorageQualifier13(P, $$, &$1)) YYABORT; }
  | "volatile"
    { if (!ActStorageQualifier14(P, $$, &$1)) YYABORT; }
  | "restrict"
    { if (!ActStorageQualifier15(P, $$, &$1)) YYABORT; }
  | "readonly"
    { if (!ActStorageQualifier16(P, $$, &$1)) YYABORT; }
  | "writeonly"
    { if (!ActStorageQualifier17(P, $$, &$1)) YYABORT; }
  | "subroutine"
    { if (!ActStorageQualifier18(P, $$, &$1)) YYABORT; }
  | "subroutine" "(" type_name_list ")"
    { if (!ActStorageQualifier19(P, $$, &$1)) YYABORT; }
  ;

type_name_list
  : %empty
    { if (!ActTypeNameList1(P, $$, nullptr)) YYABORT; }
  | TYPE_NAME
    { if (!ActTypeNameList2(P, $$, &$1)) YYABORT; }
  | type_name_list "," TYPE_NAME
    { if (!ActTypeNameList3(P, $$, &$1)) YYABORT; }
  ;

type_specifier_no_array
  : type_specifier_nonarray
    { if (!ActTypeSpecifierNoArray1(P, $$, &$1)) YYABORT; }
  ;

type_specifier
  : type_specifier_no_array
    { if (!ActTypeSpecifier1(P, $$, &$1)) YYABORT; }
  | type_specifier_nonarray array_specifier
    { if (!ActTypeSpecifier2(P, $$, &$1)) YYABORT; }
  ;

type_specifier_nonarray
  : "void"
    { if (!ActTypeSpecifierNonarray1(P, $$, &$1)) YYABORT; }
  | "double"
    { if (!ActTypeSpecifierNonarray2(P, $$, &$1)) YYABORT; }
  | "float"
    { if (!ActTypeSpecifierNonarray3(P, $$, &$1)) YYABORT; }
  | "int"
    { if (!ActTypeSpecifierNonarray4(P, $$, &$1)) YYABORT; }
  | "bool"
    { if (!ActTypeSpecifierNonarray5(P, $$, &$1)) YYABORT; }
  | "dvec2"
    { if (!ActTypeSpecifierNonarray6(P, $$, &$1)) YYABORT; }
  | "dvec3"
    { if (!ActTypeSpecifierNonarray7(P, $$, &$1)) YYABORT; }
  | "dvec4"
    { if (!ActTypeSpecifierNonarray8(P, $$, &$1)) YYABORT; }
  | "vec2"
    { if (!ActTypeSpecifierNonarray9(P, $$, &$1)) YYABORT; }
  | "vec3"
    { if (!ActTypeSpecifierNonarray10(P, $$, &$1)) YYABORT; }
  | "vec4"
    { if (!ActTypeSpecifierNonarray11(P, $$, &$1)) YYABORT; }
  | "bvec2"
    { if (!ActTypeSpecifierNonarray12(P, $$, &$1)) YYABORT; }
  | "bvec3"
    { if (!ActTypeSpecifierNonarray13(P, $$, &$1)) YYABORT; }
  | "bvec4"
    { if (!ActTypeSpecifierNonarray14(P, $$, &$1)) YYABORT; }
  | "ivec2"
    { if (!ActTypeSpecifierNonarray15(P, $$, &$1)) YYABORT; }
  | "ivec3"
    { if (!ActTypeSpecifierNonarray16(P, $$, &$1)) YYABORT; }
  | "ivec4"
    { if (!ActTypeSpecifierNonarray17(P, $$, &$1)) YYABORT; }
  | "dmat2"
    { if (!ActTypeSpecifierNonarray18(P, $$, &$1)) YYABORT; }
  | "dmat3"
    { if (!ActTypeSpecifierNonarray19(P, $$, &$1)) YYABORT; }
  | "dmat4"
    { if (!ActTypeSpecifierNonarray20(P, $$, &$1)) YYABORT; }
  | "mat2"
    { if (!ActTypeSpecifierNonarray21(P, $$, &$1)) YYABORT; }
  | "mat3"
    { if (!ActTypeSpecifierNonarray22(P, $$, &$1)) YYABORT; }
  | "mat4"
    { if (!ActTypeSpecifierNonarray23(P, $$, &$1)) YYABORT; }
  | "sampler2D"
    { if (!ActTypeSpecifierNonarray24(P, $$, &$1)) YYABORT; }
  | "sampler3D"
    { if (!ActTypeSpecifierNonarray25(P, $$, &$1)) YYABORT; }
  | "samplerCube"
    { if (!ActTypeSpecifierNonarray26(P, $$, &$1)) YYABORT; }
  | "sampler2DRect"
    { if (!ActTypeSpecifierNonarray27(P, $$, &$1)) YYABORT; }
  | "isampler2DRect"
    { if (!ActTypeSpecifierNonarray28(P, $$, &$1)) YYABORT; }
  | "usampler2DRect"
    { if (!ActTypeSpecifierNonarray29(P, $$, &$1)) YYABORT; }
  | "sampler2DRectShadow"
    { if (!ActTypeSpecifierNonarray30(P, $$, &$1)) YYABORT; }
  | "samplerBuffer"
    { if (!ActTypeSpecifierNonarray31(P, $$, &$1)) YYABORT; }
  | "isamplerBuffer"
    { if (!ActTypeSpecifierNonarray32(P, $$, &$1)) YYABORT; }
  | "usamplerBuffer"
    { if (!ActTypeSpecifierNonarray33(P, $$, &$1)) YYABORT; }
  | "sampler2DMS"
    { if (!ActTypeSpecifierNonarray34(P, $$, &$1)) YYABORT; }
  | "isampler2DMS"
    { if (!ActTypeSpecifierNonarray35(P, $$, &$1)) YYABORT; }
  | "usampler2DMS"
    { if (!ActTypeSpecifierNonarray36(P, $$, &$1)) YYABORT; }
  | "sampler2DMSArray"
    { if (!ActTypeSpecifierNonarray37(P, $$, &$1)) YYABORT; }
  | "isampler2DMSArray"
    { if (!ActTypeSpecifierNonarray38(P, $$, &$1)) YYABORT; }
  | "usampler2DMSArray"
    { if (!ActTypeSpecifierNonarray39(P, $$, &$1)) YYABORT; }
  | "samplerExternalOES"
    { if (!ActTypeSpecifierNonarray40(P, $$, &$1)) YYABORT; }
  | "__samplerExternal2DY2YEXT"
    { if (!ActTypeSpecifierNonarray41(P, $$, &$1)) YYABORT; }
  | "yuvCscStandardEXT"
    { if (!ActTypeSpecifierNonarray42(P, $$, &$1)) YYABORT; }
  | "sampler1D"
    { if (!ActTypeSpecifierNonarray43(P, $$, &$1)) YYABORT; }
  | "dmat2x3"
    { if (!ActTypeSpecifierNonarray44(P, $$, &$1)) YYABORT; }
  | "dmat2x4"
    { if (!ActTypeSpecifierNonarray45(P, $$, &$1)) YYABORT; }
  | "dmat3x2"
    { if (!ActTypeSpecifierNonarray46(P, $$, &$1)) YYABORT; }
  | "dmat3x4"
    { if (!ActTypeSpecifierNonarray47(P, $$, &$1)) YYABORT; }
  | "dmat4x2"
    { if (!ActTypeSpecifierNonarray48(P, $$, &$1)) YYABORT; }
  | "dmat4x3"
    { if (!ActTypeSpecifierNonarray49(P, $$, &$1)) YYABORT; }
  | "mat2x3"
    { if (!ActTypeSpecifierNonarray50(P, $$, &$1)) YYABORT; }
  | "mat2x4"
    { if (!ActTypeSpecifierNonarray51(P, $$, &$1)) YYABORT; }
  | "mat3x2"
    { if (!ActTypeSpecifierNonarray52(P, $$, &$1)) YYABORT; }
  | "mat3x4"
    { if (!ActTypeSpecifierNonarray53(P, $$, &$1)) YYABORT; }
  | "mat4x2"
    { if (!ActTypeSpecifierNonarray54(P, $$, &$1)) YYABORT; }
  | "mat4x3"
    { if (!ActTypeSpecifierNonarray55(P, $$, &$1)) YYABORT; }
  | "sampler1DShadow"
    { if (!ActTypeSpecifierNonarray56(P, $$, &$1)) YYABORT; }
  | "sampler2DShadow"
    { if (!ActTypeSpecifierNonarray57(P, $$, &$1)) YYABORT; }
  | "uint"
    { if (!ActTypeSpecifierNonarray58(P, $$, &$1)) YYABORT; }
  | "uvec2"
    { if (!ActTypeSpecifierNonarray59(P, $$, &$1)) YYABORT; }
  | "uvec3"
    { if (!ActTypeSpecifierNonarray60(P, $$, &$1)) YYABORT; }
  | "uvec4"
    { if (!ActTypeSpecifierNonarray61(P, $$, &$1)) YYABORT; }
  | "isampler1D"
    { if (!ActTypeSpecifierNonarray62(P, $$, &$1)) YYABORT; }
  | "isampler2D"
    { if (!ActTypeSpecifierNonarray63(P, $$, &$1)) YYABORT; }
  | "isampler3D"
    { if (!ActTypeSpecifierNonarray64(P, $$, &$1)) YYABORT; }
  | "isamplerCube"
    { if (!ActTypeSpecifierNonarray65(P, $$, &$1)) YYABORT; }
  | "usampler1D"
    { if (!ActTypeSpecifierNonarray66(P, $$, &$1)) YYABORT; }
  | "usampler2D"
    { if (!ActTypeSpecifierNonarray67(P, $$, &$1)) YYABORT; }
  | "usampler3D"
    { if (!ActTypeSpecifierNonarray68(P, $$, &$1)) YYABORT; }
  | "usamplerCube"
    { if (!ActTypeSpecifierNonarray69(P, $$, &$1)) YYABORT; }
  | "sampler1DArray"
    { if (!ActTypeSpecifierNonarray70(P, $$, &$1)) YYABORT; }
  | "sampler2DArray"
    { if (!ActTypeSpecifierNonarray71(P, $$, &$1)) YYABORT; }
  | "isampler1DArray"
    { if (!ActTypeSpecifierNonarray72(P, $$, &$1)) YYABORT; }
  | "isampler2DArray"
    { if (!ActTypeSpecifierNonarray73(P, $$, &$1)) YYABORT; }
  | "usampler1DArray"
    { if (!ActTypeSpecifierNonarray74(P, $$, &$1)) YYABORT; }
  | "usampler2DArray"
    { if (!ActTypeSpecifierNonarray75(P, $$, &$1)) YYABORT; }
  | "sampler1DArrayShadow"
    { if (!ActTypeSpecifierNonarray76(P, $$, &$1)) YYABORT; }
  | "sampler2DArrayShadow"
    { if (!ActTypeSpecifierNonarray77(P, $$, &$1)) YYABORT; }
  | "samplerCubeShadow"
    { if (!ActTypeSpecifierNonarray78(P, $$, &$1)) YYABORT; }
  | "samplerCubeArray"
    { if (!ActTypeSpecifierNonarray79(P, $$, &$1)) YYABORT; }
  | "samplerCubeArrayShadow"
    { if (!ActTypeSpecifierNonarray80(P, $$, &$1)) YYABORT; }
  | "isamplerCubeArray"
    { if (!ActTypeSpecifierNonarray81(P, $$, &$1)) YYABORT; }
  | "usamplerCubeArray"
    { if (!ActTypeSpecifierNonarray82(P, $$, &$1)) YYABORT; }
  | "image2D"
    { if (!ActTypeSpecifierNonarray83(P, $$, &$1)) YYABORT; }
  | "iimage2D"
    { if (!ActTypeSpecifierNonarray84(P, $$, &$1)) YYABORT; }
  | "uimage2D"
    { if (!ActTypeSpecifierNonarray85(P, $$, &$1)) YYABORT; }
  | "image3D"
    { if (!ActTypeSpecifierNonarray86(P, $$, &$1)) YYABORT; }
  | "iimage3D"
    { if (!ActTypeSpecifierNonarray87(P, $$, &$1)) YYABORT; }
  | "uimage3D"
    { if (!ActTypeSpecifierNonarray88(P, $$, &$1)) YYABORT; }
  | "imageCube"
    { if (!ActTypeSpecifierNonarray89(P, $$, &$1)) YYABORT; }
  | "iimageCube"
    { if (!ActTypeSpecifierNonarray90(P, $$, &$1)) YYABORT; }
  | "uimageCube"
    { if (!ActTypeSpecifierNonarray91(P, $$, &$1)) YYABORT; }
  | "image2DArray"
    { if (!ActTypeSpecifierNonarray92(P, $$, &$1)) YYABORT; }
  | "iimage2DArray"
    { if (!ActTypeSpecifierNonarray93(P, $$, &$1)) YYABORT; }
  | "uimage2DArray"
    { if (!ActTypeSpecifierNonarray94(P, $$, &$1)) YYABORT; }
  | "image2DMS"
    { if (!ActTypeSpecifierNonarray95(P, $$, &$1)) YYABORT; }
  | "iimage2DMS"
    { if (!ActTypeSpecifierNonarray96(P, $$, &$1)) YYABORT; }
  | "uimage2DMS"
    { if (!ActTypeSpecifierNonarray97(P, $$, &$1)) YYABORT; }
  | "image2DMSArray"
    { if (!ActTypeSpecifierNonarray98(P, $$, &$1)) YYABORT; }
  | "iimage2DMSArray"
    { if (!ActTypeSpecifierNonarray99(P, $$, &$1)) YYABORT; }
  | "uimage2DMSArray"
    { if (!ActTypeSpecifierNonarray100(P, $$, &$1)) YYABORT; }
  | "image1D"
    { if (!ActTypeSpecifierNonarray101(P, $$, &$1)) YYABORT; }
  | "iimage1D"
    { if (!ActTypeSpecifierNonarray102(P, $$, &$1)) YYABORT; }
  | "uimage1D"
    { if (!ActTypeSpecifierNonarray103(P, $$, &$1)) YYABORT; }
  | "image2DRect"
    { if (!ActTypeSpecifierNonarray104(P, $$, &$1)) YYABORT; }
  | "iimage2DRect"
    { if (!ActTypeSpecifierNonarray105(P, $$, &$1)) YYABORT; }
  | "uimage2DRect"
    { if (!ActTypeSpecifierNonarray106(P, $$, &$1)) YYABORT; }
  | "imageBuffer"
    { if (!ActTypeSpecifierNonarray107(P, $$, &$1)) YYABORT; }
  | "iimageBuffer"
    { if (!ActTypeSpecifierNonarray108(P, $$, &$1)) YYABORT; }
  | "uimageBuffer"
    { if (!ActTypeSpecifierNonarray109(P, $$, &$1)) YYABORT; }
  | "image1DArray"
    { if (!ActTypeSpecifierNonarray110(P, $$, &$1)) YYABORT; }
  | "iimage1DArray"
    { if (!ActTypeSpecifierNonarray111(P, $$, &$1)) YYABORT; }
  | "uimage1DArray"
    { if (!ActTypeSpecifierNonarray112(P, $$, &$1)) YYABORT; }
  | "imageCubeArray"
    { if (!ActTypeSpecifierNonarray113(P, $$, &$1)) YYABORT; }
  | "iimageCubeArray"
    { if (!ActTypeSpecifierNonarray114(P, $$, &$1)) YYABORT; }
  | "uimageCubeArray"
    { if (!ActTypeSpecifierNonarray115(P, $$, &$1)) YYABORT; }
  | "atomic_uint"
    { if (!ActTypeSpecifierNonarray116(P, $$, &$1)) YYABORT; }
  | TYPE_NAME
    { if (!ActTypeSpecifierNonarray117(P, $$, &$1)) YYABORT; }
  | struct_specifier
    { if (!ActTypeSpecifierNonarray118(P, $$, &$1)) YYABORT; }
  ;

precision_qualifier
  : "highp"
    { if (!ActPrecisionQualifier1(P, $$, &$1)) YYABORT; }
  | "mediump"
    { if (!ActPrecisionQualifier2(P, $$, &$1)) YYABORT; }
  | "lowp"
    { if (!ActPrecisionQualifier3(P, $$, &$1)) YYABORT; }
  ;

struct_specifier
  : "struct" struct_name "{" struct_declaration_list "}"
    { if (!ActStructSpecifier1(P, $$, &$1)) YYABORT; }
  ;

struct_name
  : %empty
    { if (!ActStructName1(P, $$, nullptr)) YYABORT; }
  | IDENTIFIER
    { if (!ActStructName2(P, $$, &$1)) YYABORT; }
  ;

struct_declaration_list
  : struct_declaration
    { if (!ActStructDeclarationList1(P, $$, &$1)) YYABORT; }
  | struct_declaration_list struct_declaration
    { if (!ActStructDeclarationList2(P, $$, &$1)) YYABORT; }
  ;

struct_declaration
  : type_specifier struct_declarator_list ";"
    { if (!ActStructDeclaration1(P, $$, &$1)) YYABORT; }
  | type_qualifier type_specifier struct_declarator_list ";"
    { if (!ActStructDeclaration2(P, $$, &$1)) YYABORT; }
  ;

struct_declarator_list
  : struct_declarator
    { if (!ActStructDeclaratorList1(P, $$, &$1)) YYABORT; }
  | struct_declarator_list "," struct_declarator
    { if (!ActStructDeclaratorList2(P, $$, &$1)) YYABORT; }
  ;

struct_declarator
  : IDENTIFIER
    { if (!ActStructDeclarator1(P, $$, &$1)) YYABORT; }
  | IDENTIFIER array_specifier
    { if (!ActStructDeclarator2(P, $$, &$1)) YYABORT; }
  ;

initializer_list
  : initializer
    { if (!ActInitializerList1(P, $$, &$1)) YYABORT; }
  | initializer_list "," initializer
    { if (!ActInitializerList2(P, $$, &$1)) YYABORT; }
  ;

initializer
  : assignment_expression
    { if (!ActInitializer1(P, $$, &$1)) YYABORT; }
  | "{" initializer_list "}"
    { if (!ActInitializer2(P, $$, &$1)) YYABORT; }
  | "{" initializer_list "," "}"
    { if (!ActInitializer3(P, $$, &$1)) YYABORT; }
  ;

declaration_statement
  : declaration
    { if (!ActDeclarationStatement1(P, $$, &$1)) YYABORT; }
  ;

statement
  : compound_statement
    { if (!ActStatement1(P, $$, &$1)) YYABORT; }
  | simple_statement
    { if (!ActStatement2(P, $$, &$1)) YYABORT; }
  ;

simple_statement
  : declaration_statement
    { if (!ActSimpleStatement1(P, $$, &$1)) YYABORT; }
  | expression_statement
    { if (!ActSimpleStatement2(P, $$, &$1)) YYABORT; }
  | iteration_statement
    { if (!ActSimpleStatement3(P, $$, &$1)) YYABORT; }
  | jump_statement
    { if (!ActSimpleStatement4(P, $$, &$1)) YYABORT; }
  | selection_statement
    { if (!ActSimpleStatement5(P, $$, &$1)) YYABORT; }
  | switch_statement
    { if (!ActSimpleStatement6(P, $$, &$1)) YYABORT; }
  | case_label
    { if (!ActSimpleStatement7(P, $$, &$1)) YYABORT; }
  ;

switch_condition
  : "(" expression ")"
    { if (!ActSwitchCondition1(P, $$, &$1)) YYABORT; }
  ;

switch_statement
  : "switch" switch_condition "{" switch_body "}"
    { if (!ActSwitchStatement1(P, $$, &$1)) YYABORT; }
  ;

switch_body
  : empty
    { if (!ActSwitchBody1(P, $$, &$1)) YYABORT; }
  | statement_list
    { if (!ActSwitchBody2(P, $$, &$1)) YYABORT; }
  ;

case_label
  : "case" constant_expression ":"
    { if (!ActCaseLabel1(P, $$, &$1)) YYABORT; }
  | "default" ":"
    { if (!ActCaseLabel2(P, $$, &$1)) YYABORT; }
  ;

block_open
  : "{"
    { if (!ActBlockOpen1(P, $$, &$1)) YYABORT; }
  ;

compound_statement
  : "{" "}"
    { if (!ActCompoundStatement1(P, $$, &$1)) YYABORT; }
  | block_open statement_list "}"
    { if (!ActCompoundStatement2(P, $$, &$1)) YYABORT; }
  ;

statement_no_new_scope
  : compound_statement_no_new_scope
    { if (!ActStatementNoNewScope1(P, $$, &$1)) YYABORT; }
  | simple_statement
    { if (!ActStatementNoNewScope2(P, $$, &$1)) YYABORT; }
  ;

compound_statement_no_new_scope
  : "{" "}"
    { if (!ActCompoundStatementNoNewScope1(P, $$, &$1)) YYABORT; }
  | "{" statement_list "}"
    { if (!ActCompoundStatementNoNewScope2(P, $$, &$1)) YYABORT; }
  ;

statement_list
  : statement
    { if (!ActStatementList1(P, $$, &$1)) YYABORT; }
  | statement_list statement
    { if (!ActStatementList2(P, $$, &$1)) YYABORT; }
  ;

expression_statement
  : ";"
    { if (!ActExpressionStatement1(P, $$, &$1)) YYABORT; }
  | expression ";"
    { if (!ActExpressionStatement2(P, $$, &$1)) YYABORT; }
  ;

selection_statement
  : "if" "(" selection_scope_open expression ")" selection_rest_statement
    { if (!ActSelectionStatement1(P, $$, &$1)) YYABORT; }
  ;

selection_scope_open
  : %empty
    { if (!ActSelectionScopeOpen1(P, $$, nullptr)) YYABORT; }
  ;

selection_rest_statement
  : statement "else" statement
    { if (!ActSelectionRestStatement1(P, $$, &$1)) YYABORT; }
  | statement
    { if (!ActSelectionRestStatement2(P, $$, &$1)) YYABORT; }
  ;

condition
  : expression
    { if (!ActCondition1(P, $$, &$1)) YYABORT; }
  | condition_declarator "=" initializer
    { if (!ActCondition2(P, $$, &$1)) YYABORT; }
  ;

condition_declarator
  : fully_specified_type IDENTIFIER
    { if (!ActConditionDeclarator1(P, $$, &$1)) YYABORT; }
  ;

iteration_statement
  : "while" "(" loop_open condition ")" statement_no_new_scope loop_close
    { if (!ActIterationStatement1(P, $$, &$1)) YYABORT; }
  | "do" loop_open statement loop_close "while" "(" expression ")" ";"
    { if (!ActIterationStatement2(P, $$, &$1)) YYABORT; }
  | "for" "(" loop_open for_init_statement for_condition for_increment ")" statement_no_new_scope loop_close
    { if (!ActIterationStatement3(P, $$, &$1)) YYABORT; }
  ;

loop_open
  : %empty
    { if (!ActLoopOpen1(P, $$, nullptr)) YYABORT; }
  ;

loop_close
  : %empty
    { if (!ActLoopClose1(P, $$, nullptr)) YYABORT; }
  ;

for_init_statement
  : expression_statement
    { if (!ActForInitStatement1(P, $$, &$1)) YYABORT; }
  | declaration_statement
    { if (!ActForInitStatement2(P, $$, &$1)) YYABORT; }
  ;

for_condition
  : condition_opt ";"
    { if (!ActForCondition1(P, $$, &$1)) YYABORT; }
  ;

for_increment
  : empty
    { if (!ActForIncrement1(P, $$, &$1)) YYABORT; }
  | expression
    { if (!ActForIncrement2(P, $$, &$1)) YYABORT; }
  ;

empty
  : %empty
    { if (!ActEmpty1(P, $$, nullptr)) YYABORT; }
  ;

condition_opt
  : empty
    { if (!ActConditionOpt1(P, $$, &$1)) YYABORT; }
  | condition
    { if (!ActConditionOpt2(P, $$, &$1)) YYABORT; }
  ;

jump_statement
  : "continue" ";"
    { if (!ActJumpStatement1(P, $$, &$1)) YYABORT; }
  | "break" ";"
    { if (!ActJumpStatement2(P, $$, &$1)) YYABORT; }
  | "return" ";"
    { if (!ActJumpStatement3(P, $$, &$1)) YYABORT; }
  | "return" expression ";"
    { if (!ActJumpStatement4(P, $$, &$1)) YYABORT; }
  | "discard" ";"
    { if (!ActJumpStatement5(P, $$, &$1)) YYABORT; }
  ;

translation_unit
  : external_declaration
    { if (!ActTranslationUnit1(P, $$, &$1)) YYABORT; }
  | translation_unit external_declaration
    { if (!ActTranslationUnit2(P, $$, &$1)) YYABORT; }
  ;

external_declaration
  : function_definition
    { if (!ActExternalDeclaration1(P, $$, &$1)) YYABORT; }
  | declaration
    { if (!ActExternalDeclaration2(P, $$, &$1)) YYABORT; }
  | VERSION_MARKER
    { if (!ActExternalDeclaration3(P, $$, &$1)) YYABORT; }
  | EXTENSION_STATE INTCONSTANT
    { if (!ActExternalDeclaration4(P, $$, &$1)) YYABORT; }
  | ";"
    { if (!ActExternalDeclaration5(P, $$, &$1)) YYABORT; }
  ;

function_definition_prototype
  : function_prototype
    { if (!ActFunctionDefinitionPrototype1(P, $$, &$1)) YYABORT; }
  ;

function_definition
  : function_definition_prototype compound_statement_no_new_scope
    { if (!ActFunctionDefinition1(P, $$, &$1)) YYABORT; }
  ;

%%

namespace pxc {

int runGLSLParser(ParseContext *Context) { return glslpparse(Context); }

} // namespace pxc
