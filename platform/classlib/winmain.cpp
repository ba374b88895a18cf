// The program entry of a program built on the library (linked as an object
// into each program, since the entry must live in the program itself).
#include "platform/classlib/app.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
