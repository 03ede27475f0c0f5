// Drawing through device contexts.
//
// Every window that draws itself owns a persistent backing image of its
// client area; the screen shows that image. A device context of a window
// draws into the image at once, inside or outside a paint message, so XOR
// drawing (rubber bands, focus rectangles, play cursors) can be undone by
// drawing it again. A memory device context draws into a bitmap.
//
// A device context keeps the selected pen, brush, font and bitmap, the raster
// operation, the text and background colours, the background mode, the text
// alignment, the current position, the viewport origin (added to every
// logical coordinate) and a clip region. begin_paint clips to the update
// region, erases it first when the invalidation asked for it, and validates
// it.
//
// Lines of width 0 or 1 are drawn pixel by pixel, without their last point,
// in the pen's style (dotted, dashed, dash-dot, dash-dot-dot; the gaps in the
// background colour when the background mode is opaque) and through the
// raster operation. Rectangles take the pen for the border and the brush for
// the inside, right and bottom exclusive. Text is drawn with its cell's top
// at y (or its baseline, per alignment), opaque or transparent.
#pragma once

#include <string>
#include <string_view>

#include "platform/window/defs.h"

namespace orv::win {

// Raster operations for pens and brushes (set_rop2): the result from pen P
// and destination D.
inline constexpr int R2_BLACK = 1;  // 0
inline constexpr int R2_NOTMERGEPEN = 2;  // ~(D | P)
inline constexpr int R2_MASKNOTPEN = 3;  // D & ~P
inline constexpr int R2_NOTCOPYPEN = 4;  // ~P
inline constexpr int R2_MASKPENNOT = 5;  // P & ~D
inline constexpr int R2_NOT = 6;  // ~D
inline constexpr int R2_XORPEN = 7;  // D ^ P
inline constexpr int R2_NOTMASKPEN = 8;  // ~(D & P)
inline constexpr int R2_MASKPEN = 9;  // D & P
inline constexpr int R2_NOTXORPEN = 10;  // ~(D ^ P)
inline constexpr int R2_NOP = 11;  // D
inline constexpr int R2_MERGENOTPEN = 12;  // D | ~P
inline constexpr int R2_COPYPEN = 13;  // P
inline constexpr int R2_MERGEPENNOT = 14;  // P | ~D
inline constexpr int R2_MERGEPEN = 15;  // D | P
inline constexpr int R2_WHITE = 16;  // 1

// Block transfers (bit_blt, pat_blt): source S, pattern (brush) B, destination D.
inline constexpr std::uint32_t SRCCOPY = 1;  // S
inline constexpr std::uint32_t SRCPAINT = 2;  // S | D
inline constexpr std::uint32_t SRCAND = 3;  // S & D
inline constexpr std::uint32_t SRCINVERT = 4;  // S ^ D
inline constexpr std::uint32_t SRCERASE = 5;  // S & ~D
inline constexpr std::uint32_t NOTSRCCOPY = 6;  // ~S
inline constexpr std::uint32_t NOTSRCERASE = 7;  // ~(S | D)
inline constexpr std::uint32_t MERGEPAINT = 8;  // ~S | D
inline constexpr std::uint32_t DSTINVERT = 9;  // ~D
inline constexpr std::uint32_t PATCOPY = 10;  // B
inline constexpr std::uint32_t PATINVERT = 11;  // B ^ D
inline constexpr std::uint32_t BLACKNESS = 12;  // 0
inline constexpr std::uint32_t WHITENESS = 13;  // 1

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment: one horizontal and one vertical choice.
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 1u << 0;
inline constexpr UINT TA_CENTER = 1u << 1;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 1u << 2;
inline constexpr UINT TA_BASELINE = 1u << 3;
inline constexpr UINT TA_UPDATECP = 1u << 4;
// ext_text_out options.
inline constexpr UINT ETO_OPAQUE = 1u << 0;
inline constexpr UINT ETO_CLIPPED = 1u << 1;
// draw_text formats.
inline constexpr UINT DT_LEFT = 0;
inline constexpr UINT DT_CENTER = 1u << 0;
inline constexpr UINT DT_RIGHT = 1u << 1;
inline constexpr UINT DT_TOP = 0;
inline constexpr UINT DT_VCENTER = 1u << 2;
inline constexpr UINT DT_BOTTOM = 1u << 3;
inline constexpr UINT DT_SINGLELINE = 1u << 4;
inline constexpr UINT DT_WORDBREAK = 1u << 5;
inline constexpr UINT DT_NOCLIP = 1u << 6;
inline constexpr UINT DT_CALCRECT = 1u << 7;
inline constexpr UINT DT_NOPREFIX = 1u << 8;
inline constexpr UINT DT_EXPANDTABS = 1u << 9;

// Stock objects.
inline constexpr int WHITE_BRUSH = 1;
inline constexpr int LTGRAY_BRUSH = 2;
inline constexpr int GRAY_BRUSH = 3;
inline constexpr int DKGRAY_BRUSH = 4;
inline constexpr int BLACK_BRUSH = 5;
inline constexpr int NULL_BRUSH = 6;
inline constexpr int WHITE_PEN = 7;
inline constexpr int BLACK_PEN = 8;
inline constexpr int NULL_PEN = 9;
inline constexpr int SYSTEM_FONT = 10;  // the proportional interface font
inline constexpr int SYSTEM_FIXED_FONT = 11;  // the fixed-pitch font
inline constexpr int ANSI_VAR_FONT = 12;  // a smaller proportional font

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int DEFAULT_PITCH = 0;
inline constexpr int FIXED_PITCH = 1;
inline constexpr int VARIABLE_PITCH = 2;

struct LOGFONT {
  int height = 0;  // < 0: character height in pixels; > 0: cell height; 0: default
  int width = 0;   // average character width; 0: natural
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  int pitch = DEFAULT_PITCH;
  std::string face;
};

struct TEXTMETRIC {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  int weight = 0;
  bool fixed_pitch = false;
};

struct PAINTSTRUCT {
  HDC hdc;
  bool erase = false;  // the background still needs erasing (WM_ERASEBKGND returned 0)
  RECT paint;          // the bounds of the update region
};

HDC get_dc(HWND hwnd);
int release_dc(HWND hwnd, HDC hdc);
HDC begin_paint(HWND hwnd, PAINTSTRUCT& ps);
void end_paint(HWND hwnd, const PAINTSTRUCT& ps);
// A window's device context for drawing outside a paint message: what is
// selected or set in it is undone, and the context released, when it goes.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd);
  ~WindowDc();
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  int saved_;
};

HDC create_compatible_dc(HDC hdc);  // a memory context; select a bitmap into it
bool delete_dc(HDC hdc);
int save_dc(HDC hdc);
bool restore_dc(HDC hdc, int saved);  // -1: the last saved state

HPEN create_pen(int style, int width, COLORREF color);
HBRUSH create_solid_brush(COLORREF color);
HBRUSH create_pattern_brush(HBITMAP pattern);
HFONT create_font(const LOGFONT& lf);
HBITMAP create_bitmap(int width, int height, COLORREF fill = rgb(0, 0, 0));
HBITMAP create_compatible_bitmap(HDC hdc, int width, int height);
// A BITMAP resource (the image file named in the resources).
HBITMAP load_bitmap(const std::string& name);
SIZE get_bitmap_size(HBITMAP bitmap);
HPEN get_stock_pen(int id);
HBRUSH get_stock_brush(int id);
HFONT get_stock_font(int id);
HBRUSH get_sys_color_brush(int color_index);
// Stock objects and objects still selected into a context are not deleted.
bool delete_object(HPEN pen);
bool delete_object(HBRUSH brush);
bool delete_object(HFONT font);
bool delete_object(HBITMAP bitmap);
LOGFONT get_font_info(HFONT font);
// Adds the fonts of a font file (any format Qt's font database reads) for the
// program's run. Returns the number of faces added.
int add_font_resource(const std::string& path);

HPEN select_object(HDC hdc, HPEN pen);
HBRUSH select_object(HDC hdc, HBRUSH brush);
HFONT select_object(HDC hdc, HFONT font);
HBITMAP select_object(HDC hdc, HBITMAP bitmap);

int set_rop2(HDC hdc, int rop);
int get_rop2(HDC hdc);
COLORREF set_text_color(HDC hdc, COLORREF color);
COLORREF set_bk_color(HDC hdc, COLORREF color);
int set_bk_mode(HDC hdc, int mode);
UINT set_text_align(HDC hdc, UINT align);
POINT set_viewport_org(HDC hdc, int x, int y);  // returns the previous
POINT offset_viewport_org(HDC hdc, int dx, int dy);
POINT get_viewport_org(HDC hdc);

// Clipping, in logical coordinates.
void intersect_clip_rect(HDC hdc, const RECT& rect);
void exclude_clip_rect(HDC hdc, const RECT& rect);
void select_clip_rect(HDC hdc, const RECT* rect);  // nullptr: the whole surface
RECT get_clip_box(HDC hdc);

POINT move_to(HDC hdc, int x, int y);  // returns the previous position
bool line_to(HDC hdc, int x, int y);
bool polyline(HDC hdc, const POINT* points, int count);
bool polygon(HDC hdc, const POINT* points, int count);
bool rectangle(HDC hdc, int left, int top, int right, int bottom);
bool ellipse(HDC hdc, int left, int top, int right, int bottom);
void fill_rect(HDC hdc, const RECT& rect, HBRUSH brush);
void frame_rect(HDC hdc, const RECT& rect, HBRUSH brush);
void invert_rect(HDC hdc, const RECT& rect);
// A dotted rectangle drawn by inverting; drawing it again removes it.
void draw_focus_rect(HDC hdc, const RECT& rect);
bool pat_blt(HDC hdc, int x, int y, int w, int h, std::uint32_t rop);
bool bit_blt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop);
bool stretch_blt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                 std::uint32_t rop);
COLORREF set_pixel(HDC hdc, int x, int y, COLORREF color);
COLORREF get_pixel(HDC hdc, int x, int y);  // CLR_INVALID outside the surface
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

bool text_out(HDC hdc, int x, int y, std::string_view text);
bool ext_text_out(HDC hdc, int x, int y, UINT options, const RECT* rect, std::string_view text);
// Returns the height of the text; with DT_CALCRECT sets the rectangle's
// right and bottom instead of drawing.
int draw_text(HDC hdc, std::string_view text, RECT& rect, UINT format);
SIZE get_text_extent(HDC hdc, std::string_view text);
TEXTMETRIC get_text_metrics(HDC hdc);

// Device capabilities: the screen's logical dots per inch (96 without a screen).
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
int get_device_caps(HDC hdc, int index);

}  // namespace orv::win
