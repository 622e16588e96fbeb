// The program's spine: start-up in its fixed order, the frame loop, the
// per-frame checks of the menu keys and the closing text.
#pragma once

namespace maze {

void StartUp();
// The start-up's creatures and worms in their placement cells (after the
// map is loaded).
void AddCreaturesAndWorms();
void FrameLoop();
void FrameChecks();
void ExitText();
// The main block: StartUp, FrameLoop, shut-down, ExitText.
void VaultrunMain();

}  // namespace maze
