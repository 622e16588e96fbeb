// A program for the music player's tests. Its command tail (after the
// blank) is what it plays:
//   "text"          PlayMusicAndWait(text)
//   "first|n|next"  PlayMusic(first), wait n ticks, PlayMusicAndWait(next)
//   "first|n|!"     PlayMusic(first), wait n ticks, then a run-time error
#include <cstdlib>
#include <string>

#include "game/music.h"
#include "platform/runtime/runtime.h"

namespace {

void WaitTicks(uint32_t ticks) {
  uint32_t until = rt::TickCount() + ticks;
  while (rt::TickCount() < until) rt::Idle();
}

void Main() {
  std::string tail = rt::CommandTail();
  if (!tail.empty() && tail[0] == ' ') tail.erase(0, 1);
  size_t first_bar = tail.find('|');
  if (first_bar == std::string::npos) {
    music::PlayMusicAndWait(tail);
    return;
  }
  size_t second_bar = tail.find('|', first_bar + 1);
  music::PlayMusic(tail.substr(0, first_bar));
  WaitTicks(uint32_t(std::atoi(tail.c_str() + first_bar + 1)));
  std::string next = tail.substr(second_bar + 1);
  if (next == "!") rt::RunError(204);
  music::PlayMusicAndWait(next);
}

}  // namespace

PC_PROGRAM(0x20, Main, music::MusicInit)
