// frmlook FILE.FME [PALETTE.PAL]: shows one sprite frame on the 256-colour
// screen with the palette's colours, its anchor point at the centre of the
// screen and the cell placed by its insertion point, waits for a key, and on
// any key but Esc adds a cross on the anchor and two status lines (name;
// size, insertion point, kind) and waits for one more.
//
// Settings, palette fallback, messages and exit codes are TEXLOOK's, with
// FRMLOOK for the program's name: 0 shown, 10 BRELK.INI missing, 20 usage,
// 30 the frame or the palette missing, 70 settings or graphics; and 50 a
// file that is no frame (said why, then the key wait).
#pragma once

namespace frmlook {

int frmlook_main(int argc, const char* const* argv);

}  // namespace frmlook
