// What the headless front end records: screenshots (a frame sink) and the
// speaker (a text log of its changes and a WAV file).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/pit.h"
#include "platform/frontend/picture.h"
#include "platform/frontend/speaker_synth.h"
#include "platform/vga/frame.h"

namespace pc {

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
  explicit SoundLog(const std::string& path);
  bool ok() const { return file_ != nullptr; }
  void OnSpeaker(const SpeakerChange& change) override;

 private:
  std::unique_ptr<FILE, int (*)(FILE*)> file_;
};

// Renders the speaker into samples and writes them as a WAV file at the end.
class WavRecorder final : public SpeakerSink {
 public:
  static constexpr int kSampleRate = 44100;
  explicit WavRecorder(std::string path) : path_(std::move(path)), synth_(kSampleRate) {}
  void OnSpeaker(const SpeakerChange& change) override;
  std::string Finish(Nanos end);

 private:
  std::string path_;
  SpeakerSynth synth_;
  std::vector<int16_t> samples_;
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

}  // namespace pc
