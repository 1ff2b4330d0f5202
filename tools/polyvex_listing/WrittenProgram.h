//===- WrittenProgram.h - Own what the writer puts into a program -*- C++ -*-===//
//
// The OpenCL runtime owns a ComputeProgram and what the writer stores in it.
// Tests and the tools play that owner: they give a target machine a fresh
// program and release the records, names, instructions and program-scope
// tables the writer put there.
//
// Not part of the compiler library: tests, pxopt and pxc link it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "PolyvexListing.h"
#include "compute_program.h"

#include <optional>

namespace pxc::listing {

// Frees what the writer put into P: the records with their names and
// instructions, and the program-scope tables. Other fields stay.
// Releases the program's blocks and, in each record, the tables it holds
// at the places both kinds of record share.
void releaseWrittenProgram(ComputeProgram &P);
// The same with the tables of one kind of record as well.
void releaseWrittenProgram(ComputeProgram &P, RecordFlavour Flavour);
// The record array and the program-scope blocks only.
void releaseProgramBlocks(ComputeProgram &P);

// A zero-filled program for a target machine's outputProgram, released
// when it goes: the shared tables only, or those of a kind of record too.
struct OwnedProgram {
  ComputeProgram Program = ComputeProgram();

  OwnedProgram() = default;
  explicit OwnedProgram(RecordFlavour Flavour) : Flavour(Flavour) {}
  OwnedProgram(const OwnedProgram &) = delete;
  OwnedProgram &operator=(const OwnedProgram &) = delete;
  ~OwnedProgram() {
    if (Flavour)
      releaseWrittenProgram(Program, *Flavour);
    else
      releaseWrittenProgram(Program);
  }

private:
  std::optional<RecordFlavour> Flavour;
};

} // namespace pxc::listing
