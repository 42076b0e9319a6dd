// objlook FILE.3DO [PALETTE.PAL]: shows a 3D object on the 256-colour
// screen: filled polygons in their palette colours (textured ones with
// their BM textures when found beside the object or in textures\, else in
// their colour), lit from the view. Arrows and a drag of the mouse turn it,
// + and - and the wheel zoom, W shows its edges alone, Y flips its Y axis,
// I shows its name and counts, Home the first view, Esc ends.
//
// Settings, palette fallback, messages and exit codes are TEXLOOK's, with
// OBJLOOK for the program's name: 0 shown, 10 BRELK.INI missing, 20 usage,
// 30 the object or the palette missing, 70 settings or graphics; and 50 a
// file that is no 3D object (said why, then the key wait).
#pragma once

namespace objlook {

int objlook_main(int argc, const char* const* argv);

}  // namespace objlook
