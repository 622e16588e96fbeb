/*
 * Records the frames of a run as animated GIFs with giflib. OnFrame, on the caller's thread, picks
 * the pictures to keep and queues copies; a writer thread takes them off the queue and gives them
 * to one or two encoders. An encoder compresses each frame at once into a temporary file, since
 * the canvas size, the most used colour table and the delays are settled only at the end. Finish
 * drains the queue and joins the writer, after which each encoder copies its compressed images
 * into the real file under the right tables and delays.
 */
#include "platform/frontend/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/frontend/report.h"
#include "platform/machine/machine.h"

namespace pc {

std::string ScaledGifPath(const std::string& path, int scale) {
  std::string suffix = "-x" + std::to_string(scale);
  size_t dot = path.rfind('.');
  // A dot counts as an extension only inside the last path component and not at its start:
  // "a.b/run" becomes "a.b/run-x2" and "d/.gif" becomes "d/.gif-x2". With no slash, npos + 1 wraps
  // to 0, so the same test catches a leading dot in a bare name.
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == slash + 1) {
    return path + suffix;
  }
  return path.substr(0, dot) + suffix + path.substr(dot);
}

Frame EnlargeRowsTo4x3(const Frame& frame, int n) {
  Frame out;
  out.width = frame.width * n;
  out.height = out.width * 3 / 4;
  out.border = frame.border;
  out.time = frame.time;
  out.pixels.resize(size_t(out.width) * out.height);
  const int64_t h = frame.height, oh = out.height;
  for (int y = 0; y < out.height; ++y) {
    // The middle of output row y lies at (y + 1/2) * h / oh, written here in whole numbers. For
    // 320x200 and n = 2, oh is 480: row 2 takes source row 5 * 200 / 960 = 1, and row 479 takes
    // 959 * 200 / 960 = 199, so the index stays inside the frame.
    const uint32_t* source = &frame.pixels[size_t((2 * y + 1) * h / (2 * oh)) * frame.width];
    uint32_t* row = &out.pixels[size_t(y) * out.width];
    for (int x = 0; x < frame.width; ++x) std::fill_n(row + x * n, n, source[x]);
  }
  return out;
}

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr int kColourBits = 8;   // every table has 256 entries
// Also the number of colours a table holds while it keeps this entry free: indices 0 to 254.
constexpr uint8_t kUnchanged = 255;  // the transparent index, where a table has room
constexpr int kMaxDelay = 0xFFFF;  // hundredths of a second, the field's limit
constexpr Nanos kDelayUnit = 10 * kMillisecond;

// giflib takes a count below the one it asked for as a failed write, so a full disk shows up as an
// error of the giflib call.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int count) {
  return int(std::fwrite(bytes, 1, size_t(count), static_cast<FILE*>(gif->UserData)));
}

int ReadFromFile(GifFileType* gif, GifByteType* bytes, int count) {
  return int(std::fread(bytes, 1, size_t(count), static_cast<FILE*>(gif->UserData)));
}

using ColourMap = std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)>;

ColourMap MapOf(const std::array<uint32_t, 256>& table) {
  GifColorType colours[256];
  for (size_t i = 0; i < table.size(); ++i) {
    colours[i] = {GifByteType(table[i] >> 16), GifByteType(table[i] >> 8), GifByteType(table[i])};
  }
  // giflib copies the colours, so the local array may go; the casts above have dropped the top
  // byte of each colour.
  return ColourMap(GifMakeMapObject(256, colours), GifFreeMapObject);
}

// The machine time from the first frame in delay units, rounded: each
// frame's delay is the difference of two such times, so the rounding never
// adds up and the delays total the time covered.
long long DelayUnitsAt(Nanos t, Nanos start) {
  // Frames 14.3 ms apart fall at units 0, 1, 3 and 4, which gives the delays 1, 2 and 1; rounding
  // each delay by itself would give 1 every time and run short.
  return (t - start + kDelayUnit / 2) / kDelayUnit;
}

bool PutDelay(GifFileType* gif, int delay, bool transparent) {
  GraphicsControlBlock control{};
  // The picture must stay in place after its delay: later images cover only the changed rectangle
  // and let unchanged pixels show through.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = delay;
  control.TransparentColor = transparent ? kUnchanged : NO_TRANSPARENT_COLOR;
  GifByteType bytes[4];
  size_t size = EGifGCBToExtension(&control, bytes);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(size), bytes) == GIF_OK;
}

// Asks viewers to play the animation in a loop.
bool PutLooping(GifFileType* gif) {
  static const char kApplication[] = "NETSCAPE2.0";
  GifByteType loop[3] = {1, 0, 0};  // sub-block 1: repeat count 0, for ever
  // The application block is exactly 11 bytes, without the string's closing zero.
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Copies an image's compressed data as it is: its indices are the same
// under the table it gets in the file.
bool CopyImageData(GifFileType* in, GifFileType* out) {
  int code_size = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(in, &code_size, &block) != GIF_OK) return false;
  if (EGifPutCode(out, code_size, block) != GIF_OK) return false;
  // The null block that ends the data is passed on too, as it makes giflib write the terminator.
  // The copied codes stay valid only because tables of 256 entries give both files the same code
  // size.
  while (block != nullptr) {
    if (DGifGetCodeNext(in, &block) != GIF_OK || EGifPutCodeNext(out, block) != GIF_OK) {
      return false;
    }
  }
  return true;
}

// Moves on to the next image and reads its description. The end of the file gives false as well,
// so a body with fewer images than records fails the writing.
bool NextImage(GifFileType* in) {
  GifRecordType type;
  do {
    if (DGifGetRecordType(in, &type) != GIF_OK) return false;
  } while (type != IMAGE_DESC_RECORD_TYPE && type != TERMINATE_RECORD_TYPE);
  return type == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(in) == GIF_OK;
}

}  // namespace

GifEncoder::GifEncoder(std::string path)
    : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb"), std::fclose),
      body_(std::tmpfile(), std::fclose) {
  if (!file_ || !body_) {
    Report("cannot write the GIF file %s: %s", path_.c_str(), std::strerror(errno));
    return;
  }
  int error = 0;
  body_gif_ = EGifOpen(body_.get(), WriteToFile, &error);
  // The body's screen and colours never reach the final file. The size is the largest the format
  // allows, so that a canvas still growing fits, and the black table is there for its 256 entries,
  // which set the code size.
  Table black;
  black.fill(kBlack);
  ok_ = body_gif_ != nullptr &&
        EGifPutScreenDesc(body_gif_, 0xFFFF, 0xFFFF, kColourBits, 0, MapOf(black).get()) == GIF_OK;
  if (!ok_) Report("cannot write the GIF file %s: %s", path_.c_str(), GifErrorString(error));
}

GifEncoder::~GifEncoder() {
  // Only when Finish has not closed it already. This runs before the members go, so body_ is still
  // open for the bytes giflib writes on closing.
  if (body_gif_) EGifCloseFile(body_gif_, nullptr);
}

void GifEncoder::Add(const Frame& shown) {
  if (!ok_) return;
  // The order matters from here on: the canvas grows first, since padding and all pixel offsets
  // use its width, and the colours are indexed before tables_.back() is asked whether it is full.
  // A grown canvas is drawn whole, because previous_ still has the old size and cannot be
  // compared; the first frame takes this way too.
  bool grew = shown.width > canvas_w_ || shown.height > canvas_h_;
  canvas_w_ = std::max(canvas_w_, shown.width);
  canvas_h_ = std::max(canvas_h_, shown.height);
  Frame frame = PadToCanvas(shown);
  std::vector<uint8_t> indices = IndexPixels(frame);
  Rect rect = grew ? Rect{0, 0, canvas_w_, canvas_h_} : ChangedRect(frame);
  // Unchanged pixels are left as they are, which compresses far better
  // than repeating them.
  bool transparent = !grew && !tables_.back().full && MostlyUnchanged(frame, rect);
  ok_ &= EGifPutImageDesc(body_gif_, rect.x, rect.y, rect.w, rect.h, false, nullptr) == GIF_OK;
  std::vector<uint8_t> line(size_t(rect.w));
  for (int y = rect.y; ok_ && y < rect.y + rect.h; ++y) {
    size_t from = size_t(y) * canvas_w_ + rect.x;
    for (size_t x = 0; x < line.size(); ++x) {
      // Compares colours, not indices, so that it holds even when this frame has started a new
      // table.
      bool same = transparent && frame.pixels[from + x] == previous_.pixels[from + x];
      line[x] = same ? kUnchanged : indices[from + x];
    }
    ok_ &= EGifPutLine(body_gif_, line.data(), rect.w) == GIF_OK;
  }
  // The index is the pixel's real one even where the image has the transparent index there, so
  // WriteFile can redraw that pixel opaquely.
  records_.push_back({frame.time, int(tables_.size()) - 1, indices[0], transparent});
  previous_ = std::move(frame);
}

Frame GifEncoder::PadToCanvas(const Frame& frame) {
  Frame padded = frame;
  if (frame.width == canvas_w_ && frame.height == canvas_h_) return padded;
  padded.width = canvas_w_;
  padded.height = canvas_h_;
  padded.pixels.assign(size_t(canvas_w_) * canvas_h_, kBlack);
  for (int y = 0; y < frame.height; ++y) {
    std::copy_n(&frame.pixels[size_t(y) * frame.width], frame.width,
                &padded.pixels[size_t(y) * canvas_w_]);
  }
  return padded;
}

// In the order they first appear; at most one more than a table holds.
std::vector<uint32_t> GifEncoder::ColoursNotInTable(const Frame& frame) const {
  std::vector<uint32_t> fresh;
  for (uint32_t p : frame.pixels) {
    if (!index_of_.contains(p) && std::find(fresh.begin(), fresh.end(), p) == fresh.end()) {
      fresh.push_back(p);
      // 257 colours already prove that no table can hold them, and stopping here keeps the linear
      // search above short.
      if (fresh.size() > 256) break;
    }
  }
  return fresh;
}

// The frame's colours join the current table while they fit; otherwise
// (the DAC changed beyond it) a new table starts with this frame's colours.
// A VGA frame never has more than 256 colours; any beyond would be drawn in
// the table's first.
std::vector<uint8_t> GifEncoder::IndexPixels(const Frame& frame) {
  std::vector<uint32_t> fresh = ColoursNotInTable(frame);
  // With 250 colours in the table the room is 5: five new colours join it, a sixth starts a new
  // table. A full table has no room, but still serves frames that bring no new colour. Entries are
  // only ever appended, so the indices of frames already encoded keep their meaning.
  size_t room = tables_.empty() || tables_.back().full ? 0 : size_t(kUnchanged - table_size_);
  if (tables_.empty() || fresh.size() > room) {
    ColourTable& table = tables_.emplace_back();
    table.colours.fill(kBlack);
    index_of_.clear();
    table_size_ = 0;
    // Counted again, because colours found in the old table are missing from the new one. Up to
    // 255 leave the last entry free; 256 make the table full and rule out transparency for its
    // frames.
    fresh = ColoursNotInTable(frame);
    table.full = fresh.size() > kUnchanged;
  }
  size_t capacity = tables_.back().full ? 256 : kUnchanged;
  for (size_t i = 0; i < fresh.size() && size_t(table_size_) < capacity; ++i) {
    tables_.back().colours[size_t(table_size_)] = fresh[i];
    index_of_[fresh[i]] = uint8_t(table_size_++);
  }
  std::vector<uint8_t> indices(frame.pixels.size());
  uint32_t last_colour = 0;
  uint8_t last_index = 0;
  bool have_last = false;
  for (size_t i = 0; i < indices.size(); ++i) {
    uint32_t p = frame.pixels[i];
    // Neighbouring pixels are often equal, so a run of one colour costs a single lookup.
    if (!have_last || p != last_colour) {
      auto it = index_of_.find(p);
      last_index = it == index_of_.end() ? 0 : it->second;
      last_colour = p;
      have_last = true;
    }
    indices[i] = last_index;
  }
  return indices;
}

// Whether more than half the rectangle's pixels are unchanged.
bool GifEncoder::MostlyUnchanged(const Frame& frame, const Rect& rect) const {
  size_t unchanged = 0;
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    size_t from = size_t(y) * canvas_w_ + rect.x;
    for (size_t x = from; x < from + size_t(rect.w); ++x) {
      unchanged += frame.pixels[x] == previous_.pixels[x];
    }
  }
  return unchanged * 2 > size_t(rect.w) * size_t(rect.h);
}

// The bounding box of the pixels that differ from the previous frame; a
// single pixel when none does, so that the frame still takes its place.
GifEncoder::Rect GifEncoder::ChangedRect(const Frame& frame) const {
  int left = canvas_w_, right = -1, top = canvas_h_, bottom = -1;
  for (int y = 0; y < canvas_h_; ++y) {
    const uint32_t* now = &frame.pixels[size_t(y) * canvas_w_];
    const uint32_t* before = &previous_.pixels[size_t(y) * canvas_w_];
    auto [first, ignored] = std::mismatch(now, now + canvas_w_, before);
    if (first == now + canvas_w_) continue;
    // The scan from the right needs no lower bound, as this row has at least one differing pixel,
    // where it stops at the latest.
    int last = canvas_w_ - 1;
    while (now[last] == before[last]) --last;
    left = std::min(left, int(first - now));
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  // A frame of another size can look the same once padded with black, so this case does occur.
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

bool GifEncoder::Finish(Nanos end) {
  if (!file_) return false;
  bool written = ok_;
  // Closing writes the end of the GIF, so it must come before the flush and the rewind that let
  // WriteFile read the body from its start.
  if (body_gif_) written &= EGifCloseFile(body_gif_, nullptr) == GIF_OK;
  body_gif_ = nullptr;
  written = written && std::fflush(body_.get()) == 0 && std::fseek(body_.get(), 0, SEEK_SET) == 0 &&
            WriteFile(end);
  written &= std::ferror(file_.get()) == 0;
  // The file is released and closed by hand because the last buffered bytes may fail only here,
  // and the smart pointer would drop that result. It also leaves file_ null, so a second Finish
  // returns false.
  written &= std::fclose(file_.release()) == 0;
  if (!written) Report("could not write the GIF file %s in full", path_.c_str());
  return written;
}

bool GifEncoder::WriteFile(Nanos end) {
  std::vector<int> uses(tables_.size());
  for (const FrameRecord& record : records_) ++uses[size_t(record.table)];
  // The first of equally used tables wins: uses of 3, 5 and 5 give table 1. Without any frame this
  // is 0, and the next line avoids the lookup.
  int global = int(std::max_element(uses.begin(), uses.end()) - uses.begin());
  Table global_table = tables_.empty() ? Table{} : tables_[size_t(global)].colours;

  int error = 0;
  GifFileType* in = DGifOpen(body_.get(), ReadFromFile, &error);
  GifFileType* out = EGifOpen(file_.get(), WriteToFile, &error);
  bool written = in && out;
  if (written) {
    // The delay and looping extensions belong to GIF89a.
    EGifSetGifVersion(out, true);
    written = EGifPutScreenDesc(out, std::max(canvas_w_, 1), std::max(canvas_h_, 1),
                                kColourBits, 0, MapOf(global_table).get()) == GIF_OK &&
              PutLooping(out);
  }
  Nanos start = records_.empty() ? 0 : records_.front().time;
  for (size_t i = 0; written && i < records_.size(); ++i) {
    const FrameRecord& record = records_[i];
    // The last frame lasts until the end, but its delay never falls below zero if the end lies
    // before it.
    Nanos next = i + 1 < records_.size() ? records_[i + 1].time : std::max(end, record.time);
    long long delay = DelayUnitsAt(next, start) - DelayUnitsAt(record.time, start);
    ColourMap local = record.table == global ? ColourMap(nullptr, GifFreeMapObject)
                                             : MapOf(tables_[size_t(record.table)].colours);
    // The body has one image per record in the same order, so both advance together. The delay
    // goes first because a graphics control block applies to the image after it.
    written = NextImage(in) &&
              PutDelay(out, int(std::min<long long>(delay, kMaxDelay)), record.transparent) &&
              EGifPutImageDesc(out, in->Image.Left, in->Image.Top, in->Image.Width,
                               in->Image.Height, false, local.get()) == GIF_OK &&
              CopyImageData(in, out);
    // A delay beyond the field's limit goes on in copies of the top left
    // pixel as it is.
    for (delay -= kMaxDelay; written && delay > 0; delay -= kMaxDelay) {
      // A delay of 150000 is written as 65535 with the image, then 65535 and 18930 with two such
      // pixels. They need the frame's own table, or the index would name another colour.
      GifPixelType pixel = record.first_pixel;
      written = PutDelay(out, int(std::min<long long>(delay, kMaxDelay)), false) &&
                EGifPutImageDesc(out, 0, 0, 1, 1, false, local.get()) == GIF_OK &&
                EGifPutLine(out, &pixel, 1) == GIF_OK;
    }
  }
  if (in) DGifCloseFile(in, nullptr);
  if (out) written &= EGifCloseFile(out, nullptr) == GIF_OK;
  return written;
}

GifRecorder::GifRecorder(const std::string& path, int scale, Nanos start, Nanos step)
    : scale_(scale), start_(start), step_(step), next_sample_(start) {
  encoders_.push_back(std::make_unique<GifEncoder>(path));
  if (scale > 0 && encoders_.front()->ok()) {
    encoders_.push_back(std::make_unique<GifEncoder>(ScaledGifPath(path, scale)));
  }
  // The thread starts last, when the encoders exist. If one failed there is no thread, and OnFrame
  // then ignores its frames.
  if (ok()) writer_ = std::thread([this] { EncodeQueuedFrames(); });
}

// A thread must be joined before it is destroyed. Without Finish the queued frames are still
// encoded, but the GIF itself is not assembled.
GifRecorder::~GifRecorder() { StopWriter(); }

bool GifRecorder::ok() const {
  return std::all_of(encoders_.begin(), encoders_.end(),
                     [](const auto& encoder) { return encoder->ok(); });
}

namespace {

bool SamePicture(const Frame& a, const Frame& b) {
  // Equal widths and equal pixel counts imply equal heights; the time is left out on purpose, as
  // only the picture counts.
  return a.width == b.width && a.pixels == b.pixels;
}

}  // namespace

void GifRecorder::OnFrame(const Frame& frame) {
  if (!writer_.joinable()) return;
  // Must come before latest_ is replaced: the samples due before this frame belong to the picture
  // shown until now.
  RecordSamplesUntil(frame.time);
  if (!have_latest_ || !SamePicture(frame, latest_)) latest_ = frame;
  have_latest_ = true;
  // Without a step every change from the start on is recorded as it comes
  // (the start itself is the one sample).
  if (step_ == 0 && frame.time >= start_) Record(frame, frame.time);
}

// The pictures on view at the sample times before `t`.
void GifRecorder::RecordSamplesUntil(Nanos t) {
  // With start 0 and step 100, a frame at 250 first records the old picture for 0, 100 and 200, of
  // which Record keeps only the first, and leaves 300 as the next sample. A frame arriving exactly
  // at a sample time is itself the one sampled. Without a step the start is sampled once.
  for (; have_latest_ && next_sample_ < t; next_sample_ = step_ ? next_sample_ + step_ : kNever) {
    Record(latest_, next_sample_);
  }
}

void GifRecorder::Record(const Frame& frame, Nanos at) {
  if (have_recorded_ && SamePicture(frame, recorded_)) return;
  recorded_ = frame;
  recorded_.time = at;
  have_recorded_ = true;
  std::unique_lock lock(mutex_);
  // Blocks the caller while 16 frames wait. The same condition variable serves both directions,
  // hence notify_all.
  changed_.wait(lock, [this] { return queue_.size() < kQueueLimit; });
  queue_.push_back(recorded_);
  changed_.notify_all();
}

void GifRecorder::EncodeQueuedFrames() {
  for (;;) {
    Frame frame;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      // Closing alone does not end the loop: it returns only once the queue is empty, so frames
      // queued before the stop are still encoded.
      if (queue_.empty()) return;
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    // Encoding happens outside the lock, so the caller can go on queueing meanwhile.
    changed_.notify_all();
    encoders_.front()->Add(frame);
    if (encoders_.size() > 1) encoders_.back()->Add(EnlargeRowsTo4x3(frame, scale_));
  }
}

void GifRecorder::StopWriter() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that the writer cannot miss it between testing its condition and
    // going to sleep. A second call, from the destructor after Finish, finds nothing to join.
    closing_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

bool GifRecorder::Finish(Nanos end) {
  // RecordSamplesUntil stops short of its argument, so the + 1 includes a sample due exactly at
  // the end. The encoders may be used on this thread only after the writer has been joined.
  if (writer_.joinable()) RecordSamplesUntil(end + 1);
  StopWriter();
  bool written = true;
  // Every encoder is finished even when an earlier one failed, so one bad file does not cost the
  // other.
  for (const auto& encoder : encoders_) written &= encoder->Finish(end);
  return written;
}

}  // namespace pc
