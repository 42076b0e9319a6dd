// sprlook FILE.WAX [PALETTE.PAL]: plays the first action of a sprite at its
// frame rate, the anchor point at the centre of the screen, each frame drawn
// as frmlook draws one. Left and Right turn the view (32 views, going round;
// an action with fewer views shows view v modulo its count), Up and Down
// change the action, Space pauses and, once paused, steps one frame, Enter
// plays again, Esc ends. Two lines at the top name the file and give
// action, view, frame, frame rate and cell size.
//
// A frame rate outside 1 to 60 plays at 10 frames a second.
//
// Settings, messages and exit codes as frmlook's, with SPRLOOK for the
// program's name; 50 a file that is no sprite.
#pragma once

namespace sprlook {

int sprlook_main(int argc, const char* const* argv);

}  // namespace sprlook
