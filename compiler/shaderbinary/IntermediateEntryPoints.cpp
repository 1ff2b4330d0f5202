//===- IntermediateEntryPoints.cpp - Exported intermediate coding ---------===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/IntermediateCodec.h"
#include "shaderbinary/ProgramRecords.h"
#include "shaderbinary/TableNames.h"

#include <cstdlib>

namespace pxc {
namespace qzmbs {

// Gathers the name pointer of every entry, in entry order, into an array of its own. The texts
// stay the table's, so the table must outlive this object. A missing table, a zero count or
// missing entries return before any allocation; only a failed calloc clears Valid.
TableNames::TableNames(const void *Table) {
  if (!Table)
    return;
  uint32_t Count = loadU32(Table, TO_EntryCount);
  const uint8_t *Entries = static_cast<const uint8_t *>(loadPointer(Table, TO_Entries));
  if (!Count || !Entries)
    return;
  Array = static_cast<const char **>(std::calloc(Count, sizeof(char *)));
  if (!Array) {
    Valid = false;
    return;
  }
  // An entry without a name still takes its slot, as null: a reference below the interface count
  // is an entry's index, so dropping one would shift all the later ones.
  for (uint32_t I = 0; I < Count; ++I)
    Array[I] =
        static_cast<const char *>(loadPointer(Entries + size_t(I) * InterfaceEntryBytes, EO_Name));
  View = {Array, Count};
}

TableNames::~TableNames() { std::free(Array); }

} // namespace qzmbs
} // namespace pxc

using namespace pxc::qzmbs;

extern "C" uint32_t GLSLWriteIntermediate(QZMBSStream *Stream, const GLSLIntermediate *Intermediate,
                                          const GLSLCompiledProgram *Program) {
  if (!Stream || !Intermediate)
    return QZMBS_BAD_VALUE;
  TableNames Names(Program ? loadPointer(Program, PO_InterfaceTable) : nullptr);
  if (!Names.valid())
    return QZMBS_SHORT_OR_NO_MEMORY;
  return writeIntermediate(*Stream, *Intermediate, Names.names());
}

extern "C" uint32_t GLSLDecodeIntermediate(QZMBSStream *Stream, const GLSLInterfaceTable *Table,
                                           GLSLIntermediate *Intermediate) {
  if (!Stream || !Intermediate)
    return QZMBS_BAD_VALUE;
  TableNames Names(Table);
  if (!Names.valid())
    return QZMBS_SHORT_OR_NO_MEMORY;
  return decodeIntermediate(*Stream, Names.names(), *Intermediate);
}

extern "C" uint32_t QZMBS_DecodeGLSLIntermediate(const QZMBSReaderCallbacks *Callbacks,
                                                 const GLSLInterfaceTable *Table,
                                                 GLSLIntermediate *Intermediate) {
  if (!Callbacks || !Intermediate || !Intermediate->buffer)
    return QZMBS_BAD_VALUE;
  QZMBSStream Stream;
  if (!makeReadStream(Stream, Intermediate->buffer, Intermediate->bufferLength,
                      Callbacks->allocateRaw, Callbacks->allocate, Callbacks->reallocate,
                      Callbacks->release))
    return QZMBS_SHORT_OR_NO_MEMORY;
  // The intermediate was written with its program's table, which the name
  // references count: without it none can be resolved.
  TableNames Names(Table);
  InterfaceNames Interface = Names.names();
  // A null table and a table with no entries both leave the constructor early, so this flag is
  // what tells them apart for the decoder.
  Interface.unknown = !Table;
  uint32_t Status = Names.valid() ? decodeIntermediate(Stream, Interface, *Intermediate)
                                  : uint32_t(QZMBS_SHORT_OR_NO_MEMORY);
  // A failed decode leaves the record raw, so nothing refers to what the stream allocated and it
  // is freed. After success the record holds the items and tokens, so only the tracking goes.
  if (Status != QZMBS_OK)
    freeTracked(Stream);
  else
    releaseTrackingStack(Stream);
  return Status;
}
