// Settings files of [SECTION] and KEY=VALUE lines. Nothing is cached: every
// call opens the file, scans it from the top and closes it. Readers never
// fail (a missing file, section or key gives the caller's default); writers
// rewrite the whole file through a temporary one and return 0 when the file
// was replaced, -1 when it was not (then it stays as it was).
#pragma once

// 1 if a file (or directory) of that name exists, else 0.
int fexists(const char* filename);

// Length of the value placed in Returned (cut to Size - 1), or 0 when the key
// is missing, and then Returned holds Default (also cut to Size - 1).
int ReadIniString(const char* Section, const char* Key, const char* Default, char* Returned,
                  int Size, const char* IniFile);
// The value as a 16-bit int (atol, low 16 bits), or Default.
int ReadIniInt(const char* Section, const char* Key, int Default, const char* IniFile);
float ReadIniFloat(const char* Section, const char* Key, float Default, const char* IniFile);

int WriteIniString(const char* Section, const char* Key, const char* Value, const char* IniFile);
int WriteIniInt(const char* Section, const char* Key, int Value, const char* IniFile);
int WriteIniFloat(const char* Section, const char* Key, float Value, const char* IniFile);
