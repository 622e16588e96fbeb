#include "platform/frontend/recorders.h"

#include <algorithm>

namespace pc {

ShotRecorder::ShotRecorder(std::vector<Nanos> times, bool every_change, int scale,
                           std::string dir)
    : times_(std::move(times)), every_change_(every_change), scale_(scale),
      dir_(std::move(dir)) {
  std::sort(times_.begin(), times_.end());
}

// The picture on view at time T is the last frame shown at or before T.
void ShotRecorder::OnFrame(const Frame& frame) {
  while (have_latest_ && next_time_ < times_.size() && times_[next_time_] < frame.time) {
    Write(latest_, times_[next_time_++]);
  }
  latest_ = frame;
  have_latest_ = true;
  if (every_change_ && frame.pixels != last_written_) {
    Write(frame, frame.time);
    last_written_ = frame.pixels;
  }
}

void ShotRecorder::Finish(Nanos end) {
  for (; next_time_ < times_.size(); ++next_time_) {
    Nanos t = times_[next_time_];
    if (have_latest_ && t <= end) {
      Write(latest_, t);
    } else {
      std::fprintf(stderr, "dospc: no shot at %lld ms: the program ended at %lld ms\n",
                   (long long)(t / kMillisecond), (long long)(end / kMillisecond));
    }
  }
}

void ShotRecorder::Write(const Frame& frame, Nanos at) {
  char name[64];
  long long ms = at / kMillisecond;
  std::snprintf(name, sizeof name, "/shot-%09lld.png", ms);
  Picture picture = PictureOf(frame);
  std::string error = WritePng(dir_ + name, picture);
  if (error.empty() && scale_ > 0) {
    std::snprintf(name, sizeof name, "/shot-%09lld-x%d.png", ms, scale_);
    error = WritePng(dir_ + name, EnlargeTo4x3(picture, scale_));
  }
  if (!error.empty()) {
    if (errors_ == 0) std::fprintf(stderr, "dospc: %s\n", error.c_str());
    ++errors_;
  }
}

SoundLog::SoundLog(const std::string& path) : file_(std::fopen(path.c_str(), "w"), std::fclose) {
  if (!file_) std::fprintf(stderr, "dospc: cannot write the sound log %s\n", path.c_str());
}

void SoundLog::OnSpeaker(const SpeakerChange& change) {
  if (!file_) return;
  std::fprintf(file_.get(), "%lld.%03lld %.2f %s\n",
               (long long)(change.time / kMillisecond),
               (long long)(change.time % kMillisecond / kMicrosecond), change.frequency,
               change.on ? "on" : "off");
}

void WavRecorder::OnSpeaker(const SpeakerChange& change) {
  synth_.Render(change.time, samples_);
  synth_.Change(change);
}

std::string WavRecorder::Finish(Nanos end) {
  synth_.Finish(end, samples_);
  return WriteWav(path_, kSampleRate, samples_);
}

}  // namespace pc
