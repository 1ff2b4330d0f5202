//===- PolyvexListing.h - Text form of written programs ---------*- C++ -*-===//
//
// A deterministic text form of what the Polyvex writer hands on: a
// ComputeProgram's program-scope globals, data block and relocations, and
// per ComputeKernel record its scalar fields, its tables and one line per
// PolyvexInst, named by the back end's mnemonic. No address is printed, so two runs over the same
// input give the same text. A structural check of the instruction records (their links, and their
// opcodes against the back end's descriptions) comes with it; tests run it over every record they
// make.
//
// Not part of the compiler library: tests, pxopt and pxc link it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "compute_program.h"
#include "kld_polyvex.h"

#include <string>
#include <vector>

namespace pxc::listing {

// Where one offset has an OpenCL and a graphics meaning, the records of one
// program are read one way.
enum class RecordFlavour { OpenCL, Graphics };

// The whole program, then its structural problems, one "problem:" line each.
// Long tables (the input ranges) print as a summary unless Verbose.
std::string listProgram(const ComputeProgram &Program, RecordFlavour Flavour, bool Verbose = false);

// One record: its scalar fields, its tables and its instructions.
std::string listKernel(const ComputeKernel &Kernel, RecordFlavour Flavour, bool Verbose = false);

// One line per record of Insts, following the next links from the first;
// null gives "insts none".
std::string listInsts(const PolyvexInst *Insts);

// What is wrong with the instruction records: links that do not follow the
// array, opcodes the back end does not know, destinations and sources an
// opcode does not take, a function that does not end in a return. Empty
// when the records are sound (also for null).
std::vector<std::string> checkInsts(const PolyvexInst *Insts);

// checkInsts over every record of the program, each message prefixed with
// "kernel <index>: ".
std::vector<std::string> checkProgram(const ComputeProgram &Program);

// Reads back the records a program's hardware code serialises (the layout
// is in kld_polyvex.h), linked in order: the records the back end
// received. Records is empty unless the result is Done.
enum class CodeReadBack { Done, None, Unreadable, Truncated };
CodeReadBack readHardwareCode(const PolyvexHwProgram &Hw, std::vector<PolyvexInst> &Records);

} // namespace pxc::listing
