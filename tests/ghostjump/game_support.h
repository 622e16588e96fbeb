// What the ghostjump tests share: the game's data files copied into a test
// directory, the speaker heard as a list of tones, the jingles as tone
// lists, and the score text the game writes at its end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/music.h"
#include "platform/bios/pit.h"

namespace gametest {

// The data files as they lie on disk (DOS cuts "smallnumo.lib" to 8.3).
inline const std::vector<std::string>& DataFiles() {
  static const std::vector<std::string> files = {
      "standard.pal", "line.cod", "smallnum.lib", "Spook.lib", "quest.lib", "esp.COD"};
  return files;
}

inline void CopyDataFiles(const std::filesystem::path& to) {
  for (const std::string& name : DataFiles())
    std::filesystem::copy_file(std::filesystem::path(GAMETEST_DATA_DIR) / name, to / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// A tone that sounded: its timer divisor and when it started.
struct Tone {
  int divisor;
  pc::Nanos start;
};

// The speaker as tones: a tone that goes on again at the moment it went off
// with the same divisor (a repeated note) counts once.
class SpeakerLog final : public pc::SpeakerSink {
 public:
  void OnSpeaker(const pc::SpeakerChange& change) override {
    if (on_ && change.time > on_since_) Close(change.time);
    on_ = change.on;
    if (on_) {
      divisor_ = int(std::lround(double(pc::kPitHz) / change.frequency));
      on_since_ = change.time;
    }
  }
  const std::vector<Tone>& tones() const { return tones_; }
  std::vector<int> Divisors(pc::Nanos from = 0, pc::Nanos to = INT64_MAX) const {
    std::vector<int> divisors;
    for (const Tone& t : tones_)
      if (t.start >= from && t.start < to) divisors.push_back(t.divisor);
    return divisors;
  }
  bool on() const { return on_; }

 private:
  void Close(pc::Nanos end) {
    if (!tones_.empty() && tones_.back().divisor == divisor_ && last_end_ == on_since_) {
      last_end_ = end;
      return;
    }
    tones_.push_back({divisor_, on_since_});
    last_end_ = end;
  }

  std::vector<Tone> tones_;
  bool on_ = false;
  int divisor_ = 0;
  pc::Nanos on_since_ = 0;
  pc::Nanos last_end_ = -1;
};

// The divisors of a jingle, from its semitone numbers.
inline std::vector<int> Jingle(std::initializer_list<int> semitones) {
  music::BuildDivisorTable();
  std::vector<int> divisors;
  for (int n : semitones) divisors.push_back(music::DivisorTable[n]);
  return divisors;
}
// "O4CDECDEGG": the two G run together into one tone.
inline std::vector<int> ItemJingle() { return Jingle({48, 50, 52, 48, 50, 52, 55}); }
inline std::vector<int> JumpJingle() { return Jingle({48, 50, 52}); }
inline std::vector<int> HitJingle() {
  return Jingle({35, 33, 31, 29, 28, 26, 24, 23, 21, 19, 17, 16, 14, 12});
}
inline std::vector<int> LevelJingle() {
  return Jingle({48, 50, 52, 53, 55, 57, 59, 36, 38, 40, 41, 43, 45, 47,
                 24, 26, 28, 29, 31, 33, 35});
}
inline int StepTone() { return Jingle({24})[0]; }

inline bool Contains(const std::vector<int>& haystack, const std::vector<int>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// The text after the game: two blanks, the score, an empty line, the credit
// lines, then a bell without a line end.
inline void ExpectScoreText(const std::string& output, int score) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(output.substr(start, end - start));
  ASSERT_EQ(lines.size(), 6u) << output;
  EXPECT_EQ(lines[0], "  ");
  EXPECT_EQ(lines[1], "Your score was " + std::to_string(score));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "This short game was brought to you by");
  EXPECT_FALSE(lines[4].empty());
  EXPECT_FALSE(lines[5].empty());
  EXPECT_EQ(output.substr(start), "\x07");
}

}  // namespace gametest
