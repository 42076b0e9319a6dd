// The mouse driver (int 33h) and the BIOS joystick service (int 15h, 84h).
// The mouse functions do nothing until InitMouseDriver has found a driver.
#pragma once

extern int MousePresent;

void InitMouseDriver();
void ShowMousePointer();
void HideMousePointer();
void GetMouseButtons(int* buttons);
void GetMousePos(int* x, int* y);
void GetMouseTextPos(int* x, int* y);
void SetMousePos(int x, int y);
void SetMouseTextPos(int x, int y);
void ClipMouse(int left, int top, int right, int bottom);
void ClipMouseText(int left, int top, int right, int bottom);
void UnClipMouseText();
int mousehit();

void GetJoy1Buttons(unsigned char* j1b1, unsigned char* j1b2);
void GetJoy2Buttons(unsigned char* j2b1, unsigned char* j2b2);
void GetJoysButtons(unsigned char* j1b1, unsigned char* j1b2, unsigned char* j2b1,
                    unsigned char* j2b2);
void GetJoy1Pos(int* j1x, int* j1y);
void GetJoy2Pos(int* j2x, int* j2y);
void GetJoysPos(int* j1x, int* j1y, int* j2x, int* j2y);
int joy1hit();
int joy2hit();
int joyshit();
