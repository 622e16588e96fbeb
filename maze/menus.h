// The menus and information screens: framed windows over the screen,
// driven by the key table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace maze {

void MessageBox(std::string_view text, uint8_t text_colour, uint8_t fill,
                uint8_t frame, uint8_t style, uint8_t close_key);
bool AskYesNo(std::string_view question);
bool AskYesNoNoWait(std::string_view question);
void StartMenu();
void MainMenu();
void InstructionsMenu();
void ControlsHelp();
void OrientationText();
void AboutBox();
void MapScreen(uint8_t close_key);
void VersionBox();
void DebugMenu();
void DebugInfo();
void SpeedReport();
// The speed report's text for the counters (tenths of frames per second).
std::string SpeedText(uint32_t frames, uint32_t ticks);

}  // namespace maze
