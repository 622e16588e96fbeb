// The painters: each makes one kind of picture from its recipe. Walls are
// 128 x 128 and tile horizontally; the pictures have the sizes the maze
// program shows them at.
#pragma once

#include "tools/formats/palette.h"
#include "tools/mazeart/canvas.h"
#include "tools/mazeart/recipe.h"

namespace mazeart {

constexpr int kWallSide = 128;

// Courses of bricks, stone blocks or tiles with mortar between them.
Canvas PaintWall(const Recipe& recipe);
// Polished marble slabs with veins.
Canvas PaintMarble(const Recipe& recipe);
// The Mandelbrot set as a lit relief in a frame.
Canvas PaintMandelbrot(const Recipe& recipe);
// A framed landscape at dusk.
Canvas PaintMural(const Recipe& recipe);
// A clock face whose hands the program draws.
Canvas PaintClock(const Recipe& recipe);
// Raised lettering on a wall (the "3D" logo).
Canvas PaintLogo(const Recipe& recipe);
// The creatures' sprite: colour 0 around it is transparent.
Canvas PaintGhost(const Recipe& recipe);
// The start screen's title picture: a maze corridor and the program's name.
Canvas PaintTitle(const Recipe& recipe);
// The waiting picture and the palette it is drawn in.
Canvas PaintWait(const Recipe& recipe, formats::Palette& palette);

}  // namespace mazeart
