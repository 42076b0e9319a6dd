// The one reader of settings files: [SECTION] headers and KEY=VALUE lines,
// matched exactly and with case, nothing trimmed. Lines are read in pieces
// of at most 254 characters (a 256-byte line buffer read with a limit of
// 255), and a longer line counts as several. Every setting, the drive table
// included, is read with it.
#pragma once

#include <cstdio>

namespace dos {

struct IniFound {
    long length = -1;    // of the value placed in the caller's buffer; -1: key not found
    bool whole = false;  // the line ended inside its piece: nothing of it was cut
};

// Scans f from where it stands for the first line Key= in a stretch of
// Section; its value, cut to size - 1 characters, goes to out.
IniFound ini_find(std::FILE* f, const char* section, const char* key, char* out, int size);

}  // namespace dos
