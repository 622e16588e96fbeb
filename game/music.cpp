#include "game/music.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/runtime.h"

namespace music {

std::array<uint16_t, kSemitones> DivisorTable;
PlayText PlayString;
volatile uint16_t PlayPosition = 0;
uint16_t NoteTicks = 0;
uint16_t RestTicks = 0;
uint16_t DefaultLength = 1;
uint16_t Tempo = 19000;
uint16_t Octave = 4;
uint16_t Articulation = 1;

namespace {

constexpr uint8_t kTickHook = 0x1C;
pc::FarPtr saved_tick_hook;

// ---- Speaker ------------------------------------------------------------------

void SpeakerOff() { rt::OutPort(0x61, rt::InPort(0x61) & 0xF8); }

// Timer channel 2 as a square wave with divisor `d`, gated to the speaker.
void Tone(uint16_t d) {
  SpeakerOff();
  rt::OutPort(0x43, 0xB6);
  rt::OutPort(0x42, d & 0xFF);
  rt::OutPort(0x42, d >> 8);
  rt::OutPort(0x61, rt::InPort(0x61) | 0x03);
}

// Octave 7 lies above the table: its notes play the top entry.
void ToneForSemitone(uint16_t n) {
  Tone(DivisorTable[std::min<uint16_t>(n, kSemitones - 1)]);
}

// ---- Reading the string at PlayPosition ------------------------------------------

bool CharLeft() { return PlayPosition <= PlayString.length; }
char NextChar() { return PlayString.chars[PlayPosition - 1]; }
char TakeChar() {
  char c = NextChar();
  PlayPosition = PlayPosition + 1;
  return c;
}
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool NextIs(char c) { return CharLeft() && NextChar() == c; }

void SkipPastSemicolon() {
  while (CharLeft() && TakeChar() != ';') {
  }
}

uint16_t ReadNumber(uint16_t min, uint16_t max, uint16_t fallback) {
  if (NextIs('=')) {
    SkipPastSemicolon();
    return fallback;
  }
  uint16_t value = 0;
  while (CharLeft() && NextChar() >= '0' && NextChar() <= '9') {
    value = uint16_t(value * 10 + (TakeChar() - '0'));
  }
  return value >= min && value <= max ? value : fallback;
}

// ---- Commands -----------------------------------------------------------------

// The optional length and dots after a note, N or P.
void SetDuration() {
  double r = ReadNumber(1, 999, DefaultLength);
  while (NextIs('.')) {
    TakeChar();
    r *= 0.75;
  }
  uint16_t ticks = NoteDuration(Tempo, r);
  uint16_t rest =
      Articulation >= 8 ? 0 : uint16_t((8 - Articulation) * ticks) / 8;
  NoteTicks = uint16_t(ticks - rest);
  RestTicks = rest;
}

int OffsetInOctave(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return 0;  // any other character plays as C
  }
}

// "> x" and "< x": the letter after the sign, one octave up or down. At the
// end of the string the sign itself stays the letter and plays as C.
char TakeShiftedLetter(char sign) {
  char letter = CharLeft() ? Upper(NextChar()) : sign;
  PlayPosition = PlayPosition + 1;
  return letter;
}

void PlayNote(char letter) {
  uint16_t n = 12 * Octave;
  if (letter == '>') {
    letter = TakeShiftedLetter('>');
    if (n <= 71) n += 12;
  }
  if (letter == '<') {
    letter = TakeShiftedLetter('<');
    if (n >= 12) n -= 12;
  }
  n += OffsetInOctave(letter);
  if (NextIs('#') || NextIs('+')) {
    TakeChar();
    if (n < 83) ++n;
  }
  if (NextIs('-')) {
    TakeChar();
    if (n > 0) --n;
  }
  ToneForSemitone(n);
  SetDuration();
}

void PlaySemitone() {
  uint16_t n = ReadNumber(1, kSemitones, 0);
  if (n == 0) {
    SpeakerOff();
  } else {
    Tone(DivisorTable[n - 1]);
  }
  SetDuration();
}

void SetArticulation() {
  if (!CharLeft()) return;
  switch (Upper(TakeChar())) {
    case 'F': Articulation = 1; break;
    case 'L': Articulation = 8; break;
    case 'N': Articulation = 7; break;
    case 'S': Articulation = 6; break;
    default: break;
  }
}

// Acts on one command; true when it started a tone or a rest, which ends
// the tick's work.
bool Interpret(char command) {
  switch (command) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
    case '>': case '<':
      PlayNote(command);
      return true;
    case 'N':
      PlaySemitone();
      return true;
    case 'P':
      SpeakerOff();
      SetDuration();
      return true;
    case 'O': Octave = ReadNumber(0, 7, 4); return false;
    case 'L': DefaultLength = ReadNumber(1, 955, 4); return false;
    case 'T': Tempo = ReadNumber(32, 955, 120); return false;
    case 'M': SetArticulation(); return false;
    case 'X': SkipPastSemicolon(); return false;
    default: return false;
  }
}

void MusicTick() {
  if (NoteTicks > 0 && --NoteTicks > 0) return;
  if (RestTicks > 0) {
    NoteTicks = RestTicks;
    RestTicks = 0;
    SpeakerOff();
    return;
  }
  if (PlayPosition == 0) return;
  if (!CharLeft()) {
    PlayPosition = 0;
    SpeakerOff();
    return;
  }
  while (CharLeft()) {
    if (Interpret(Upper(TakeChar()))) return;
  }
}

void TickHandler(pc::Registers& regs) {
  rt::CallHandler(saved_tick_hook, regs);
  MusicTick();
}

void MusicExit() {
  StopMusic();
  rt::SetIntVec(kTickHook, saved_tick_hook);
}

}  // namespace

void BuildDivisorTable() {
  double value = 149.1475;  // 1,193,180 / 8,000: the divisor for 8000 Hz
  double semitone = std::exp(std::log(2.0) / 12);
  for (int n = kSemitones - 1; n >= 0; --n) {
    DivisorTable[n] = uint16_t(std::round(value));
    value *= semitone;
  }
}

uint16_t NoteDuration(uint16_t tempo, double r) {
  double ticks = 4368.0 / (tempo * r);
  return ticks >= 65535.0 ? 65535 : uint16_t(ticks);
}

void StopMusic() {
  PlayPosition = 0;
  NoteTicks = 0;
  RestTicks = 0;
  SpeakerOff();
}

// The handler touches nothing while PlayPosition is 0, so the string and the
// settings are safe to write until the single store that starts the play.
void PlayMusic(std::string_view text) {
  PlayText copy;
  copy.length = uint8_t(std::min<size_t>(text.size(), 255));
  std::copy_n(text.begin(), copy.length, copy.chars);
  StopMusic();
  PlayString = copy;
  DefaultLength = 1;
  Tempo = 19000;
  Octave = 4;
  Articulation = 1;
  PlayPosition = 1;
}

void PlayMusicAndWait(std::string_view text) {
  PlayMusic(text);
  while (PlayPosition != 0) rt::Idle();
}

void MusicInit() {
  BuildDivisorTable();
  StopMusic();
  saved_tick_hook = rt::GetIntVec(kTickHook);
  rt::SetIntVec(kTickHook, rt::MakeHandler(TickHandler));
  rt::AddExitProc(MusicExit);
}

}  // namespace music
