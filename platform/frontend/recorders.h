// What a run records for its user: screenshots (a frame sink) and the
// speaker (a text log of its changes and a WAV file), and the fan-outs that
// hand the adapter's frames and the speaker's changes to several sinks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/pit.h"
#include "platform/frontend/gif_recorder.h"
#include "platform/frontend/options.h"
#include "platform/frontend/picture.h"
#include "platform/frontend/speaker_synth.h"
#include "platform/vga/frame.h"

namespace pc {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// Writes PNG screenshots: the picture on view at each requested machine
// time, and, with `every_change`, every shown frame whose picture differs
// from the one before. Names sort by time: shot-<ms, 9 digits>.png, and
// shot-<ms>-x<N>.png for the N-times 4:3 enlargement.
class ShotRecorder final : public FrameSink {
 public:
  ShotRecorder(std::vector<Nanos> times, bool every_change, int scale, std::string dir);

  void OnFrame(const Frame& frame) override;
  // The program has ended at `end`: takes the shots due until then and
  // reports the others.
  void Finish(Nanos end);
  int errors() const { return errors_; }

 private:
  void Write(const Frame& frame, Nanos at);

  std::vector<Nanos> times_;  // ascending
  size_t next_time_ = 0;
  bool every_change_;
  int scale_;
  std::string dir_;
  Frame latest_;
  bool have_latest_ = false;
  std::vector<uint32_t> last_written_;
  int errors_ = 0;
};

// One line per speaker change: "<ms> <frequency Hz> on|off", the time with
// three decimals and the frequency with two (0.00 when off).
class SoundLog final : public SpeakerSink {
 public:
  // Creates the file; check ok().
  explicit SoundLog(std::string path);
  bool ok() const { return file_ != nullptr; }
  void OnSpeaker(const SpeakerChange& change) override;
  // Closes the file; false when it could not be written in full.
  bool Finish();

 private:
  std::string path_;
  FilePtr file_;
};

// The speaker as a mono 16-bit WAV file, written while the program runs
// (its sizes are filled in at the end), so that a long recording costs no
// memory. A WAV file's sizes are 32-bit: the recording ends cleanly when
// the file is full.
class WavRecorder final : public SpeakerSink {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kHeaderBytes = 44;
  // The most sample bytes the 32-bit size of the file lets it hold, a whole
  // number of samples: about 13 h 31 min.
  static constexpr uint64_t kMaxDataBytes = (0xFFFFFFFFull - (kHeaderBytes - 8)) & ~1ull;

  // Creates the file; check ok(). `max_data_bytes` (even) is less than the
  // format's limit only in tests.
  explicit WavRecorder(std::string path, uint64_t max_data_bytes = kMaxDataBytes);
  bool ok() const { return file_ != nullptr; }
  void OnSpeaker(const SpeakerChange& change) override;
  // Records up to `end`, fills in the sizes and closes the file; false when
  // it could not be written in full.
  bool Finish(Nanos end);

 private:
  void RenderUntil(Nanos t);
  void WriteSamples();

  std::string path_;
  FilePtr file_;
  uint64_t max_data_bytes_;
  uint64_t data_bytes_ = 0;
  bool write_failed_ = false;
  bool full_ = false;
  SpeakerSynth synth_;
  std::vector<int16_t> samples_;  // rendered, not yet written
};

// Hands every frame to several sinks.
class FrameFanOut final : public FrameSink {
 public:
  void Add(FrameSink* sink) { sinks_.push_back(sink); }
  bool empty() const { return sinks_.empty(); }
  void OnFrame(const Frame& frame) override {
    for (FrameSink* sink : sinks_) sink->OnFrame(frame);
  }

 private:
  std::vector<FrameSink*> sinks_;
};

// Hands every speaker change to several sinks.
class SpeakerFanOut final : public SpeakerSink {
 public:
  void Add(SpeakerSink* sink) { sinks_.push_back(sink); }
  bool empty() const { return sinks_.empty(); }
  void OnSpeaker(const SpeakerChange& change) override {
    for (SpeakerSink* sink : sinks_) sink->OnSpeaker(change);
  }

 private:
  std::vector<SpeakerSink*> sinks_;
};

// The recordings the command line asks for: screenshots, GIF, sound log,
// WAV.
class Recordings {
 public:
  // Creates the shot directory and the files; false (after a message) when
  // one of them cannot be written, so that the program is not started.
  bool Open(const FrontendOptions& options);
  FrameSink* frames() { return frames_.empty() ? nullptr : &frames_; }
  void AddSpeakerSinksTo(SpeakerFanOut& fan_out);
  // The program has ended at `end`: completes the files. False when one of
  // them could not be written in full (each failure is reported).
  bool Finish(Nanos end);

 private:
  std::optional<ShotRecorder> shots_;
  std::unique_ptr<GifRecorder> gif_;
  FrameFanOut frames_;
  std::optional<SoundLog> sound_log_;
  std::optional<WavRecorder> wav_;
};

}  // namespace pc
