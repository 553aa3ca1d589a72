// winmain.cpp: the program's entry point.
#include "ui/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  app_instance = instance;
  return RunApplication(show_command);
}
