// Animated GIF recordings of the frames a run shows. A VGA picture has at
// most 256 colours, so each frame is kept without loss, and shown for the
// machine time it was on view.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/vga/frame.h"

struct GifFileType;  // giflib's

namespace pc {

// The file of the N-times 4:3 copy of a recording: "run.gif" -> "run-x2.gif".
std::string ScaledGifPath(const std::string& path, int scale);

// The N-times enlargement shown at 4:3 (N·width by N·width·3/4), each
// output row a copy of the source row under its middle: unlike the
// averaged rows of an enlarged screenshot, it keeps the frame's colours,
// so that it still fits a GIF colour table.
Frame EnlargeRowsTo4x3(const Frame& frame, int n);

// Writes the frames given to it, each differing from the one before, as
// one animated GIF. Frames are encoded as they come into a temporary file
// (only the rectangle that changed, its unchanged pixels transparent;
// indices into a colour table that grows while the colours fit, its last
// entry kept for transparency unless a frame has all 256); Finish then writes the file itself, with the
// table most frames use as the global one, a local table for every frame
// drawn with other colours (where the DAC changed), and the delays. The
// canvas is as large as the largest frame; smaller frames are drawn at its
// top left, with black around them once a larger one was shown. Used on
// one thread; the bytes depend on the frames only.
class GifEncoder {
 public:
  // Creates the file; check ok().
  explicit GifEncoder(std::string path);
  ~GifEncoder();
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  void Add(const Frame& frame);
  // The recording ends at machine time `end` (the last frame is shown until
  // then): writes and closes the file. False, after a message, when it
  // could not be written in full.
  bool Finish(Nanos end);

 private:
  using Table = std::array<uint32_t, 256>;  // 0xFFRRGGBB; unused entries black
  struct ColourTable {
    Table colours;
    bool full = false;  // all 256 are colours: no index means "unchanged"
  };
  struct FrameRecord {
    Nanos time;
    int table;            // index in tables_
    uint8_t first_pixel;  // the top left pixel's index after the frame
    bool transparent;     // unchanged pixels are the transparent index
  };
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };

  Frame PadToCanvas(const Frame& frame);
  std::vector<uint32_t> ColoursNotInTable(const Frame& frame) const;
  std::vector<uint8_t> IndexPixels(const Frame& frame);
  Rect ChangedRect(const Frame& frame) const;
  bool MostlyUnchanged(const Frame& frame, const Rect& rect) const;
  bool WriteFile(Nanos end);

  std::string path_;
  std::unique_ptr<FILE, int (*)(FILE*)> file_;
  std::unique_ptr<FILE, int (*)(FILE*)> body_;  // the frames' images, as they come
  GifFileType* body_gif_ = nullptr;             // the writer into body_
  bool ok_ = false;
  int canvas_w_ = 0, canvas_h_ = 0;
  Frame previous_;  // padded to the canvas
  std::vector<ColourTable> tables_;
  std::unordered_map<uint32_t, uint8_t> index_of_;  // in tables_.back()
  int table_size_ = 0;
  std::vector<FrameRecord> records_;
};

// A recording of a run as a FrameSink: keeps the frames that differ from
// the one before and encodes them on a writer thread of its own, so that
// the program's thread only copies a frame (and waits only when the writer
// falls a whole queue behind). With `scale` > 0, also writes the N-times
// 4:3 copy (ScaledGifPath). The recording begins with the picture on view
// at machine time `start`; with `step` > 0 it holds the picture on view
// every `step` from then (where it changed) instead of every change, for
// viewers that cannot show frames as short as the adapter's.
class GifRecorder final : public FrameSink {
 public:
  static constexpr size_t kQueueLimit = 16;

  // Creates the files; check ok().
  GifRecorder(const std::string& path, int scale, Nanos start = 0, Nanos step = 0);
  ~GifRecorder() override;

  bool ok() const;
  const std::string& path() const { return encoders_.front()->path(); }
  void OnFrame(const Frame& frame) override;
  // Completes the files, the last frame shown until `end`. False, after a
  // message, when one could not be written in full.
  bool Finish(Nanos end);

 private:
  void RecordSamplesUntil(Nanos t);
  void Record(const Frame& frame, Nanos at);
  void EncodeQueuedFrames();
  void StopWriter();

  int scale_;
  Nanos start_;
  Nanos step_;
  Nanos next_sample_;  // when the picture on view is next recorded
  std::vector<std::unique_ptr<GifEncoder>> encoders_;  // as shown, then scaled
  Frame latest_;     // the picture on view
  bool have_latest_ = false;
  Frame recorded_;   // the last one queued
  bool have_recorded_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> queue_;
  bool closing_ = false;
  std::thread writer_;
};

}  // namespace pc
