// Device contexts and drawing objects. Thin lines, rectangles, fills and block
// transfers are done pixel by pixel so that every raster operation is exact
// and XOR drawing undoes itself; text, ellipses, polygons and wide pens go
// through QPainter.
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/window/draw.h"
#include "platform/window/internal.h"
#include "platform/window/resource.h"

namespace orv::win::detail {

// Keeps pens, brushes, fonts, bitmaps and device contexts in tables keyed by handle id, and draws
// into QImages: a window's own image or the bitmap of a memory context. A drawing call finds its
// DcRec, shifts logical coordinates by the viewport origin and writes through Raster, for exact
// pixels, or through Paint, for QPainter. Drawing on a window ends in touched, which has the
// surface repainted. Contexts go back through release_dc, end_paint or delete_dc, and
// delete_object refuses a pen, brush or font that is currently selected.
QColor qcolor(COLORREF c) { return QColor(get_r(c), get_g(c), get_b(c)); }
COLORREF colorref(QColor c) { return rgb(c.red(), c.green(), c.blue()); }

namespace {

struct PenRec {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
// A null brush fills nothing. When pattern holds an image it is used instead of color.
struct BrushRec {
  bool null = false;
  COLORREF color = 0;
  QImage pattern;
};
struct FontRec {
  LOGFONT lf;
  QFont font;
};
struct BitmapRec {
  QImage image;
  int selected = 0;  // contexts it is selected into
};

// The part of a context that save_dc copies and restore_dc puts back as a whole, including
// position, origin and clip. Objects are held by handle, so the state does not own them.
struct DcState {
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  int rop = R2_COPYPEN;
  COLORREF text = rgb(0, 0, 0);
  COLORREF bk = rgb(255, 255, 255);
  int bk_mode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  POINT pos;
  POINT org;
  bool clipped = false;
  QRegion clip;  // device coordinates, when clipped
};

// A context draws either on window or, when memory is set, on bitmap. The bitmap lies outside
// DcState, so restore_dc does not change it. saved is a stack whose depth is the number save_dc
// returns.
struct DcRec {
  HWND window;
  bool memory = false;
  HBITMAP bitmap;
  DcState s;
  std::vector<DcState> saved;
};

// Owns the records behind one kind of handle. Pointers from get stay valid while others are added,
// because std::map does not move its nodes, but end with remove.
template <class H, class R>
struct Table {
  std::map<std::uint32_t, R> items;
  std::map<std::uint32_t, bool> stock;
  // Ids count up from 1, so a removed handle finds nothing later and does not turn into another
  // object, short of the counter wrapping.
  std::uint32_t next = 1;
  H add(R r, bool is_stock = false) {
    const H h{next++};
    items[h.id] = std::move(r);
    if (is_stock) stock[h.id] = true;
    return h;
  }
  R* get(H h) {
    auto it = items.find(h.id);
    return it == items.end() ? nullptr : &it->second;
  }
  bool remove(H h) {
    // Stock objects are shared by everyone who asks for them, so removing one is refused.
    if (stock.count(h.id)) return false;
    return items.erase(h.id) > 0;
  }
};

Table<HPEN, PenRec> g_pens;
Table<HBRUSH, BrushRec> g_brushes;
Table<HFONT, FontRec> g_fonts;
Table<HBITMAP, BitmapRec> g_bitmaps;
Table<HDC, DcRec> g_dcs;
// One map serves pens, brushes and fonts alike, so the stock id constants of the three kinds must
// not overlap.
std::map<int, std::uint32_t> g_stock;  // stock id -> handle id
std::map<int, HBRUSH> g_sys_brushes;

// Tries the face as an installed family, then as an alias ignoring case, and last falls back by
// pitch. An installed family therefore wins over the alias of the same name.
std::string map_face(const std::string& face, int pitch) {
  static const std::map<std::string, std::string> aliases = {
      {"HELV", "DejaVu Sans"},          {"MS SANS SERIF", "DejaVu Sans"}, {"SYSTEM", "DejaVu Sans"},
      {"ARIAL", "DejaVu Sans"},         {"HELVETICA", "DejaVu Sans"},     {"SWISS", "DejaVu Sans"},
      {"COURIER", "DejaVu Sans Mono"},  {"FIXEDSYS", "DejaVu Sans Mono"}, {"TERMINAL", "DejaVu Sans Mono"},
      {"MODERN", "DejaVu Sans Mono"},   {"TMS RMN", "DejaVu Serif"},      {"TIMES", "DejaVu Serif"},
      {"ROMAN", "DejaVu Serif"}};
  if (!face.empty() && QFontDatabase::hasFamily(QString::fromStdString(face))) return face;
  if (auto it = aliases.find(upper_case(face)); it != aliases.end()) return it->second;
  return pitch == FIXED_PITCH ? "DejaVu Sans Mono" : "DejaVu Sans";
}

}  // namespace

QFont interface_font() {
  QFont f(QString::fromLatin1("DejaVu Sans"));
  f.setPixelSize(12);
  return f;
}

// A negative height is the character size in pixels, a positive one the height of the whole cell,
// and zero means 12 pixels. Stretching comes last, because it is measured on the font with its
// size and weight already set.
QFont qt_font(const LOGFONT& lf) {
  QFont f(QString::fromStdString(map_face(lf.face, lf.pitch)));
  f.setStyleHint(lf.pitch == FIXED_PITCH ? QFont::TypeWriter : QFont::SansSerif);
  if (lf.height < 0) {
    f.setPixelSize(-lf.height);
  } else if (lf.height > 0) {
    // A cell height: scale the character height until the cell fits.
    int px = lf.height;
    f.setPixelSize(px);
    const int cell = QFontMetrics(f).height();
    // Scales once by wanted height over measured cell. For a height of 16 whose cell measures 19,
    // 16 * 16 / 19 rounds to 13 pixels.
    if (cell > 0) px = std::max(1, static_cast<int>(std::lround(double(lf.height) * px / cell)));
    f.setPixelSize(px);
  } else {
    f.setPixelSize(12);
  }
  f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == FW_DONTCARE ? FW_NORMAL : lf.weight, 100, 900)));
  f.setItalic(lf.italic);
  f.setUnderline(lf.underline);
  f.setStrikeOut(lf.strike_out);
  if (lf.width > 0) {
    const int natural = QFontMetrics(f).averageCharWidth();
    // The stretch is a percentage of the natural width: 14 wanted over 7 natural gives 200.
    if (natural > 0) f.setStretch(std::clamp(100 * lf.width / natural, 1, 4000));
  }
  return f;
}

// An unknown handle reports a null brush and the colour white. The caller may pass a null pointer
// if it does not need the flag.
QColor brush_color(HBRUSH b, bool* null_brush) {
  BrushRec* r = g_brushes.get(b);
  if (null_brush) *null_brush = !r || r->null;
  return r ? qcolor(r->color) : QColor(Qt::white);
}

namespace {

DcRec* dc(HDC h) { return g_dcs.get(h); }

// The image a context draws on, or null when the window is gone or has no image yet; callers must
// test for that. The pointer is fetched anew for each operation and not kept in the context.
QImage* target(DcRec& d) {
  if (d.memory) {
    BitmapRec* b = g_bitmaps.get(d.bitmap);
    return b ? &b->image : nullptr;
  }
  Window* w = find(d.window);
  return w && !w->image.isNull() ? &w->image : nullptr;
}

void touched(DcRec& d) {
  // A memory context has nothing on screen to refresh.
  if (d.memory) return;
  if (Window* w = find(d.window)) repaint_surface(*w);
}

// Puts the channels in QRgb order, 0xRRGGBB, the form in which the raster operations and pixels
// are compared and combined.
std::uint32_t rgb24(COLORREF c) {
  return (static_cast<std::uint32_t>(get_r(c)) << 16) | (static_cast<std::uint32_t>(get_g(c)) << 8) |
         static_cast<std::uint32_t>(get_b(c));
}

// Combines destination d and pen or brush p bit by bit. The inverting cases also set bits above
// the lower 24, so callers mask the result: ~0 is 0xFFFFFFFF and is stored as 0xFFFFFF.
std::uint32_t rop2(int rop, std::uint32_t d, std::uint32_t p) {
  switch (rop) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(d | p);
    case R2_MASKNOTPEN: return d & ~p;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return d ^ p;
    case R2_NOTMASKPEN: return ~(d & p);
    case R2_MASKPEN: return d & p;
    case R2_NOTXORPEN: return ~(d ^ p);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return d | ~p;
    case R2_MERGEPEN: return d | p;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_WHITE: return 0xFFFFFF;
    default: return p;  // R2_COPYPEN
  }
}

// Combines source s, destination d and brush b for block transfers. Codes not listed copy the
// source, and as with rop2 the upper byte is left for the caller to mask.
std::uint32_t rop3(std::uint32_t code, std::uint32_t s, std::uint32_t d, std::uint32_t b) {
  switch (code) {
    case SRCPAINT: return s | d;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case SRCERASE: return s & ~d;
    case NOTSRCCOPY: return ~s;
    case NOTSRCERASE: return ~(s | d);
    case MERGEPAINT: return ~s | d;
    case DSTINVERT: return ~d;
    case PATCOPY: return b;
    case PATINVERT: return b ^ d;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFF;
    default: return s;  // SRCCOPY
  }
}

// One drawing operation's view of its context: where pixels go and what
// they may touch.
struct Raster {
  QImage* img = nullptr;
  QRegion clip;
  QRect bounds;
  std::vector<QRect> rects;
  explicit Raster(DcRec& d) : img(target(d)) {
    if (!img) return;
    bounds = QRect(QPoint(0, 0), img->size());
    // The clip is cut to the image, so a pixel that passes inside is also within the image, and
    // put and at need no further bounds check.
    clip = d.s.clipped ? d.s.clip.intersected(bounds) : QRegion(bounds);
    rects.assign(clip.begin(), clip.end());
  }
  bool inside(int x, int y) const {
    for (const QRect& r : rects)
      if (r.contains(x, y)) return true;
    return false;
  }
  void put(int x, int y, std::uint32_t value) {
    if (!img || !inside(x, y)) return;
    // Writes the pixel as a 32-bit QRgb with full alpha, so the image must have a 32-bit format.
    reinterpret_cast<QRgb*>(img->scanLine(y))[x] = 0xFF000000u | (value & 0xFFFFFF);
  }
  // Reads without any check; the caller must have tested img and inside first.
  std::uint32_t at(int x, int y) const {
    return reinterpret_cast<const QRgb*>(img->constScanLine(y))[x] & 0xFFFFFF;
  }
  void plot(int x, int y, int rop, std::uint32_t pen) {
    // Tested here although put tests again, because at would otherwise read outside the image.
    if (!img || !inside(x, y)) return;
    put(x, y, rop2(rop, at(x, y), pen));
  }
};

std::uint32_t brush_pixel(const BrushRec& b, int x, int y) {
  if (!b.pattern.isNull()) {
    const int w = b.pattern.width(), h = b.pattern.height();
    // The pattern is anchored at the device origin and not at the filled shape, so neighbouring
    // fills join without a seam. The double modulo handles negative coordinates: -1 with a width
    // of 8 gives 7.
    return b.pattern.pixel(((x % w) + w) % w, ((y % h) + h) % h) & 0xFFFFFF;
  }
  return rgb24(b.color);
}

// Fills a device rectangle with the brush through a raster operation.
void fill_device(DcRec& d, QRect r, const BrushRec& b, int rop) {
  Raster ras(d);
  if (!ras.img || b.null) return;
  r &= ras.bounds;
  // The clip's rectangles do not overlap, so each pixel is filled once; a
  // row at a time, as a repaint fills whole windows.
  const bool solid = b.pattern.isNull();
  const QRgb copy = 0xFF000000u | rgb24(b.color);
  for (const QRect& c : ras.rects) {
    const QRect part = r & c;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(ras.img->scanLine(y));
      // A solid copy needs no look at the old pixels, so the row is filled in one go. QRect's
      // right edge is inclusive, hence the + 1 for the end of the range.
      if (solid && rop == R2_COPYPEN) {
        std::fill(line + part.left(), line + part.right() + 1, copy);
        continue;
      }
      for (int x = part.left(); x <= part.right(); ++x)
        line[x] = 0xFF000000u | (rop2(rop, line[x] & 0xFFFFFF, brush_pixel(b, x, y)) & 0xFFFFFF);
    }
  }
  touched(d);
}

// Run lengths in pixels, alternating drawn and gap, starting with drawn. Each list has an even
// length, so the parity of the index tells the two apart even after wrapping. Null means an
// unbroken line.
const std::vector<int>* dash_pattern(int style) {
  static const std::vector<int> dash{6, 2}, dot{1, 1}, dashdot{6, 2, 1, 2}, dashdotdot{6, 2, 1, 2, 1, 2};
  switch (style) {
    case PS_DASH: return &dash;
    case PS_DOT: return &dot;
    case PS_DASHDOT: return &dashdot;
    case PS_DASHDOTDOT: return &dashdotdot;
    default: return nullptr;
  }
}

// Operations without an entry here are painted as a plain copy, so for QPainter shapes only the
// listed ones combine with the destination.
QPainter::CompositionMode composition(int rop) {
  switch (rop) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// A QPainter set up with the context's clip, origin and pen/brush.
struct Paint {
  DcRec& d;
  QImage* img;
  QPainter p;
  // Without an image the painter is not started, and callers must test img before drawing.
  explicit Paint(DcRec& dc_rec) : d(dc_rec), img(target(dc_rec)) {
    if (!img) return;
    p.begin(img);
    // The clip is kept in device coordinates, so it has to be set before the origin is applied;
    // afterwards it would be shifted a second time.
    if (d.s.clipped) p.setClipRegion(d.s.clip);
    p.translate(d.s.org.x, d.s.org.y);
    p.setCompositionMode(composition(d.s.rop));
  }
  ~Paint() {
    // The painter is finished first, so the repaint that touched asks for sees the complete
    // drawing.
    if (p.isActive()) p.end();
    touched(d);
  }
  Paint(const Paint&) = delete;
  Paint& operator=(const Paint&) = delete;
  // Missing or null objects turn into Qt's no-pen and no-brush. The pen drawn here is solid
  // whatever its style, since dashes are made only by thin_line.
  void use_pen_and_brush() {
    const PenRec* pen = g_pens.get(d.s.pen);
    if (!pen || pen->style == PS_NULL) {
      p.setPen(Qt::NoPen);
    } else {
      QPen q(qcolor(pen->color));
      q.setWidth(std::max(1, pen->width));
      p.setPen(q);
    }
    const BrushRec* b = g_brushes.get(d.s.brush);
    if (!b || b->null) p.setBrush(Qt::NoBrush);
    else if (!b->pattern.isNull()) p.setBrush(QBrush(b->pattern));
    else p.setBrush(qcolor(b->color));
  }
};

// A thin line from (x0, y0) to (x1, y1) in device coordinates, without its
// last point.
void thin_line(DcRec& d, int x0, int y0, int x1, int y1) {
  const PenRec* pen = g_pens.get(d.s.pen);
  if (!pen || pen->style == PS_NULL) return;
  Raster ras(d);
  if (!ras.img) return;
  const std::vector<int>* pattern = dash_pattern(pen->style);
  std::size_t seg = 0;
  // left counts the pixels still to go in the current run, and seg is that run's index in the
  // pattern.
  int left = pattern ? (*pattern)[0] : 0;
  const std::uint32_t color = rgb24(pen->color), gap = rgb24(d.s.bk);
  // Bresenham's line with dy kept negative, so one error term serves all directions. From (0,0) to
  // (3,1) err starts at 2 and the pixels are (0,0), (1,0) and (2,1).
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  // Ends on reaching the last point without drawing it, so joined lines plot their shared point
  // once. A line whose ends coincide draws nothing.
  while (x != x1 || y != y1) {
    // Even runs use the pen colour. Gaps are drawn in the background colour when the mode is
    // OPAQUE and are left untouched otherwise.
    const bool on = !pattern || seg % 2 == 0;
    if (on) ras.plot(x, y, d.s.rop, color);
    else if (d.s.bk_mode == OPAQUE) ras.plot(x, y, d.s.rop, gap);
    if (pattern && --left == 0) {
      seg = (seg + 1) % pattern->size();
      left = (*pattern)[seg];
    }
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
  touched(d);
}

void draw_line(DcRec& d, POINT a, POINT b) {
  const PenRec* pen = g_pens.get(d.s.pen);
  if (!pen || pen->style == PS_NULL) return;
  // Width 0 counts as thin too. thin_line wants device coordinates, so the origin is added here,
  // while Paint applies it by itself for the wide case.
  if (pen->width <= 1) {
    thin_line(d, a.x + d.s.org.x, a.y + d.s.org.y, b.x + d.s.org.x, b.y + d.s.org.y);
    return;
  }
  Paint pt(d);
  if (!pt.img) return;
  pt.use_pen_and_brush();
  pt.p.drawLine(a.x, a.y, b.x, b.y);
}

// Starts each context with the black pen, white brush and system font from stock, so that it can
// draw without anything being selected.
HDC new_dc(HWND window, bool memory) {
  DcRec r;
  r.window = window;
  r.memory = memory;
  r.s.pen = get_stock_pen(BLACK_PEN);
  r.s.brush = get_stock_brush(WHITE_BRUSH);
  r.s.font = get_stock_font(SYSTEM_FONT);
  // A memory context begins with a 1 by 1 bitmap so that it has a target; selecting a bitmap gives
  // it a useful size.
  if (memory) r.bitmap = create_bitmap(1, 1);
  return g_dcs.add(std::move(r));
}

QRect logical_rect(const DcRec& d, const RECT& r) {
  return QRect(r.left + d.s.org.x, r.top + d.s.org.y, r.width(), r.height());
}

QFont font_of(const DcRec& d) {
  FontRec* f = g_fonts.get(d.s.font);
  return f ? f->font : interface_font();
}

}  // namespace

}  // namespace orv::win::detail

namespace orv::win {

using namespace detail;

// Makes a new context with default settings on each call, to be given back with release_dc. The
// handle is null if the window does not exist or has no surface.
HDC get_dc(HWND h) {
  Window* w = find(h);
  if (!w || !w->surface) return {};
  return new_dc(h, false);
}

int release_dc(HWND, HDC h) { return g_dcs.remove(h) ? 1 : 0; }

HDC begin_paint(HWND h, PAINTSTRUCT& ps) {
  ps = PAINTSTRUCT{};
  Window* w = find(h);
  if (!w || !w->surface) return {};
  const HDC hdc = new_dc(h, false);
  ps.hdc = hdc;
  const QRegion region = w->update;
  const bool erase = w->erase;
  // Region and erase flag are taken and cleared before anything is sent, so an area invalidated
  // while painting stays marked for the next paint.
  w->update = QRegion();
  w->erase = false;
  DcRec* d = dc(hdc);
  // Clips to the update region even when that is empty, in which case nothing can be drawn.
  d->s.clipped = true;
  d->s.clip = region;
  const QRect b = region.boundingRect();
  ps.paint = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  // Set when WM_ERASEBKGND returned 0, meaning the background was not erased and is left to the
  // painter. The handler draws through this same context, so the clip above already holds for it.
  if (erase) ps.erase = send_message(h, WM_ERASEBKGND, hdc.id) == 0;
  return hdc;
}

void end_paint(HWND, const PAINTSTRUCT& ps) { g_dcs.remove(ps.hdc); }

// The argument is not needed, because bitmaps here share one pixel format.
HDC create_compatible_dc(HDC) { return new_dc(HWND{}, true); }

bool delete_dc(HDC h) {
  DcRec* d = dc(h);
  if (!d) return false;
  if (d->memory)
    if (BitmapRec* b = g_bitmaps.get(d->bitmap)) --b->selected;
  return g_dcs.remove(h);
}

int save_dc(HDC h) {
  DcRec* d = dc(h);
  if (!d) return 0;
  d->saved.push_back(d->s);
  // The depth after pushing, counted from 1, which restore_dc accepts as the level to go back to.
  return static_cast<int>(d->saved.size());
}

bool restore_dc(HDC h, int saved) {
  DcRec* d = dc(h);
  if (!d || d->saved.empty()) return false;
  // Any negative value means the most recent save. A positive one goes back to that level and
  // drops it and the later ones: after three saves, restoring 1 takes the first and empties the
  // stack. A 0 from a failed save_dc is refused.
  const std::size_t n = saved < 0 ? d->saved.size() : static_cast<std::size_t>(saved);
  if (n == 0 || n > d->saved.size()) return false;
  d->s = d->saved[n - 1];
  d->saved.resize(n - 1);
  return true;
}

HPEN create_pen(int style, int width, COLORREF color) {
  return g_pens.add(PenRec{style, width, color});
}

HBRUSH create_solid_brush(COLORREF color) { return g_brushes.add(BrushRec{false, color, {}}); }

HBRUSH create_pattern_brush(HBITMAP pattern) {
  BitmapRec* b = g_bitmaps.get(pattern);
  if (!b) return {};
  // The image is taken by value, so drawing on the bitmap later, or deleting it, does not change
  // the brush.
  return g_brushes.add(BrushRec{false, 0, b->image});
}

// The face is matched now, so a font file added later does not affect fonts created before it.
HFONT create_font(const LOGFONT& lf) { return g_fonts.add(FontRec{lf, qt_font(lf)}); }

HBITMAP create_bitmap(int width, int height, COLORREF fill) {
  // At least 1 by 1, since a QImage with no area is null and could not be drawn on.
  QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  img.fill(qcolor(fill));
  return g_bitmaps.add(BitmapRec{img, 0});
}

HBITMAP create_compatible_bitmap(HDC, int width, int height) { return create_bitmap(width, height); }

HBITMAP load_bitmap(const std::string& name) {
  init_window_layer();
  const ImageResource* r = resources().image(ImageKind::Bitmap, name);
  if (!r) return {};
  QImage img(QString::fromStdString(r->path));
  if (img.isNull()) return {};
  // Converted because Raster reads and writes rows as 32-bit pixels, whatever format the file had.
  return g_bitmaps.add(BitmapRec{img.convertToFormat(QImage::Format_RGB32), 0});
}

SIZE get_bitmap_size(HBITMAP h) {
  BitmapRec* b = g_bitmaps.get(h);
  return b ? SIZE{b->image.width(), b->image.height()} : SIZE{};
}

// Made on first request and then handed out again under the same handle; an id that is not a pen
// gives a null handle.
HPEN get_stock_pen(int id) {
  if (auto it = g_stock.find(id); it != g_stock.end()) return HPEN{it->second};
  PenRec r;
  if (id == WHITE_PEN) r.color = rgb(255, 255, 255);
  else if (id == NULL_PEN) r.style = PS_NULL;
  else if (id != BLACK_PEN) return {};
  const HPEN h = g_pens.add(r, true);
  g_stock[id] = h.id;
  return h;
}

// Shared and made on demand like the stock pens. NULL_BRUSH is a real object whose flag makes
// fills do nothing.
HBRUSH get_stock_brush(int id) {
  if (auto it = g_stock.find(id); it != g_stock.end()) return HBRUSH{it->second};
  BrushRec r;
  switch (id) {
    case WHITE_BRUSH: r.color = rgb(255, 255, 255); break;
    case LTGRAY_BRUSH: r.color = rgb(192, 192, 192); break;
    case GRAY_BRUSH: r.color = rgb(128, 128, 128); break;
    case DKGRAY_BRUSH: r.color = rgb(64, 64, 64); break;
    case BLACK_BRUSH: r.color = rgb(0, 0, 0); break;
    case NULL_BRUSH: r.null = true; break;
    default: return {};
  }
  const HBRUSH h = g_brushes.add(r, true);
  g_stock[id] = h.id;
  return h;
}

// The heights are negative, so they are character sizes in pixels and not cell heights.
HFONT get_stock_font(int id) {
  if (auto it = g_stock.find(id); it != g_stock.end()) return HFONT{it->second};
  LOGFONT lf;
  switch (id) {
    case SYSTEM_FONT: lf.height = -12; lf.face = "DejaVu Sans"; break;
    case SYSTEM_FIXED_FONT: lf.height = -12; lf.face = "DejaVu Sans Mono"; lf.pitch = FIXED_PITCH; break;
    case ANSI_VAR_FONT: lf.height = -11; lf.face = "DejaVu Sans"; break;
    default: return {};
  }
  const HFONT h = g_fonts.add(FontRec{lf, qt_font(lf)}, true);
  g_stock[id] = h.id;
  return h;
}

HBRUSH get_sys_color_brush(int index) {
  if (auto it = g_sys_brushes.find(index); it != g_sys_brushes.end()) return it->second;
  // The colour is read once, at the first request for this index, and kept. Being stock, the brush
  // survives delete_object.
  const HBRUSH h = g_brushes.add(BrushRec{false, get_sys_color(index), {}}, true);
  g_sys_brushes[index] = h;
  return h;
}

namespace {
// Looks through the current state of each open context; field says which of its handles to compare
// with h.
template <class H>
bool selected_anywhere(H h, H DcState::*field) {
  for (auto& [id, d] : g_dcs.items)
    if (d.s.*field == h) return true;
  return false;
}
}  // namespace

// Fails while the pen is selected, so a caller puts the previous pen back first and deletes
// afterwards. Brushes and fonts follow the same rule.
bool delete_object(HPEN h) { return !selected_anywhere(h, &DcState::pen) && g_pens.remove(h); }
bool delete_object(HBRUSH h) { return !selected_anywhere(h, &DcState::brush) && g_brushes.remove(h); }
bool delete_object(HFONT h) { return !selected_anywhere(h, &DcState::font) && g_fonts.remove(h); }
bool delete_object(HBITMAP h) {
  BitmapRec* b = g_bitmaps.get(h);
  return b && b->selected == 0 && g_bitmaps.remove(h);
}

LOGFONT get_font_info(HFONT h) {
  FontRec* f = g_fonts.get(h);
  return f ? f->lf : LOGFONT{};
}

int add_font_resource(const std::string& path) {
  init_window_layer();
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
  // The number of families found in the file, with 0 for a file that could not be loaded.
  return id < 0 ? 0 : static_cast<int>(QFontDatabase::applicationFontFamilies(id).size());
}

HPEN select_object(HDC h, HPEN pen) {
  DcRec* d = dc(h);
  if (!d || !g_pens.get(pen)) return {};
  // Returns the previous pen so that the caller can select it again when done. An unknown context
  // or pen changes nothing and gives a null handle; the overloads below work alike.
  return std::exchange(d->s.pen, pen);
}
HBRUSH select_object(HDC h, HBRUSH brush) {
  DcRec* d = dc(h);
  if (!d || !g_brushes.get(brush)) return {};
  return std::exchange(d->s.brush, brush);
}
HFONT select_object(HDC h, HFONT font) {
  DcRec* d = dc(h);
  if (!d || !g_fonts.get(font)) return {};
  return std::exchange(d->s.font, font);
}
HBITMAP select_object(HDC h, HBITMAP bitmap) {
  DcRec* d = dc(h);
  BitmapRec* b = g_bitmaps.get(bitmap);
  // Only a memory context can take a bitmap, as a window context draws on the window's own image.
  if (!d || !d->memory || !b) return {};
  if (BitmapRec* old = g_bitmaps.get(d->bitmap)) --old->selected;
  ++b->selected;
  return std::exchange(d->bitmap, bitmap);
}

int set_rop2(HDC h, int rop) {
  DcRec* d = dc(h);
  // The range test relies on the R2 codes running without gaps from R2_BLACK to R2_WHITE. 0
  // signals failure.
  return d && rop >= R2_BLACK && rop <= R2_WHITE ? std::exchange(d->s.rop, rop) : 0;
}
int get_rop2(HDC h) {
  DcRec* d = dc(h);
  return d ? d->s.rop : 0;
}
COLORREF set_text_color(HDC h, COLORREF c) {
  DcRec* d = dc(h);
  return d ? std::exchange(d->s.text, c) : CLR_INVALID;
}
COLORREF set_bk_color(HDC h, COLORREF c) {
  DcRec* d = dc(h);
  return d ? std::exchange(d->s.bk, c) : CLR_INVALID;
}
int set_bk_mode(HDC h, int mode) {
  DcRec* d = dc(h);
  return d ? std::exchange(d->s.bk_mode, mode) : 0;
}
UINT set_text_align(HDC h, UINT align) {
  DcRec* d = dc(h);
  return d ? std::exchange(d->s.align, align) : 0;
}
POINT set_viewport_org(HDC h, int x, int y) {
  DcRec* d = dc(h);
  // Moves later drawing only. An existing clip stays where it is, because it is held in device
  // coordinates.
  return d ? std::exchange(d->s.org, POINT{x, y}) : POINT{};
}
POINT offset_viewport_org(HDC h, int dx, int dy) {
  DcRec* d = dc(h);
  return d ? std::exchange(d->s.org, POINT{d->s.org.x + dx, d->s.org.y + dy}) : POINT{};
}
POINT get_viewport_org(HDC h) {
  DcRec* d = dc(h);
  return d ? d->s.org : POINT{};
}

void intersect_clip_rect(HDC h, const RECT& r) {
  DcRec* d = dc(h);
  if (!d) return;
  const QRegion rr(logical_rect(*d, r));
  // Narrows an existing clip; without one, the rectangle itself becomes the clip.
  d->s.clip = d->s.clipped ? d->s.clip.intersected(rr) : rr;
  d->s.clipped = true;
}

void exclude_clip_rect(HDC h, const RECT& r) {
  DcRec* d = dc(h);
  if (!d) return;
  // With no clip set there is nothing to subtract from, so the whole image is made the clip first.
  if (!d->s.clipped) {
    QImage* img = target(*d);
    d->s.clip = img ? QRegion(QRect(QPoint(0, 0), img->size())) : QRegion();
    d->s.clipped = true;
  }
  d->s.clip -= QRegion(logical_rect(*d, r));
}

void select_clip_rect(HDC h, const RECT* r) {
  DcRec* d = dc(h);
  if (!d) return;
  // A null rectangle removes the clip, while a given one replaces it and is not intersected with
  // the old.
  d->s.clipped = r != nullptr;
  d->s.clip = r ? QRegion(logical_rect(*d, *r)) : QRegion();
}

RECT get_clip_box(HDC h) {
  DcRec* d = dc(h);
  if (!d) return {};
  QImage* img = target(*d);
  QRect b = img ? QRect(QPoint(0, 0), img->size()) : QRect();
  if (d->s.clipped) b &= d->s.clip.boundingRect();
  // Back to logical coordinates, the reverse of logical_rect: with an origin of x 10, the image's
  // left edge is reported as -10.
  b.translate(-d->s.org.x, -d->s.org.y);
  return RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

POINT move_to(HDC h, int x, int y) {
  DcRec* d = dc(h);
  return d ? std::exchange(d->s.pos, POINT{x, y}) : POINT{};
}

bool line_to(HDC h, int x, int y) {
  DcRec* d = dc(h);
  if (!d) return false;
  draw_line(*d, d->s.pos, POINT{x, y});
  // The position moves on even if the pen is null and nothing was drawn, so a chain of calls stays
  // connected.
  d->s.pos = POINT{x, y};
  return true;
}

bool polyline(HDC h, const POINT* pts, int n) {
  DcRec* d = dc(h);
  if (!d || n < 2) return false;
  // Each thin segment omits its last point and the next one draws it, so joints are plotted once
  // and the very last point stays blank. The current position is neither used nor moved.
  for (int i = 1; i < n; ++i) draw_line(*d, pts[i - 1], pts[i]);
  return true;
}

bool polygon(HDC h, const POINT* pts, int n) {
  DcRec* d = dc(h);
  if (!d || n < 2) return false;
  Paint pt(*d);
  if (!pt.img) return false;
  pt.use_pen_and_brush();
  QPolygon poly;
  for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
  // QPainter joins the last point to the first by itself, so the outline is closed without
  // repeating a point.
  pt.p.drawPolygon(poly);
  return true;
}

// Right and bottom are exclusive. An empty or reversed rectangle returns false, and a null pen
// leaves only the filled inside.
bool rectangle(HDC h, int l, int t, int r, int b) {
  DcRec* d = dc(h);
  if (!d || r <= l || b <= t) return false;
  const PenRec* pen = g_pens.get(d->s.pen);
  const BrushRec* brush = g_brushes.get(d->s.brush);
  const bool has_pen = pen && pen->style != PS_NULL;
  if (has_pen && pen->width > 1) {
    Paint pt(*d);
    if (!pt.img) return false;
    pt.use_pen_and_brush();
    // Qt's outline lies one pixel beyond the given width and height, so both are reduced by one to
    // end at r - 1 and b - 1.
    pt.p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    return true;
  }
  const int ox = d->s.org.x, oy = d->s.org.y;
  if (brush) {
    // The fill leaves out the border, so no pixel passes through the raster operation twice. From
    // 0 to 10 the border takes 0 and 9 and the fill 1 to 8; without a pen the fill covers 0 to 8.
    const QRect inside = has_pen ? QRect(QPoint(l + 1 + ox, t + 1 + oy), QPoint(r - 2 + ox, b - 2 + oy))
                                 : QRect(QPoint(l + ox, t + oy), QPoint(r - 2 + ox, b - 2 + oy));
    if (inside.isValid()) fill_device(*d, inside, *brush, d->s.rop);
  }
  if (has_pen) {
    // Each border pixel once, so an XOR rectangle drawn twice leaves no trace.
    thin_line(*d, l + ox, t + oy, r + ox, t + oy);
    // thin_line omits its end point, so passing r draws up to r - 1. A rectangle one row high
    // skips this line, which would repeat the top one.
    if (b - t > 1) thin_line(*d, l + ox, b - 1 + oy, r + ox, b - 1 + oy);
    // The sides run from t + 1 to b - 2, because the corners already belong to the horizontal
    // lines. A single column gets one side only.
    if (b - t > 2) {
      thin_line(*d, l + ox, t + 1 + oy, l + ox, b - 1 + oy);
      if (r - l > 1) thin_line(*d, r - 1 + ox, t + 1 + oy, r - 1 + ox, b - 1 + oy);
    }
  }
  return true;
}

bool ellipse(HDC h, int l, int t, int r, int b) {
  DcRec* d = dc(h);
  if (!d) return false;
  Paint pt(*d);
  if (!pt.img) return false;
  pt.use_pen_and_brush();
  pt.p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  return true;
}

void fill_rect(HDC h, const RECT& r, HBRUSH brush) {
  DcRec* d = dc(h);
  BrushRec* b = g_brushes.get(brush);
  if (!d || !b || r.empty()) return;
  // Copies the brush whatever operation is set in the context, and does not use the brush selected
  // there.
  fill_device(*d, logical_rect(*d, r), *b, R2_COPYPEN);
}

void frame_rect(HDC h, const RECT& r, HBRUSH brush) {
  DcRec* d = dc(h);
  BrushRec* b = g_brushes.get(brush);
  if (!d || !b || r.empty()) return;
  const QRect q = logical_rect(*d, r);
  fill_device(*d, QRect(q.left(), q.top(), q.width(), 1), *b, R2_COPYPEN);
  fill_device(*d, QRect(q.left(), q.bottom(), q.width(), 1), *b, R2_COPYPEN);
  fill_device(*d, QRect(q.left(), q.top() + 1, 1, q.height() - 2), *b, R2_COPYPEN);
  fill_device(*d, QRect(q.right(), q.top() + 1, 1, q.height() - 2), *b, R2_COPYPEN);
}

void invert_rect(HDC h, const RECT& r) {
  DcRec* d = dc(h);
  if (!d || r.empty()) return;
  // R2_NOT ignores the brush's value, but it must not be a null brush, for which fill_device draws
  // nothing. Inverting the same area twice restores it.
  fill_device(*d, logical_rect(*d, r), BrushRec{}, R2_NOT);
}

void draw_focus_rect(HDC h, const RECT& r) {
  DcRec* d = dc(h);
  if (!d || r.empty()) return;
  Raster ras(*d);
  if (!ras.img) return;
  const QRect q = logical_rect(*d, r);
  // Every other pixel of the border, each exactly once.
  auto dot = [&](int x, int y) {
    // Inverts pixels whose device coordinates have an even sum. Calling it again with the same
    // rectangle and origin picks the same pixels and so removes the frame.
    if (((x + y) & 1) == 0) ras.plot(x, y, R2_NOT, 0);
  };
  for (int x = q.left(); x <= q.right(); ++x) {
    dot(x, q.top());
    // In a frame one row high the top and bottom are the same pixels, and inverting them twice
    // would erase them again.
    if (q.height() > 1) dot(x, q.bottom());
  }
  for (int y = q.top() + 1; y < q.bottom(); ++y) {
    dot(q.left(), y);
    if (q.width() > 1) dot(q.right(), y);
  }
  touched(*d);
}

bool pat_blt(HDC h, int x, int y, int w, int ht, std::uint32_t rop) {
  DcRec* d = dc(h);
  if (!d) return false;
  Raster ras(*d);
  if (!ras.img) return false;
  const BrushRec* b = g_brushes.get(d->s.brush);
  // Normalising accepts a negative width or height, and cutting to the image keeps the loops
  // short.
  const QRect q = QRect(x + d->s.org.x, y + d->s.org.y, w, ht).normalized() & ras.bounds;
  for (int yy = q.top(); yy <= q.bottom(); ++yy)
    for (int xx = q.left(); xx <= q.right(); ++xx)
      if (ras.inside(xx, yy))
        ras.put(xx, yy, rop3(rop, 0, ras.at(xx, yy), b && !b->null ? brush_pixel(*b, xx, yy) : 0xFFFFFF));
  touched(*d);
  return true;
}

bool stretch_blt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                 std::uint32_t rop) {
  DcRec* d = dc(dst);
  DcRec* s = dc(src);
  if (!d || !s || w <= 0 || h <= 0) return false;
  QImage* simg = target(*s);
  if (!simg) return false;
  // The source is copied out before anything is written, so a transfer within one image may
  // overlap itself.
  QImage part = simg->copy(sx + s->s.org.x, sy + s->s.org.y, sw, sh);
  // The fast transformation repeats or drops pixels without blending, so no new colours arise that
  // would upset masks and raster operations.
  if (sw != w || sh != h) part = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  part = part.convertToFormat(QImage::Format_RGB32);
  Raster ras(*d);
  if (!ras.img) return false;
  const BrushRec* b = g_brushes.get(d->s.brush);
  const int ox = x + d->s.org.x, oy = y + d->s.org.y;
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      const int tx = ox + xx, ty = oy + yy;
      if (!ras.bounds.contains(tx, ty) || !ras.inside(tx, ty)) continue;
      const std::uint32_t sp = part.pixel(xx, yy) & 0xFFFFFF;
      ras.put(tx, ty, rop3(rop, sp, ras.at(tx, ty), b && !b->null ? brush_pixel(*b, tx, ty) : 0));
    }
  }
  touched(*d);
  return true;
}

bool bit_blt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop) {
  // Without a source only the brush and the destination take part, which is pat_blt's work.
  // Otherwise equal source and target sizes mean stretch_blt does no scaling.
  if (!src) return pat_blt(dst, x, y, w, h, rop);
  return stretch_blt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

COLORREF set_pixel(HDC h, int x, int y, COLORREF color) {
  DcRec* d = dc(h);
  if (!d) return CLR_INVALID;
  Raster ras(*d);
  const int dx = x + d->s.org.x, dy = y + d->s.org.y;
  // A pixel outside the clip counts as failure, whereas get_pixel looks only at the image's bounds
  // and ignores the clip.
  if (!ras.img || !ras.bounds.contains(dx, dy) || !ras.inside(dx, dy)) return CLR_INVALID;
  ras.put(dx, dy, rgb24(color));
  touched(*d);
  return color;
}

COLORREF get_pixel(HDC h, int x, int y) {
  DcRec* d = dc(h);
  if (!d) return CLR_INVALID;
  QImage* img = target(*d);
  const int dx = x + d->s.org.x, dy = y + d->s.org.y;
  if (!img || !img->rect().contains(dx, dy)) return CLR_INVALID;
  return colorref(QColor(img->pixel(dx, dy)));
}

namespace {

// Draws a single line of text at a reference point per the alignment.
bool draw_text_at(DcRec& d, int x, int y, std::string_view text, const QRect* opaque, const QRect* clip) {
  // Each byte is taken as one Latin-1 character, so the length in bytes is also the length in
  // characters.
  const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  const QFont f = font_of(d);
  const QFontMetrics fm(f);
  const int width = fm.horizontalAdvance(s);
  int left = x;
  // x is the left edge, middle or right edge of the text, depending on the alignment: centred at
  // 100 with a width of 41, the text starts at 80.
  if (d.s.align & TA_CENTER) left -= width / 2;
  else if (d.s.align & TA_RIGHT) left -= width;
  int top = y;
  if (d.s.align & TA_BASELINE) top -= fm.ascent();
  else if (d.s.align & TA_BOTTOM) top -= fm.height();
  Paint pt(d);
  if (!pt.img) return false;
  // Text is painted normally whatever raster operation is set, replacing the mode that Paint
  // chose.
  pt.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (clip) pt.p.setClipRect(*clip, Qt::IntersectClip);
  // A given rectangle is filled even in transparent mode, and it replaces the band behind the text
  // that OPAQUE mode would paint.
  if (opaque) pt.p.fillRect(*opaque, qcolor(d.s.bk));
  else if (d.s.bk_mode == OPAQUE) pt.p.fillRect(QRect(left, top, width, fm.height()), qcolor(d.s.bk));
  pt.p.setFont(f);
  pt.p.setPen(qcolor(d.s.text));
  // drawText expects the baseline, so the ascent is added to the top edge worked out above.
  pt.p.drawText(QPoint(left, top + fm.ascent()), s);
  // Moves the position to the right end of the text, where a following text_out can continue; y
  // stays as it was.
  if (d.s.align & TA_UPDATECP) d.s.pos.x = left + width;
  return true;
}

}  // namespace

bool text_out(HDC h, int x, int y, std::string_view text) {
  DcRec* d = dc(h);
  if (!d) return false;
  // With TA_UPDATECP the coordinates passed in are ignored and the text starts at the current
  // position.
  if (d->s.align & TA_UPDATECP) x = d->s.pos.x, y = d->s.pos.y;
  return draw_text_at(*d, x, y, text, nullptr, nullptr);
}

bool ext_text_out(HDC h, int x, int y, UINT options, const RECT* rect, std::string_view text) {
  DcRec* d = dc(h);
  if (!d) return false;
  QRect r;
  if (rect) r = QRect(rect->left, rect->top, rect->width(), rect->height());
  return draw_text_at(*d, x, y, text, rect && (options & ETO_OPAQUE) ? &r : nullptr,
                      rect && (options & ETO_CLIPPED) ? &r : nullptr);
}

int draw_text(HDC h, std::string_view text, RECT& rect, UINT format) {
  DcRec* d = dc(h);
  if (!d) return 0;
  const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  // Unless DT_NOPREFIX is given, '&' underlines the next character and is not itself shown.
  flags |= (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
  const QFont f = font_of(*d);
  const QRect box(rect.left, rect.top, rect.width(), rect.height());
  // Only measures: right and bottom of rect are set from the text and nothing is drawn. With
  // DT_WORDBREAK the width passed in limits the lines; otherwise a huge box keeps it from having
  // any effect.
  if (format & DT_CALCRECT) {
    const QRect b = QFontMetrics(f).boundingRect(
        format & DT_WORDBREAK ? box : QRect(rect.left, rect.top, 100000, 100000), flags, s);
    rect.right = rect.left + b.width();
    rect.bottom = rect.top + b.height();
    return b.height();
  }
  Paint pt(*d);
  if (!pt.img) return 0;
  pt.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!(format & DT_NOCLIP)) pt.p.setClipRect(box, Qt::IntersectClip);
  pt.p.setFont(f);
  QRect used;
  if (d->s.bk_mode == OPAQUE) {
    // Only the area the text takes up gets the background colour, not the whole rectangle.
    used = QFontMetrics(f).boundingRect(box, flags, s);
    pt.p.fillRect(used, qcolor(d->s.bk));
  }
  pt.p.setPen(qcolor(d->s.text));
  pt.p.drawText(box, flags, s, &used);
  return used.height();
}

SIZE get_text_extent(HDC h, std::string_view text) {
  DcRec* d = dc(h);
  // A missing context is measured with the interface font. The height is the font's and does not
  // depend on the text, so empty text has it too.
  const QFontMetrics fm(d ? font_of(*d) : interface_font());
  const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  return SIZE{fm.horizontalAdvance(s), fm.height()};
}

TEXTMETRIC get_text_metrics(HDC h) {
  DcRec* d = dc(h);
  const QFont f = d ? font_of(*d) : interface_font();
  const QFontMetrics fm(f);
  TEXTMETRIC tm;
  tm.height = fm.height();
  tm.ascent = fm.ascent();
  tm.descent = fm.descent();
  // The part of the line height beyond the character size: a height of 14 at 12 pixels gives 2.
  tm.internal_leading = std::max(0, fm.height() - f.pixelSize());
  tm.external_leading = std::max(0, fm.leading());
  tm.ave_char_width = fm.averageCharWidth();
  tm.max_char_width = fm.maxWidth();
  tm.weight = f.weight();
  // QFontInfo describes the font actually found, which can differ from the one asked for.
  tm.fixed_pitch = QFontInfo(f).fixedPitch();
  return tm;
}

// Members are initialised in the order of their declaration, so dc_ must be declared before
// saved_, which is computed from it.
WindowDc::WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(get_dc(hwnd)), saved_(save_dc(dc_)) {}

WindowDc::~WindowDc() {
  // Goes back to the state saved at construction before the context is given up.
  restore_dc(dc_, saved_);
  release_dc(hwnd_, dc_);
}

int get_device_caps(HDC, int index) {
  init_window_layer();
  const QScreen* screen = QGuiApplication::primaryScreen();
  switch (index) {
    // Without a screen, 96 dots per inch are assumed; an index not handled here gives 0.
    case LOGPIXELSX: return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : 96;
    case LOGPIXELSY: return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
    default: return 0;
  }
}

}  // namespace orv::win
