// The background music player: plays note strings on the PC speaker from the
// BIOS timer-tick hook (interrupt 1Ch), command by command, while the
// program goes on.
//
// The note language: A..G a note in the current octave (then # or + sharp,
// - flat, a length and dots); > x and < x the note x one octave up or down;
// N n a note by semitone number (1..84, 0 a rest); P a rest; O octave;
// L default length; T tempo; MF ML MN MS articulation; X ... ; skipped.
// A number written as "=...;" is skipped and takes the default.
//
// The unit keeps its state at module level. MusicInit is its unit
// initialisation (list it in the program's unit initialisations): it builds
// the divisor table, hooks interrupt 1Ch and links the shut-down step that
// silences the speaker and restores the vector at every program end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace music {

// Length-prefixed text of up to 255 characters.
struct PlayText {
  uint8_t length = 0;
  char chars[255] = {};
};

constexpr int kSemitones = 84;  // octaves 0..6

// Timer divisors by semitone number (12 * octave + offset in the octave).
extern std::array<uint16_t, kSemitones> DivisorTable;

// ---- Player state (hand-over: PlayPosition, written last by PlayMusic) ----

extern PlayText PlayString;
// 0 = idle; otherwise the 1-based index of the next character to interpret.
extern volatile uint16_t PlayPosition;
extern uint16_t NoteTicks;      // ticks the current tone or rest still lasts
extern uint16_t RestTicks;      // ticks of silence after the current tone
extern uint16_t DefaultLength;  // L command
extern uint16_t Tempo;          // T command
extern uint16_t Octave;         // O command, 0..7
extern uint16_t Articulation;   // M command: 1, 6, 7 or 8

// ---- Operations -----------------------------------------------------------

// Starts `text` (up to 255 characters) in the background, cutting off any
// string being played; returns at once.
void PlayMusic(std::string_view text);
// Plays `text` and returns when it has ended.
void PlayMusicAndWait(std::string_view text);
// Silences the speaker and ends the play.
void StopMusic();

// The unit initialisation.
void MusicInit();

// ---- Building blocks, visible for their tests -----------------------------

void BuildDivisorTable();
// Ticks of a note of length `r` (1..999, times 0.75 per dot) at `tempo`:
// trunc(4368 / (tempo * r)), at most 65535. 4368 = 18.2 ticks per second
// times 240 seconds, so a whole note (r = 1) at tempo 120 lasts 36 ticks,
// about two seconds, and the default tempo 19000 gives 0 ticks.
uint16_t NoteDuration(uint16_t tempo, double r);

}  // namespace music
