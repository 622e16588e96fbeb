/*
 * Decodes a data file held in memory with the engine's decoder core, collecting the bytes, an
 * entry for each member and the first error. Unpack makes a Walker for a single Run, which
 * alternates between reading a member or record and moving to the next member until the file ends
 * or an error is set. What was decoded before an error stays in the result.
 */
#include "tools/huc/huc_reader.h"

#include <memory>

#include "engine/datafile_core.h"
#include "engine/sprite_layout.h"

namespace huc {
namespace {

// Output grows by at most this much between end-of-file checks, so a huge declared length in a
// short file is not allocated up front.
constexpr uint32_t kSlice = 4096;
using sprite_layout::kHeaderSize;

class Walker {
 public:
  explicit Walker(std::span<const uint8_t> file)
      : df_(std::make_unique<datafile::DataFileCore>()), src_(file.data(), file.size()) {}

  Unpacked Run(Walk walk) {
    datafile::StartReading(*df_, src_);
    BeginMember(0);
    while (!datafile::EndOfDataFile(*df_, src_) && out_.error.empty()) {
      if (walk == Walk::kMembers) {
        ReadMember();
      } else {
        ReadRecord();
      }
      if (!out_.error.empty() || datafile::EndOfDataFile(*df_, src_)) break;
      // In a record walk a plain member holds one record, while a compressed one may hold several
      // and is left only when its data is used up.
      if (walk == Walk::kMembers || !df_->Compressed || datafile::EndOfMemberData(*df_)) {
        const int32_t next = datafile::NextMemberPos(*df_, src_);
        datafile::StartNextMember(*df_, src_);
        BeginMember(next);
      }
    }
    return std::move(out_);
  }

 private:
  void BeginMember(int32_t offset) {
    out_.members.push_back({offset, df_->Compressed, 0, df_->DataSize, df_->EndBit});
  }

  // The reader has used up the file's bits and `count` bytes are more
  // than its pending run still delivers.
  bool PastEnd(int64_t count) const {
    return count > df_->RunCount && datafile::CurrentFilePos(*df_, src_) >= src_.Length();
  }

  // Reads `count` bytes in slices, stopping when a compressed member's data
  // would run past the end of the file.
  bool Read(int64_t count) {
    while (count > 0) {
      if (df_->Compressed && PastEnd(count)) {
        out_.error = "member data runs past the end of the file";
        return false;
      }
      const uint32_t n = count < kSlice ? static_cast<uint32_t>(count) : kSlice;
      const size_t at = out_.data.size();
      out_.data.resize(at + n);
      datafile::ReadDataBytes(*df_, src_, out_.data.data() + at, n);
      out_.members.back().decoded_bytes += n;
      count -= n;
    }
    return true;
  }

  void ReadMember() {
    if (df_->Compressed) {
      // A negative declared size counts as empty.
      Read(df_->DataSize > 0 ? df_->DataSize : 0);
    } else {
      Read(static_cast<int64_t>(df_->FileSizeAtOpen) - datafile::CurrentFilePos(*df_, src_));
    }
  }

  void ReadRecord() {
    const size_t start = out_.data.size();
    if (!Read(kHeaderSize)) return;
    // The view points into out_.data, which the next Read may reallocate, so it is made after the
    // header is read and not used after the last Read.
    const sprite_layout::RecordView record(out_.data.data() + start);
    if (!record.HasSignature()) {
      out_.error = "record without the QZ signature at decoded byte " + std::to_string(start);
      return;
    }
    const uint32_t size = record.RecordSize();
    if (size < kHeaderSize || size > sprite_layout::kMaxRecordSize) {
      out_.error = "record size " + std::to_string(size) + " out of range";
      return;
    }
    // The size includes the header already read; the range check above keeps this subtraction from
    // wrapping.
    Read(size - kHeaderSize);
  }

  std::unique_ptr<datafile::DataFileCore> df_;
  datafile::MemorySource src_;
  Unpacked out_;
};

}  // namespace

Unpacked Unpack(std::span<const uint8_t> file, Walk walk) { return Walker(file).Run(walk); }

}  // namespace huc
