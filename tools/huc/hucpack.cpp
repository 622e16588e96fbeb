// hucpack: packs files into the engine's data-file members, unpacks any file
// the engine's reader reads, and lists a file's members.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/sprite_layout.h"
#include "tools/huc/huc_reader.h"
#include "tools/huc/huc_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kUsage =
    "Usage:\n"
    "  hucpack pack [--chunk N | --records] [--compress] OUTPUT INPUT...\n"
    "      Packs the inputs, one after the other, into OUTPUT. Each input is one\n"
    "      member, or one member per N bytes (--chunk), or one member per sprite\n"
    "      record (--records, for sprite and tile libraries). A member is stored\n"
    "      plain when compression does not pay and it can be told apart: every\n"
    "      record with --records, otherwise only the last member; --compress\n"
    "      stores every member compressed.\n"
    "  hucpack unpack [--records] INPUT OUTPUT\n"
    "      Writes the decoded data of INPUT, read as the engine reads it.\n"
    "  hucpack list [--records] INPUT\n"
    "      One line per member: offset, kind, decoded bytes, end bit.\n"
    "  --records walks a library record by record, as the sprite and tile\n"
    "  loaders do; without it a plain member runs to the end of the file.\n";

// Wrong usage: main prints the message with the usage text and exits with 2.
struct UsageError {
  std::string message;
};
// A file that cannot be read, written or decoded: main prints the message alone and exits with 1.
struct FileError {
  std::string message;
};

// An empty optional means the file could not be opened; an empty file gives an empty vector.
std::optional<Bytes> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // One test covers both steps, since a failed open leaves the stream in a failed state and the
  // write then does nothing.
  if (!out) throw FileError{"cannot write " + path};
}

Bytes MustRead(const std::string& path) {
  std::optional<Bytes> data = ReadFile(path);
  if (!data) throw FileError{"cannot read " + path};
  return *data;
}

// A chunk of 0 means no cutting by size; ParseOptions refuses 0 from the user, so the two cannot
// be confused. The paths keep their command-line order, which gives each its role: pack takes the
// first as its output.
struct Options {
  size_t chunk = 0;
  bool records = false;
  bool compress = false;
  std::vector<std::string> paths;
};

Options ParseOptions(int argc, char** argv, int first) {
  Options o;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--records") {
      o.records = true;
    } else if (arg == "--compress") {
      o.compress = true;
    } else if (arg == "--chunk") {
      if (i + 1 >= argc) throw UsageError{"--chunk needs a byte count"};
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      // strtol stops at the first character it cannot use, so "12k" leaves end at "k" and is
      // refused. An empty argument leaves end at the terminator but gives 0, which the second test
      // catches.
      if (*end != '\0' || n <= 0) throw UsageError{"--chunk needs a positive byte count"};
      o.chunk = static_cast<size_t>(n);
    } else if (arg.starts_with("--")) {
      throw UsageError{"unknown option " + arg};
    } else {
      o.paths.push_back(arg);
    }
  }
  // Tested after the loop, so the order of the two options does not matter.
  if (o.chunk && o.records) throw UsageError{"--chunk and --records exclude each other"};
  return o;
}

// The pieces of a sprite library: records cut by the size in their headers.
std::vector<Bytes> SplitRecords(const Bytes& data, const std::string& path) {
  std::vector<Bytes> pieces;
  for (size_t at = 0; at < data.size();) {
    if (data.size() - at < sprite_layout::kHeaderSize)
      throw FileError{path + ": truncated record at byte " + std::to_string(at)};
    const size_t size = sprite_layout::RecordView(data.data() + at).RecordSize();
    // The lower bound makes each step move forward, so the loop ends; the upper one keeps the copy
    // below within the data.
    if (size < sprite_layout::kHeaderSize || at + size > data.size())
      throw FileError{path + ": bad record size at byte " + std::to_string(at)};
    pieces.emplace_back(data.begin() + at, data.begin() + at + size);
    at += size;
  }
  return pieces;
}

std::vector<Bytes> Split(const Bytes& data, const Options& o, const std::string& path) {
  if (o.records) return SplitRecords(data, path);
  // An empty input still gives one empty piece, and so a member of its own, whereas with --records
  // it gives none. With --chunk 4, ten bytes are cut into pieces of 4, 4 and 2.
  if (o.chunk == 0 || data.empty()) return {data};
  std::vector<Bytes> pieces;
  for (size_t at = 0; at < data.size(); at += o.chunk)
    pieces.emplace_back(data.begin() + at, data.begin() + std::min(data.size(), at + o.chunk));
  return pieces;
}

int Pack(const Options& o) {
  if (o.paths.size() < 2) throw UsageError{"pack needs an output and at least one input"};
  // The pieces of all inputs are gathered before anything is written. A bad input therefore leaves
  // the output file untouched, and the last member is the last of the whole run, not of each
  // input.
  std::vector<Bytes> pieces;
  for (size_t i = 1; i < o.paths.size(); ++i) {
    for (Bytes& piece : Split(MustRead(o.paths[i]), o, o.paths[i])) pieces.push_back(std::move(piece));
  }
  // A plain member has no length of its own: it ends where the reader's
  // caller moves on. Library loaders move on after every record; other
  // readers only at the end of the file, so there only the last member may
  // be plain.
  Bytes out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // With three inputs and no options, the first two are always compressed and only the third may
    // be plain.
    const bool may_be_plain = !o.compress && (o.records || i + 1 == pieces.size());
    // PackMember also compresses a piece that begins with "HUC", even at a loss, because its plain
    // bytes would look like a compressed member.
    Bytes member = may_be_plain ? huc::PackMember(pieces[i]) : huc::PackCompressedMember(pieces[i]);
    out.insert(out.end(), member.begin(), member.end());
  }
  WriteFile(o.paths[0], out);
  return 0;
}

// A library packed with --records may hold plain members in the middle and needs the same option
// when read: the member walk would take everything after the first plain header as that member's
// data.
huc::Walk WalkOf(const Options& o) { return o.records ? huc::Walk::kSpriteRecords : huc::Walk::kMembers; }

int Unpack(const Options& o) {
  if (o.paths.size() != 2) throw UsageError{"unpack needs an input and an output"};
  huc::Unpacked result = huc::Unpack(MustRead(o.paths[0]), WalkOf(o));
  // Checked before writing, so a damaged input produces no output file.
  if (!result.error.empty()) throw FileError{o.paths[0] + ": " + result.error};
  WriteFile(o.paths[1], result.data);
  return 0;
}

int List(const Options& o) {
  if (o.paths.size() != 1) throw UsageError{"list needs one input"};
  huc::Unpacked result = huc::Unpack(MustRead(o.paths[0]), WalkOf(o));
  std::printf("%10s  %-10s  %12s  %12s\n", "offset", "kind", "decoded", "end bit");
  for (const huc::MemberInfo& m : result.members)
    std::printf("%10d  %-10s  %12lld  %12d\n", m.offset, m.compressed ? "compressed" : "plain",
                static_cast<long long>(m.decoded_bytes), m.end_bit);
  // Thrown only after the table is printed, so the members reached before the damage are still
  // listed, the last with the bytes decoded up to that point.
  if (!result.error.empty()) throw FileError{o.paths[0] + ": " + result.error};
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 2) throw UsageError{"no command given"};
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Options are parsed before the command name is looked up, so a bad option is reported ahead
    // of an unknown command. Help is recognised only in the command's place; after a command,
    // "--help" is an unknown option.
    const Options o = ParseOptions(argc, argv, 2);
    if (command == "pack") return Pack(o);
    if (command == "unpack") return Unpack(o);
    if (command == "list") return List(o);
    throw UsageError{"unknown command " + command};
  } catch (const UsageError& e) {
    std::cerr << "hucpack: " << e.message << "\n" << kUsage;
    return 2;
  } catch (const FileError& e) {
    std::cerr << "hucpack: " << e.message << "\n";
    return 1;
  }
}
