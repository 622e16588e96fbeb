/*
 * Turns the frames and speaker changes of a run into PNG, text and WAV files, and drives a GIF
 * recorder beside them. Recordings::Open creates what the options ask for; frames then come in
 * through the frame fan-out and speaker changes through the sinks added after Open, until Finish
 * gives the end time and closes everything. The fan-outs hold plain pointers to members of
 * Recordings, so it must stay in place while they are in use. The sound recorders write without
 * testing their file, so they may be fed only when ok() holds.
 */
#include "platform/frontend/recorders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/frontend/report.h"

namespace pc {

ShotRecorder::ShotRecorder(std::vector<Nanos> times, bool every_change, int scale,
                           std::string dir)
    : times_(std::move(times)), every_change_(every_change), scale_(scale),
      dir_(std::move(dir)) {
  // The cursor next_time_ only moves forward, which works only on ascending times.
  std::sort(times_.begin(), times_.end());
}

// The picture on view at time T is the last frame shown at or before T.
void ShotRecorder::OnFrame(const Frame& frame) {
  // A time equal to the new frame's waits, as the new frame is the one on view then. With times
  // 10, 20 and 30 ms and frames at 5, 20 and 35, the frame at 20 writes shot 10 from frame 5, and
  // the frame at 35 writes shots 20 and 30 from frame 20.
  while (have_latest_ && next_time_ < times_.size() && times_[next_time_] < frame.time) {
    Write(latest_, times_[next_time_++]);
  }
  latest_ = frame;
  have_latest_ = true;
  // Only shots taken here update last_written_, so a shot at a requested time does not suppress
  // the next change.
  if (every_change_ && frame.pixels != last_written_) {
    Write(frame, frame.time);
    last_written_ = frame.pixels;
  }
}

void ShotRecorder::Finish(Nanos end) {
  for (; next_time_ < times_.size(); ++next_time_) {
    Nanos t = times_[next_time_];
    // A shot left out is reported but not counted in errors_, so it does not make the run fail.
    if (have_latest_ && t <= end) {
      Write(latest_, t);
    } else {
      Report("no shot at %lld ms: the program ended at %lld ms",
             (long long)(t / kMillisecond), (long long)(end / kMillisecond));
    }
  }
}

// At 1234 ms and scale 3 the names are shot-000001234.png and shot-000001234-x3.png. Shots within
// the same millisecond share a name.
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
    // One message stands for all failures, as a full disk would otherwise give one per shot; the
    // count still reaches Recordings::Finish.
    if (errors_ == 0) Report("%s", error.c_str());
    ++errors_;
  }
}

namespace {

FilePtr CreateFile(const std::string& path, const char* what) {
  FilePtr file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) Report("cannot write the %s %s: %s", what, path.c_str(), std::strerror(errno));
  return file;
}

// Closes the file: false, after a message, when anything written to it
// did not reach it (a full disk may show only at the last flush).
bool CloseFile(FilePtr& file, const std::string& path, const char* what,
               bool written = true) {
  // The stream's error flag stays set, so this also finds failures of earlier writes whose results
  // were not looked at.
  written &= std::ferror(file.get()) == 0;
  // release() keeps the deleter from closing the file a second time, and &= closes it even when an
  // error is already known.
  written &= std::fclose(file.release()) == 0;
  if (!written) Report("could not write the %s %s in full", what, path.c_str());
  return written;
}

}  // namespace

SoundLog::SoundLog(std::string path)
    : path_(std::move(path)), file_(CreateFile(path_, "sound log")) {}

void SoundLog::OnSpeaker(const SpeakerChange& change) {
  std::fprintf(file_.get(), "%lld.%03lld %.2f %s\n",
               (long long)(change.time / kMillisecond),
               (long long)(change.time % kMillisecond / kMicrosecond), change.frequency,
               change.on ? "on" : "off");
}

bool SoundLog::Finish() { return CloseFile(file_, path_, "sound log"); }

namespace {

// Shifting makes the order independent of the host: 44100 (0xAC44) in 4 bytes is 44 AC 00 00.
void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> WavHeader(int sample_rate, uint32_t data_bytes) {
  std::vector<uint8_t> header;
  auto tag = [&](const char* four) {
    for (int i = 0; i < 4; ++i) header.push_back(uint8_t(four[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out the tag and itself, 8 bytes: 1000 data bytes give 1036. kHeaderBytes
  // must match what is pushed here.
  PutLittleEndian(header, WavRecorder::kHeaderBytes - 8 + data_bytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLittleEndian(header, 16, 4);
  PutLittleEndian(header, 1, 2);  // PCM
  PutLittleEndian(header, 1, 2);  // mono
  PutLittleEndian(header, uint32_t(sample_rate), 4);
  PutLittleEndian(header, uint32_t(sample_rate) * 2, 4);
  PutLittleEndian(header, 2, 2);
  PutLittleEndian(header, 16, 2);
  tag("data");
  PutLittleEndian(header, data_bytes, 4);
  return header;
}

// Samples are rendered and written a second of sound at a time, so that a
// long silence costs no more memory than a short one.
constexpr Nanos kRenderPiece = kSecond;

}  // namespace

WavRecorder::WavRecorder(std::string path, uint64_t max_data_bytes)
    : path_(std::move(path)), file_(CreateFile(path_, "WAV file")),
      max_data_bytes_(std::min(max_data_bytes, kMaxDataBytes) & ~1ull), synth_(kSampleRate) {
  // The sizes stay zero until the end: a file cut short by a crash still
  // reads as a valid, empty recording.
  std::vector<uint8_t> header = WavHeader(kSampleRate, 0);
  // This also reserves the space that Finish writes over.
  if (file_ && std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
    write_failed_ = true;
  }
}

void WavRecorder::OnSpeaker(const SpeakerChange& change) {
  // Sound up to the change must be rendered while the synthesiser still has the old state.
  RenderUntil(change.time);
  synth_.Change(change);
}

void WavRecorder::RenderUntil(Nanos t) {
  // Render holds back the last kTaps samples, which a later change can still alter, so each round
  // gains that much less than a second.
  while (synth_.RenderedTime() + kRenderPiece < t) {
    synth_.Render(synth_.RenderedTime() + kRenderPiece, samples_);
    WriteSamples();
  }
  synth_.Render(t, samples_);
  WriteSamples();
}

void WavRecorder::WriteSamples() {
  // Both counts are even, so this is a whole number of samples: limit 10 with 8 written leaves
  // room for one.
  uint64_t room = (max_data_bytes_ - data_bytes_) / 2;
  if (samples_.size() > room) {
    if (!full_) {
      long long seconds = (long long)(max_data_bytes_ / 2 / kSampleRate);
      Report("the WAV file %s is full after %lld:%02lld:%02lld of sound: the rest is not "
             "recorded", path_.c_str(), seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    // Later calls still render, to keep the synthesiser's time moving, but drop their samples.
    full_ = true;
    samples_.resize(room);
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(samples_.size() * 2);
  for (int16_t s : samples_) PutLittleEndian(bytes, uint16_t(s), 2);
  // The synthesiser appends, so samples left here would be written twice.
  samples_.clear();
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    write_failed_ = true;
  }
  data_bytes_ += bytes.size();
}

bool WavRecorder::Finish(Nanos end) {
  RenderUntil(end);
  // Brings out the tail that Render held back.
  synth_.Finish(end, samples_);
  WriteSamples();
  std::vector<uint8_t> header = WavHeader(kSampleRate, uint32_t(data_bytes_));
  // After a failed write the header keeps its zero sizes.
  bool written = !write_failed_ && std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
                 std::fwrite(header.data(), 1, header.size(), file_.get()) == header.size();
  return CloseFile(file_, path_, "WAV file", written);
}

bool Recordings::Open(const FrontendOptions& options) {
  if (options.shots_all || !options.shot_times.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.shot_dir, error);
    std::string why = error ? error.message() : "";
    // Both checks run before the program starts, so that a bad directory does not show only at the
    // first shot.
    if (why.empty() && !std::filesystem::is_directory(options.shot_dir, error)) {
      why = "not a directory";
    } else if (why.empty() && access(options.shot_dir.c_str(), W_OK) != 0) {
      why = std::strerror(errno);
    }
    if (!why.empty()) {
      Report("cannot write screenshots into %s: %s", options.shot_dir.c_str(), why.c_str());
      return false;
    }
    frames_.Add(&shots_.emplace(options.shot_times, options.shots_all, options.shot_scale,
                                options.shot_dir));
  }
  if (!options.gif.empty()) {
    gif_ = std::make_unique<GifRecorder>(options.gif, options.gif_scale, options.gif_start,
                                         options.gif_step);
    if (!gif_->ok()) return false;
    frames_.Add(gif_.get());
  }
  if (!options.sound_log.empty() && !sound_log_.emplace(options.sound_log).ok()) return false;
  if (!options.wav.empty() && !wav_.emplace(options.wav).ok()) return false;
  return true;
}

void Recordings::AddSpeakerSinksTo(SpeakerFanOut& fan_out) {
  if (sound_log_) fan_out.Add(&*sound_log_);
  if (wav_) fan_out.Add(&*wav_);
}

bool Recordings::Finish(Nanos end) {
  bool written = true;
  if (shots_) {
    shots_->Finish(end);
    written &= shots_->errors() == 0;
  }
  // Each Finish is called whatever the earlier ones returned, so one failure does not leave the
  // other files incomplete.
  if (gif_) written &= gif_->Finish(end);
  if (sound_log_) written &= sound_log_->Finish();
  if (wav_) written &= wav_->Finish(end);
  return written;
}

}  // namespace pc
