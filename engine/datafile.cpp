/*
 * Connects the decoder core to the run time's files. Reading calls wrap the record's File in a
 * short-lived RunTimeSource and hand it to the core together with the record, which keeps all
 * decoding state between calls. A record is assigned, opened, read member by member and closed.
 * DataFileStatus is shared, so an error left there by one record also stops CloseDataFile for
 * another until a caller resets it.
 */
#include "engine/datafile.h"

namespace engine {

uint8_t DataFileStatus = 0;

namespace {

constexpr uint16_t kFileNotOpen = 103;

// The record's file seen as a block source of the decoder core.
class RunTimeSource {
 public:
  explicit RunTimeSource(rt::File& file) : file_(file) {}
  bool HasMoreBytes() { return rt::FilePos(file_) < rt::FileSize(file_); }
  uint16_t ReadBlock(uint8_t* dest, uint16_t count) {
    // A short last block is normal; the core keeps this count as BufferCount and works out file
    // positions from it.
    uint16_t delivered = 0;
    rt::BlockRead(file_, dest, count, &delivered);
    return delivered;
  }
  int32_t Position() { return static_cast<int32_t>(rt::FilePos(file_)); }
  int32_t Length() { return static_cast<int32_t>(rt::FileSize(file_)); }
  void SeekTo(int32_t pos) { rt::Seek(file_, static_cast<uint32_t>(pos)); }

 private:
  rt::File& file_;
};

}  // namespace

void AssignDataFile(DataFile& df, std::string_view path) { rt::Assign(df.File, path); }

void OpenDataFile(DataFile& df) {
  // The open's own error stays pending in the I/O result for the caller.
  rt::Reset(df.File);
  if (!df.File.is_open) {
    // StartReading is skipped, so a fresh record keeps OpenForReading false and later reads store
    // zeros.
    DataFileStatus = kDataFileOpenFailed;
    return;
  }
  RunTimeSource src(df.File);
  datafile::StartReading(df, src);
}

int32_t DataFileSize(const DataFile& df) { return df.DataSize; }

void ReadDataBytes(DataFile& df, void* dest, uint16_t count) {
  RunTimeSource src(df.File);
  datafile::ReadDataBytes(df, src, static_cast<uint8_t*>(dest), count);
}

uint8_t ReadDataByte(DataFile& df) {
  uint8_t byte = 0;
  ReadDataBytes(df, &byte, 1);
  return byte;
}

bool EndOfMemberData(const DataFile& df) { return datafile::EndOfMemberData(df); }

bool EndOfDataFile(DataFile& df) {
  RunTimeSource src(df.File);
  return datafile::EndOfDataFile(df, src);
}

void StartNextMember(DataFile& df) {
  RunTimeSource src(df.File);
  datafile::StartNextMember(df, src);
}

void CloseDataFile(DataFile& df) {
  if (!df.OpenForReading) {
    DataFileStatus = kDataFileNotOpen;
    return;
  }
  if (DataFileStatus != 0) return;  // an error the caller has not handled yet
  rt::Close(df.File);
  const uint16_t error = rt::IOResult();
  if (error != 0) {
    DataFileStatus = error == kFileNotOpen ? kDataFileNotOpen : kDataFileCloseFailed;
    return;
  }
  // The nodes are part of the record, so this only unlinks them and resets the count.
  if (df.Compressed) datafile::FreeCodeTree(df);
}

}  // namespace engine
