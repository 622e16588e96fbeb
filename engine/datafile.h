// The engine's data-file reader: every sprite library, palette and font file
// is read through a DataFile record, so that each may be stored plain or as
// "HUC" members (a static prefix code with a run escape) without the loaders
// knowing which. The record's decoding state and the decoder live in
// engine/datafile_core.h; this unit binds it to the run time's files.
//
// Failures: opening sets DataFileStatus to 3; closing sets 4 (file not open)
// or 255 (another I/O error); errors of the block reads stay pending in the
// run time's I/O result for the caller to test. Nothing here clears
// DataFileStatus: callers set it back to 0 after handling an error.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/datafile_core.h"
#include "platform/runtime/runtime.h"

namespace engine {

using datafile::EscapeByte;

// One open data file; owned by the loader that reads it.
struct DataFile : datafile::DataFileCore {
  rt::File File;  // the underlying file
};

inline constexpr uint8_t kDataFileOpenFailed = 3;
inline constexpr uint8_t kDataFileNotOpen = 4;
inline constexpr uint8_t kDataFileCloseFailed = 255;

// Last error of the reader; shared by all records.
extern uint8_t DataFileStatus;

// Binds the record to a path (already completed by ResolveDataPath); opens
// nothing.
void AssignDataFile(DataFile& df, std::string_view path);
// Opens the file and reads the first member header.
void OpenDataFile(DataFile& df);
// Decoded length of the current member (the file's length when plain).
int32_t DataFileSize(const DataFile& df);
// Stores `count` decoded bytes at `dest`, in order. A record that is not open
// stores zeros and touches no file.
void ReadDataBytes(DataFile& df, void* dest, uint16_t count);
uint8_t ReadDataByte(DataFile& df);
bool EndOfMemberData(const DataFile& df);
bool EndOfDataFile(DataFile& df);
// Continues at the next byte boundary with the member header found there.
void StartNextMember(DataFile& df);
// Closes the file and releases the code tree; see the status rules above.
void CloseDataFile(DataFile& df);

}  // namespace engine
