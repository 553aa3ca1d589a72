// startup_test.cpp: a start-up that fails shows its box, also after a quit request, and ends with 1.
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

namespace {
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}
}  // namespace

TEST_F(MainWindowTest, AFailedStartShowsTheInitializationBoxAndEndsWithOne) {
  // The class name taken already: registering the window class fails.
  WNDCLASSEXA taken = {};
  taken.cbSize = sizeof taken;
  taken.lpfnWndProc = PlainProc;
  taken.hInstance = app_instance;
  taken.lpszClassName = kMainClassName;
  ASSERT_NE(RegisterClassExA(&taken), 0);

  BoxAnswerer boxes;
  // A window torn down during a failed start posts the quit message; the box must still be shown.
  PostQuitMessage(0);
  EXPECT_EQ(RunApplication(SW_SHOWNORMAL), 1);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].caption, "Initialization error");
  EXPECT_EQ(boxes.seen()[0].text, "Failed to initialize the application, therefore cannot start The Zolvane.");
  EXPECT_EQ(boxes.seen()[0].icon, BoxIcon::kError);
  EXPECT_EQ(boxes.seen()[0].owner, nullptr);
}

// Both icon resources hold, beside their 16-colour images, 32-bit ones from 16 to 256 pixels: the
// system's pick at each size is a 32-bit image of that very size, so it is never scaled.
TEST(IconResources, EverySizeHasASharpThirtyTwoBitImage) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  for (const char* name : {"BigIcon", "SmallIcon"}) {
    for (int size : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256}) {
      HICON icon = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, size, size, 0));
      ASSERT_TRUE(icon) << name << " " << size;
      ICONINFO info = {};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAP colour = {};
      ASSERT_TRUE(info.hbmColor && GetObjectA(info.hbmColor, sizeof colour, &colour));
      EXPECT_EQ(colour.bmWidth, size) << name;
      EXPECT_EQ(colour.bmBitsPixel, 32) << name << " " << size;
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      DestroyIcon(icon);
    }
  }
}
