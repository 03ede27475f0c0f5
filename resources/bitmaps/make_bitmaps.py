#!/usr/bin/env python3
"""Draws the transport's pictures: the five buttons (up, down and, for
Record, Play and Fast forward, gray) and the meter sign for each of the three
screen size words, and the up-and-down cursor "INCDEC" of its value fields.
Then the tool palettes' button faces, up and down, for each screen size
("TOOLBTNUP350" 20 x 20, "...480" 27 x 27, "...600" 32 x 32; the labels are
drawn on them in the notation font), and the note editor's cursors:
"PENCIL" (drawing), "HAND" (moving a note), "LEFTARROW" (stretching it)
and "HOTSPOTC" (a note under the select tool).

Plain Python (zlib only). Shapes are filled with 4 x 4 samples per pixel, so
their edges are smooth at the small sizes the bar uses. The output is the
same on every run. It also writes the resource scripts that name them,
resources/transport.rc and resources/tools.rc. Run it from anywhere:

    python3 resources/bitmaps/make_bitmaps.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

FACE = (192, 192, 192)
FACE_DOWN = (176, 176, 176)
HILITE = (255, 255, 255)
SHADOW = (128, 128, 128)
BLACK = (0, 0, 0)

# Size word -> (button width, height, meter name, meter width, height).
SIZES = {
    "640x350": (48, 21, "EGAMeter", 32, 21),
    "640x480": (48, 32, "VGAMeter", 32, 32),
    "800x600": (60, 40, "Meter600", 40, 40),
}

SAMPLES = 4


class Image:
    def __init__(self, w, h, fill, alpha=False):
        self.w, self.h, self.alpha = w, h, alpha
        px = fill + ((255,) if alpha and len(fill) == 3 else ())
        self.px = [list(px) for _ in range(w * h)]

    def put(self, x, y, colour, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        p = self.px[y * self.w + x]
        for i in range(3):
            p[i] = round(p[i] * (1 - cover) + colour[i] * cover)
        if self.alpha:
            p[3] = round(p[3] + (255 - p[3]) * cover)

    def rect(self, x0, y0, x1, y1, colour):
        """Fills [x0, x1) x [y0, y1)."""
        for y in range(max(y0, 0), min(y1, self.h)):
            for x in range(max(x0, 0), min(x1, self.w)):
                self.put(x, y, colour)

    def shape(self, inside, colour, dx=0.0, dy=0.0):
        """Fills where inside(x, y) holds, in pixel coordinates (centres at
        .5), anti-aliased."""
        step = 1.0 / SAMPLES
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for j in range(SAMPLES):
                    for i in range(SAMPLES):
                        if inside(x + (i + 0.5) * step - dx, y + (j + 0.5) * step - dy):
                            hits += 1
                self.put(x, y, colour, hits / (SAMPLES * SAMPLES))

    def save(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw.extend(self.px[y * self.w + x][: 4 if self.alpha else 3])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if self.alpha else 2, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


# ---- shapes, as point tests -------------------------------------------------------------

def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for k in range(n):
            (x0, y0), (x1, y1) = points[k], points[(k + 1) % n]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def segment(x0, y0, x1, y1, half_width):
    """A thick line between two points."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= half_width * half_width
    return inside


# ---- the buttons -----------------------------------------------------------------------

def symbol(kind, w, h):
    """The picture of a button, centred, sized by the button's height."""
    cx, cy = w / 2, h / 2
    s = h * 0.46  # the symbol's height
    if kind == "RECORD":
        return circle(cx, cy, s / 2)
    if kind == "PLAY":
        return polygon([(cx - s * 0.42, cy - s / 2), (cx - s * 0.42, cy + s / 2), (cx + s * 0.5, cy)])
    if kind == "STOP":
        a = s * 0.86
        return box(cx - a / 2, cy - a / 2, cx + a / 2, cy + a / 2)
    tri = s * 0.55  # one of the two arrow heads of the wind buttons
    if kind == "FF":
        return union(polygon([(cx - tri, cy - s / 2), (cx - tri, cy + s / 2), (cx, cy)]),
                     polygon([(cx, cy - s / 2), (cx, cy + s / 2), (cx + tri, cy)]))
    return union(polygon([(cx + tri, cy - s / 2), (cx + tri, cy + s / 2), (cx, cy)]),
                 polygon([(cx, cy - s / 2), (cx, cy + s / 2), (cx - tri, cy)]))


COLOURS = {  # symbol colour up, and down (lit)
    "RECORD": ((190, 20, 20), (255, 40, 40)),
    "PLAY": ((0, 128, 32), (40, 200, 70)),
    "REWIND": ((20, 50, 140), (40, 90, 220)),
    "FF": ((20, 50, 140), (40, 90, 220)),
    "STOP": ((24, 24, 24), (0, 0, 0)),
}


def button(kind, state, w, h):
    img = Image(w, h, FACE_DOWN if state == "DOWN" else FACE)
    bevel = 1 if h < 24 else 2
    # The black outline, then the raised or sunken edges inside it.
    img.rect(0, 0, w, 1, BLACK)
    img.rect(0, h - 1, w, h, BLACK)
    img.rect(0, 0, 1, h, BLACK)
    img.rect(w - 1, 0, w, h, BLACK)
    if state == "DOWN":
        img.rect(1, 1, w - 1, 1 + bevel, SHADOW)
        img.rect(1, 1, 1 + bevel, h - 1, SHADOW)
    else:
        img.rect(1, 1, w - 1, 1 + bevel, HILITE)
        img.rect(1, 1, 1 + bevel, h - 1, HILITE)
        img.rect(1, h - 1 - bevel, w - 1, h - 1, SHADOW)
        img.rect(w - 1 - bevel, 1, w - 1, h - 1, SHADOW)
    shape = symbol(kind, w, h)
    up, lit = COLOURS[kind]
    if state == "GRAY":
        # Etched: a white copy under a gray one, as a disabled control.
        img.shape(shape, HILITE, 1, 1)
        img.shape(shape, SHADOW)
    elif state == "DOWN":
        img.shape(shape, lit, bevel / 2, bevel / 2)
    else:
        img.shape(shape, up)
    return img


# ---- the meter sign --------------------------------------------------------------------

def meter(w, h, u):
    """A metronome at the left, clear of the numerator and denominator that
    the program draws from 2u on (u = the size word's screen width / 80)."""
    img = Image(w, h, FACE)
    top, bottom = 1.5, h - 1.5
    height = bottom - top
    left = 1.0
    right = left + min(height * 0.62, 2 * u - 3)
    width = right - left
    mid = (left + right) / 2
    body = polygon([(mid - width * 0.16, top), (mid + width * 0.16, top), (right, bottom), (left, bottom)])
    img.shape(body, (60, 30, 10))
    inset = max(1.0, width * 0.14)
    face_top, face_bottom = top + inset * 1.2, bottom - inset * 1.6
    face = polygon([(mid - width * 0.09, face_top), (mid + width * 0.09, face_top),
                    (right - inset, face_bottom), (left + inset, face_bottom)])
    img.shape(face, (235, 205, 150))
    # The pendulum leans right from its pivot near the foot, its weight a
    # third of the way up.
    pivot_y, tip_y = face_bottom - 0.5, face_top + 0.5
    lean = width * 0.2
    img.shape(segment(mid, pivot_y, mid + lean, tip_y, max(0.55, width * 0.05)), BLACK)
    weight_y = tip_y + (pivot_y - tip_y) * 0.3
    weight_x = mid + lean * (pivot_y - weight_y) / (pivot_y - tip_y)
    half = max(1.2, width * 0.11)
    img.shape(box(weight_x - half, weight_y - half * 0.7, weight_x + half, weight_y + half * 0.7), (150, 20, 20))
    return img


# ---- the up-and-down cursor ----------------------------------------------------------------

def incdec():
    """A vertical double arrow, black with a white rim, its hot spot at (15, 15)."""
    img = Image(32, 32, (0, 0, 0, 0), alpha=True)
    arrow = union(polygon([(15.5, 2), (23, 10), (8, 10)]), polygon([(15.5, 29), (23, 21), (8, 21)]),
                  box(13.5, 9, 17.5, 22))
    rim = lambda x, y: any(arrow(x + dx, y + dy) for dx, dy in ((-1.2, 0), (1.2, 0), (0, -1.2), (0, 1.2)))
    img.shape(rim, HILITE)
    img.shape(arrow, BLACK)
    return img


# ---- the tool palettes' buttons -----------------------------------------------------------

TOOL_SIZES = {"350": 20, "480": 27, "600": 32}


def tool_button(down, size):
    """A square key: raised, or sunken and a shade darker while down."""
    img = Image(size, size, FACE_DOWN if down else FACE)
    bevel = 1 if size < 24 else 2
    img.rect(0, 0, size, 1, SHADOW)
    img.rect(0, size - 1, size, size, BLACK)
    img.rect(0, 0, 1, size, SHADOW)
    img.rect(size - 1, 0, size, size, BLACK)
    light, dark = (SHADOW, FACE) if down else (HILITE, SHADOW)
    img.rect(1, 1, size - 1, 1 + bevel, light)
    img.rect(1, 1, 1 + bevel, size - 1, light)
    img.rect(1, size - 1 - bevel, size - 1, size - 1, dark)
    img.rect(size - 1 - bevel, 1, size - 1, size - 1, dark)
    return img


# ---- the note editor's cursors -------------------------------------------------------------

def cursor(shape, rim_width=1.2):
    """A 32 x 32 cursor: the shape in black with a white rim."""
    img = Image(32, 32, (0, 0, 0, 0), alpha=True)
    d = rim_width
    rim = lambda x, y: any(shape(x + dx, y + dy) for dx, dy in ((-d, 0), (d, 0), (0, -d), (0, d)))
    img.shape(rim, HILITE)
    img.shape(shape, BLACK)
    return img


def pencil_cursor():
    """A pencil from the upper right down to its tip at (1, 30), the hot spot."""
    body = polygon([(8.5, 29), (2.5, 23), (22, 3.5), (28, 9.5)])
    tip = polygon([(1, 30.5), (2.5, 23), (8.5, 29)])
    img = Image(32, 32, (0, 0, 0, 0), alpha=True)
    outline = union(body, tip)
    rim = lambda x, y: any(outline(x + dx, y + dy) for dx, dy in ((-1.2, 0), (1.2, 0), (0, -1.2), (0, 1.2)))
    img.shape(rim, BLACK)
    img.shape(polygon([(9, 27.5), (4, 22.5), (22, 4.5), (27, 9.5)]), (240, 200, 60))
    img.shape(polygon([(1, 30.5), (3, 24.5), (7, 28.5)]), BLACK)
    img.shape(polygon([(23.5, 3), (29, 8.5), (27, 10.5), (21.5, 5)]), (220, 90, 90))
    return img


def hand_cursor():
    """An open hand, the hot spot in its palm at (15, 17)."""
    fingers = [segment(x, 15, x, top, 1.9) for x, top in ((9.5, 7), (13.5, 4), (17.5, 4), (21.5, 7))]
    thumb = segment(6, 19, 3.5, 14, 1.9)
    palm = union(box(7.5, 13, 23.5, 24), circle(15.5, 23, 8))
    hand = union(palm, thumb, *fingers)
    return cursor(lambda x, y: hand(x, y) and y < 29)


def left_arrow_cursor():
    """A bar with arrows to either side: the right end of a note moves; the
    hot spot at the bar (15, 15)."""
    arrows = union(polygon([(2, 15.5), (9, 9), (9, 22)]), polygon([(29, 15.5), (22, 9), (22, 22)]),
                   box(8, 14, 23, 17), box(14.5, 6, 16.5, 25))
    return cursor(arrows)


def hotspot_cursor():
    """A ring with a cross through it, the hot spot at its centre (15, 15)."""
    ring = lambda x, y: 7.5 ** 2 <= (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 9.5 ** 2
    cross = union(box(14.5, 3, 16.5, 28), box(3, 14.5, 28, 16.5))
    return cursor(union(ring, cross))


def save_all(script, images):
    for img, name, statement in images:
        file = name.lower() + ".png"
        img.save(os.path.join(HERE, file))
        script.append(f"{name} {statement} \"bitmaps/{file}\"")


def write_script(name, script):
    with open(os.path.join(HERE, "..", name), "w") as f:
        f.write("\n".join(script) + "\n")


def write_tools():
    script = ["// The tool palettes' buttons and the note editor's cursors, written by",
              "// bitmaps/make_bitmaps.py.", ""]
    images = []
    for word, size in TOOL_SIZES.items():
        images.append((tool_button(False, size), f"TOOLBTNUP{word}", "BITMAP"))
        images.append((tool_button(True, size), f"TOOLBTNDOWN{word}", "BITMAP"))
    save_all(script, images)
    for img, name, hot in ((pencil_cursor(), "PENCIL", "1, 30"), (hand_cursor(), "HAND", "15, 17"),
                           (left_arrow_cursor(), "LEFTARROW", "15, 15"), (hotspot_cursor(), "HOTSPOTC", "15, 15")):
        save_all(script, [(img, name, "CURSOR")])
        script[-1] += " " + hot
    write_script("tools.rc", script)


def main():
    script = ["// The transport's pictures, written by bitmaps/make_bitmaps.py.", ""]

    def save(img, name, statement):
        file = name.lower() + ".png"
        img.save(os.path.join(HERE, file))
        script.append(f"{name} {statement} \"bitmaps/{file}\"")

    for word, (bw, bh, meter_name, mw, mh) in SIZES.items():
        for kind in ("RECORD", "PLAY", "REWIND", "FF", "STOP"):
            states = ("UP", "DOWN", "GRAY") if kind in ("RECORD", "PLAY", "FF") else ("UP", "DOWN")
            for state in states:
                save(button(kind, state, bw, bh), f"{kind}{word}{state}", "BITMAP")
        save(meter(mw, mh, int(word.split("x")[0]) // 80), meter_name, "BITMAP")
    save(incdec(), "INCDEC", "CURSOR")
    script[-1] += " 15, 15"
    write_script("transport.rc", script)
    write_tools()


if __name__ == "__main__":
    main()
