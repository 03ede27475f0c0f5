// The screen and its class, system metrics and colours, the program and
// resource directories, the MDI helpers and pictures of windows.
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QStyle>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/window/internal.h"

namespace orv::win {

using namespace detail;

// Answers questions about the program's surroundings: the screen's size and class, metrics and
// colours, and where the program and its resources lie. It also gives MDI frames and children
// their default message handling and saves windows as PNG files. The size from screen_size feeds
// both screen_class and get_system_metrics, so an ORV_SCREEN_SIZE setting reaches them all. The
// directory functions start from the program's own path, except that ORV_RESOURCES takes
// precedence for the resources. No result is cached here, so each call looks again.
SIZE screen_size() {
  init_window_layer();
  if (const char* env = std::getenv("ORV_SCREEN_SIZE"); env && *env) {
    int w = 0, h = 0;
    // Both numbers must be read and be positive: "800x" or "0x600" is passed over and the real
    // screen is measured instead.
    if (std::sscanf(env, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) return SIZE{w, h};
  }
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return SIZE{1024, 768};
  const QSize size = s->size();
  return SIZE{size.width(), size.height()};
}

// Returns 0 when no class fits. Classes 1 to 5 allow 10 pixels either way in width and height,
// while class 6 needs exactly 1024 by 768: 645 by 475 gives 2, 1030 by 768 gives 0.
int screen_class_of(SIZE s) {
  const int w = s.cx, h = s.cy;
  int cls = 0;
  // Tested in this order; a later match overrides an earlier one.
  if (h >= 340 && h <= 360 && w >= 630 && w <= 650) cls = 1;
  if (h >= 470 && h <= 490 && w >= 630 && w <= 650) cls = 2;
  if (h >= 530 && h <= 550 && w >= 710 && w <= 730) cls = 4;
  if (h >= 338 && h <= 358 && w >= 710 && w <= 730) cls = 3;
  if (h >= 590 && h <= 610 && w >= 790 && w <= 810) cls = 5;
  else if (h == 768 && w == 1024) cls = 6;
  return cls;
}

// Turns the 0 of an unlisted size into class 6, so callers get a class from 1 to 6.
int screen_class() {
  const int c = screen_class_of(screen_size());
  return c ? c : 6;
}

int get_system_metrics(int index) {
  init_window_layer();
  QStyle* st = QApplication::style();
  switch (index) {
    case SM_CXSCREEN: return screen_size().cx;
    case SM_CYSCREEN: return screen_size().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return st->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION: return st->pixelMetric(QStyle::PM_TitleBarHeight);
    case SM_CYMENU: return QFontMetrics(interface_font()).height() + 8;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    default: return 0;
  }
}

// A fixed palette that does not follow the desktop theme; an unlisted index gives light grey.
COLORREF get_sys_color(int index) {
  switch (index) {
    case COLOR_WINDOW: return rgb(255, 255, 255);
    case COLOR_WINDOWTEXT: return rgb(0, 0, 0);
    case COLOR_WINDOWFRAME: return rgb(0, 0, 0);
    case COLOR_APPWORKSPACE: return rgb(160, 164, 172);
    case COLOR_BTNFACE: return rgb(236, 236, 236);
    case COLOR_BTNSHADOW: return rgb(128, 128, 128);
    case COLOR_BTNHIGHLIGHT: return rgb(255, 255, 255);
    case COLOR_BTNTEXT: return rgb(0, 0, 0);
    case COLOR_GRAYTEXT: return rgb(150, 150, 150);
    case COLOR_HIGHLIGHT: return rgb(48, 100, 180);
    case COLOR_HIGHLIGHTTEXT: return rgb(255, 255, 255);
    default: return rgb(192, 192, 192);
  }
}

namespace {

// The running program's file, links resolved; empty when it cannot be told.
std::string program_path() {
  char buf[4096];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n <= 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string program_directory() {
  const std::string path = program_path();
  if (path.empty()) return ".";
  const auto slash = path.rfind('/');
  // A program directly under the root has its slash at 0, where substr would give an empty string.
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string program_name() {
  const std::string path = program_path();
  // Were there no slash, rfind would give npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  return path.empty() ? "orvanta" : path.substr(path.rfind('/') + 1);
}

std::string program_file(const std::string& name) { return program_directory() + "/" + name; }

std::vector<std::string> resource_places() {
  // ORV_RESOURCES_FROM_PROGRAMS is the data directory as the install rules
  // place it, relative to the programs' directory ("../share/orvanta").
  std::vector<std::string> places;
  // The order is the search order of resource_directory. Normalising works on the text alone:
  // "/opt/bin" with "../share/orvanta" becomes "/opt/share/orvanta", whether or not it exists.
  for (const char* relative : {"resources", ORV_RESOURCES_FROM_PROGRAMS})
    places.push_back((std::filesystem::path(program_directory()) / relative).lexically_normal().string());
  return places;
}

std::string resource_directory() {
  // The override is returned without a check that the directory exists; the built-in places below
  // are checked, and an empty string means none was found.
  if (const char* env = std::getenv("ORV_RESOURCES"); env && *env) return env;
  for (const std::string& place : resource_places()) {
    std::error_code error;
    if (std::filesystem::is_directory(place, error)) return place;
  }
  return {};
}

void set_desktop_entry(const std::string& id) { QGuiApplication::setDesktopFileName(QString::fromStdString(id)); }

HWND mdi_create_child(HWND client, const MDICREATESTRUCT& cs) {
  return handle_from<HWND>(send_message(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&cs)));
}

LRESULT def_frame_proc(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE && is_window(client)) {
    // For WM_SIZE, lp packs the new width and height, so the client is stretched over the whole
    // frame.
    move_window(client, 0, 0, point_x(lp), point_y(lp));
    return 0;
  }
  if (msg == WM_COMMAND && is_window(client)) {
    // Commands the frame does not know go on to the active child.
    const HWND active = handle_from<HWND>(send_message(client, WM_MDIGETACTIVE));
    if (active) return send_message(active, msg, wp, lp);
    return 0;
  }
  return def_window_proc(frame, msg, wp, lp);
}

// Only a window with an MDI sub-window gets the special cases; others go straight to
// def_window_proc.
LRESULT def_mdi_child_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find(hwnd);
  if (w && w->sub) {
    switch (msg) {
      case WM_SETTEXT:
        // The default handling runs first because the title below is taken from w->text, not from
        // the message.
        def_window_proc(hwnd, msg, wp, lp);
        w->sub->setWindowTitle(QString::fromStdString(w->text));
        return 1;
      case WM_CLOSE: destroy_window(hwnd); return 0;
      default: break;
    }
  }
  return def_window_proc(hwnd, msg, wp, lp);
}

bool render_to_png(HWND h, const std::string& path) {
  Window* w = find(h);
  if (!w || !w->outer) return false;
  // Lets waiting Qt events, such as layout and repaints, take effect before the picture is taken.
  QCoreApplication::processEvents();
  QWidget* target = frame_widget(*w) ? frame_widget(*w) : w->outer.data();
  const QPixmap body = target->grab();
  // Windows with a caption get a plain title bar so the picture reads as
  // the window it shows.
  if ((w->style & WS_CAPTION) && !(w->style & WS_CHILD)) {
    const QFont f = interface_font();
    const int bar = QFontMetrics(f).height() + 8;
    // Leaves room for the bar above and a one-pixel border at the left, right and bottom: a 200 by
    // 100 body with a 24-pixel bar gives 202 by 125, with the body drawn at (1, 24).
    QImage img(body.width() + 2, body.height() + bar + 1, QImage::Format_RGB32);
    img.fill(QColor(90, 96, 110));
    QPainter p(&img);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, img.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(w->text));
    p.drawPixmap(1, bar, body);
    p.end();
    return img.save(QString::fromStdString(path), "PNG");
  }
  return body.save(QString::fromStdString(path), "PNG");
}

}  // namespace orv::win
