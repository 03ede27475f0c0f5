// The program's own fonts: after start-up their faces are in Qt's font
// database, requests for them resolve to them instead of a stand-in, and
// the read-out face keeps every character of a position the same width.
#include <QFontDatabase>
#include <QFontInfo>

#include "platform/window/draw.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

int text_width(win::HDC dc, const char* face, const std::string& text) {
  win::LOGFONT lf;
  lf.height = -40;
  lf.face = face;
  const win::HFONT font = win::create_font(lf);
  const win::HFONT old = win::select_object(dc, font);
  const int width = win::get_text_extent(dc, text).cx;
  win::select_object(dc, old);
  win::delete_object(font);
  return width;
}

TEST_F(FrameTest, StartUpAddsTheProgramsOwnFaces) {
  start();
  for (const char* face : {"DIGITAL", "RMN", "Notes"}) {
    const QString family = QString::fromLatin1(face);
    EXPECT_TRUE(QFontDatabase::hasFamily(family)) << face;
    EXPECT_EQ(QFontInfo(QFont(family)).family().toStdString(), face);
  }
  // A stand-in face would draw ':' and '1' narrower than '8'.
  const win::HDC dc = win::get_dc(hwnd_transport);
  const int digit = text_width(dc, "DIGITAL", "8");
  EXPECT_GT(digit, 0);
  for (const char* c : {":", "1", "-", " ", "E"}) EXPECT_EQ(text_width(dc, "DIGITAL", c), digit) << c;
  EXPECT_EQ(text_width(dc, "DIGITAL", "888:88:888"), 10 * digit);
  win::release_dc(hwnd_transport, dc);
}

}  // namespace
}  // namespace orv::test
