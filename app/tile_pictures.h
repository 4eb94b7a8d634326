// The pictures the window draws itself: the tiles and the program's icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tessarion::app {

inline constexpr int kTilePictureSize = 64;

// Tile `number` (1..15): a red square with a light bevelled edge and the
// number in large white digits, kTilePictureSize pixels square.
QPixmap TilePicture(int number);

// The program's icon: a corner of the board, three tiles and the blank.
QIcon ProgramIcon();

}  // namespace tessarion::app
