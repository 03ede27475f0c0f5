#!/usr/bin/python3
"""Writes the program's three fonts into this directory:

  digital.ttf  face "DIGITAL": seven-segment read-out characters
  rmn.ttf      face "RMN": DejaVu Serif renamed and cut down to Latin-1
  notes.ttf    face "Notes": music symbols and the tool palettes' pictures

Needs Debian's python3-fontforge and fonts-dejavu-core. Run it with the
system interpreter (/usr/bin/python3) from anywhere; README.md lists the
glyphs. The output does not depend on when it is run.
"""
import math
import os

os.environ.setdefault("SOURCE_DATE_EPOCH", "1704067200")
import fontforge  # noqa: E402  (reads SOURCE_DATE_EPOCH on import)

HERE = os.path.dirname(os.path.abspath(__file__))
DEJAVU_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
OWN_COPYRIGHT = "Copyright (c) 2024 the Orvanta developers"
EM, ASCENT, DESCENT = 1000, 800, 200
MID_Y = (ASCENT - DESCENT) // 2  # vertical centre of a character cell


# --- outlines ---------------------------------------------------------------

def polygon(points):
    c = fontforge.contour()
    c.moveTo(*points[0])
    for p in points[1:]:
        c.lineTo(*p)
    c.closed = True
    return c


def ellipse(cx, cy, rx, ry, angle=0.0, steps=48):
    a = math.radians(angle)
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a)))
    return polygon(pts)


def rect(x0, y0, x1, y1):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def ribbon(path, width):
    """A stroke of `width` (a number, or one per point) along the polyline `path`."""
    widths = width if isinstance(width, list) else [width] * len(path)
    left, right = [], []
    for i, (x, y) in enumerate(path):
        px, py = path[max(i - 1, 0)]
        nx, ny = path[min(i + 1, len(path) - 1)]
        dx, dy = nx - px, ny - py
        n = math.hypot(dx, dy) or 1.0
        ox, oy = -dy / n * widths[i] / 2, dx / n * widths[i] / 2
        left.append((x + ox, y + oy))
        right.append((x - ox, y - oy))
    return polygon(left + right[::-1])


def line(x0, y0, x1, y1, width):
    return ribbon([(x0, y0), (x1, y1)], width)


def smooth(points, steps=8):
    """A Catmull-Rom curve through `points`."""
    out = []
    pts = [points[0]] + points + [points[-1]]
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for s in range(steps):
            t = s / steps
            out.append(tuple(
                0.5 * (2 * p1[k] + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t * t +
                       (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t ** 3) for k in (0, 1)))
    out.append(points[-1])
    return out


def arrow_head(tip, direction, size):
    """A filled triangle pointing in `direction` (degrees) with its point at `tip`."""
    a = math.radians(direction)
    bx, by = tip[0] - size * math.cos(a), tip[1] - size * math.sin(a)
    px, py = -math.sin(a) * size * 0.6, math.cos(a) * size * 0.6
    return polygon([tip, (bx + px, by + py), (bx - px, by - py)])


def arrow(x0, y0, x1, y1, width, head, both=False):
    d = math.degrees(math.atan2(y1 - y0, x1 - x0))
    shaft_start = (x0 + head * 0.8 * math.cos(math.radians(d)), y0 + head * 0.8 * math.sin(math.radians(d))) \
        if both else (x0, y0)
    shaft_end = (x1 - head * 0.8 * math.cos(math.radians(d)), y1 - head * 0.8 * math.sin(math.radians(d)))
    parts = [line(*shaft_start, *shaft_end, width), arrow_head((x1, y1), d, head)]
    if both:
        parts.append(arrow_head((x0, y0), d + 180, head))
    return parts


def put(font, code, name, fill, width, holes=(), islands=(), centre=None):
    """Makes glyph `code` from the union of `fill`, less `holes`, plus `islands`
    that lie inside the holes.

    With `centre` = (x, y) the glyph is moved so that this point sits at the
    cell's centre; otherwise its bounding box is centred in the cell.
    """
    g = font.createChar(code, name)
    layer = fontforge.layer()
    for contours, clockwise in ((fill, True), (holes, False), (islands, True)):
        for c in contours:
            if bool(c.isClockwise()) != clockwise:
                c.reverseDirection()
            layer += c
        if contours is fill:
            g.foreground = layer
            g.removeOverlap()
            layer = g.foreground
    g.foreground = layer
    g.width = width
    if centre is None:
        x0, y0, x1, y1 = g.boundingBox()
        centre = ((x0 + x1) / 2, (y0 + y1) / 2)
    g.transform((1, 0, 0, 1, width / 2 - centre[0], MID_Y - centre[1]))
    g.round()


def new_font(name, copyright_text, advance):
    """An empty fixed-pitch font whose characters are `advance` wide."""
    f = fontforge.font()
    f.encoding = "UnicodeBmp"
    f.em = EM
    f.ascent, f.descent = ASCENT, DESCENT
    f.fontname = f.familyname = f.fullname = name
    f.copyright = copyright_text
    f.version = "1.0"
    f.os2_winascent, f.os2_windescent = ASCENT, DESCENT
    f.os2_typoascent, f.os2_typodescent, f.os2_typolinegap = ASCENT, -DESCENT, 0
    f.hhea_ascent, f.hhea_descent, f.hhea_linegap = ASCENT, -DESCENT, 0
    for attr in ("os2_winascent_add", "os2_windescent_add", "os2_typoascent_add", "os2_typodescent_add",
                 "hhea_ascent_add", "hhea_descent_add"):
        setattr(f, attr, False)
    f.os2_panose = (2, 0, 5, 9, 0, 0, 0, 0, 0, 0)  # proportion 9: monospaced
    f.createChar(32, "space").width = advance
    return f


def save(font, file_name):
    font.generate(os.path.join(HERE, file_name), flags=("opentype", "omit-instructions"))


# --- DIGITAL ----------------------------------------------------------------

DIGIT_ADVANCE = 600
X0, X1, TOP, THICK, GAP = 90, 510, 700, 100, 12

#                 a        b        c        d        e        f        g
# segments: top, upper right, lower right, bottom, lower left, upper left, middle
SEVEN = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg", "6": "acdefg",
    "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g", "_": "d",
    "A": "abcefg", "B": "cdefg", "C": "adef", "D": "bcdeg", "E": "adefg", "F": "aefg", "G": "acdef",
    "H": "bcefg", "I": "ef", "J": "bcde", "K": "acefg", "L": "def", "M": "ace", "N": "abcef",
    "O": "abcdef", "P": "abefg", "Q": "abcfg", "R": "eg", "S": "acdfg", "T": "defg", "U": "bcdef",
    "V": "cdef", "W": "bdf", "X": "bcefg", "Y": "bcdfg", "Z": "abdeg",
    "a": "abcdeg", "c": "deg", "e": "abdefg", "g": "abcdfg", "h": "cefg", "i": "e", "j": "cd",
    "n": "ceg", "o": "cdeg", "u": "cde", "v": "cde",
}


def segment(name):
    half = THICK / 2
    mid = TOP / 2
    horizontal = {"a": TOP - half, "g": mid, "d": half}
    vertical = {"b": (X1 - half, mid, TOP - half), "c": (X1 - half, half, mid),
                "e": (X0 + half, half, mid), "f": (X0 + half, mid, TOP - half)}
    if name in horizontal:
        y, l, r = horizontal[name], X0 + half + GAP, X1 - half - GAP
        return polygon([(l, y), (l + half, y - half), (r - half, y - half), (r, y), (r - half, y + half),
                        (l + half, y + half)])
    x, b, t = vertical[name]
    b, t = b + GAP, t - GAP
    return polygon([(x, b), (x + half, b + half), (x + half, t - half), (x, t), (x - half, t - half),
                    (x - half, b + half)])


def make_digital():
    f = new_font("DIGITAL", OWN_COPYRIGHT, DIGIT_ADVANCE)
    for ch, segs in SEVEN.items():
        codes = [ord(ch)] + ([ord(ch.lower())] if ch.isupper() and ch.lower() not in SEVEN else [])
        for code in codes:
            put(f, code, fontforge.nameFromUnicode(code), [segment(s) for s in segs], DIGIT_ADVANCE,
                    centre=(DIGIT_ADVANCE / 2, MID_Y))
    dot = THICK * 0.55
    cx = DIGIT_ADVANCE / 2
    put(f, ord(":"), "colon", [rect(cx - dot, TOP * 0.27 - dot, cx + dot, TOP * 0.27 + dot),
                               rect(cx - dot, TOP * 0.73 - dot, cx + dot, TOP * 0.73 + dot)],
        DIGIT_ADVANCE, centre=(cx, MID_Y))
    put(f, ord("."), "period", [rect(cx - dot, 0, cx + dot, 2 * dot)], DIGIT_ADVANCE, centre=(cx, MID_Y))
    save(f, "digital.ttf")


# --- RMN --------------------------------------------------------------------

def make_rmn():
    f = fontforge.open(DEJAVU_SERIF)
    f.selection.select(("ranges", "unicode"), 0x20, 0xFF)
    f.selection.select(("ranges", "unicode", "more"), 0x2013, 0x2014)
    f.selection.select(("ranges", "unicode", "more"), 0x2018, 0x201E)
    f.selection.select(("more", "unicode"), 0x2026)
    f.selection.select(("more", "unicode"), 0x20AC)
    f.selection.invert()
    for g in f.selection.byGlyphs:
        f.removeGlyph(g)
    for lookup in f.gsub_lookups:
        f.removeLookup(lookup)
    keep = {"Copyright", "License", "License URL"}
    names = [n for n in f.sfnt_names if n[1] in keep]
    f.sfnt_names = tuple(names)
    f.fontname = f.familyname = f.fullname = "RMN"
    f.appendSFNTName("English (US)", "Family", "RMN")
    f.appendSFNTName("English (US)", "SubFamily", "Book")
    f.appendSFNTName("English (US)", "Fullname", "RMN")
    f.appendSFNTName("English (US)", "UniqueID", "RMN 1.0")
    f.appendSFNTName("English (US)", "Version", "Version 1.0")
    f.appendSFNTName("English (US)", "PostScriptName", "RMN")
    f.copyright = f.copyright + " Changes for RMN: renamed and reduced to Latin-1."
    f.version = "1.0"
    f.generate(os.path.join(HERE, "rmn.ttf"), flags=("opentype",))


# --- Notes ------------------------------------------------------------------

NOTE_ADVANCE = 1000
SPACE = 250                 # staff space of the notation symbols
STEM = 34
HEAD_RX, HEAD_RY, HEAD_TILT = 150, 108, 20


def head(cx, cy, hollow):
    outer = ellipse(cx, cy, HEAD_RX, HEAD_RY, HEAD_TILT)
    return [outer], ([ellipse(cx, cy, HEAD_RX * 0.75, HEAD_RY * 0.45, HEAD_TILT + 12)] if hollow else [])


def whole_head(cx, cy):
    return [ellipse(cx, cy, HEAD_RX * 1.2, HEAD_RY * 1.05)], [ellipse(cx, cy, HEAD_RX * 0.5, HEAD_RY * 0.7, -50)]


def flag(x, y):
    """One flag hanging from the stem's top right at (x, y)."""
    outer = smooth([(x, y), (x + 60, y - 110), (x + 190, y - 200), (x + 210, y - 330)], 6)
    inner = smooth([(x + 190, y - 350), (x + 170, y - 240), (x + 40, y - 160), (x, y - 130)], 6)
    return polygon(outer + inner)


def note(flags, hollow=True):
    cx, cy = 0, 0
    fill, holes = head(cx, cy, hollow)
    sx = cx + HEAD_RX * 0.93 - STEM
    top = cy + 3.4 * SPACE + max(0, flags - 2) * 0.5 * SPACE
    fill = fill + [rect(sx, cy + 20, sx + STEM, top)]
    fill += [flag(sx + STEM, top - i * 0.55 * SPACE) for i in range(flags)]
    return fill, holes


def rest(value):
    """Rests, whole (0) to 64th (6), with (0, 0) on the staff's middle line."""
    if value == 0:
        return [rect(-130, SPACE - 110, 130, SPACE)]
    if value == 1:
        return [rect(-130, 0, 130, 110)]
    if value == 2:
        zig = [(-40, 370), (90, 210), (-20, 80), (100, -80), (-60, -30), (20, -200)]
        return [ribbon(zig, [40, 90, 90, 90, 40, 40])]
    parts = []
    hooks = value - 2
    for i in range(hooks):
        y = 180 - i * 0.9 * SPACE
        parts.append(ellipse(-60 - i * 40, y - 10, 55, 55))
        parts.append(ribbon(smooth([(-110 - i * 40, y - 50), (-20 - i * 40, y - 70), (70 - i * 40, y + 20)], 4),
                            36))
    bottom = 180 - (hooks - 1) * 0.9 * SPACE - 2 * SPACE
    parts.append(line(70, 200, 70 - 0.28 * (200 - bottom), bottom, 40))
    return parts


def sharp():
    bars = [polygon([(-170, y - 40), (170, y + 40), (170, y + 110), (-170, y + 30)]) for y in (-120, 80)]
    return bars + [rect(-95, -360, -60, 300), rect(60, -300, 95, 360)]


def natural():
    return [rect(-110, -230, -75, 380), rect(75, -380, 110, 230),
            polygon([(-110, 40), (110, 110), (110, 200), (-110, 130)]),
            polygon([(-110, -200), (110, -130), (110, -40), (-110, -110)])]


def flat():
    bowl = smooth([(-70, 150), (60, 190), (130, 120), (80, 0), (-70, -110)], 8)
    inner = smooth([(-70, -40), (40, 30), (70, 100), (20, 130), (-70, 80)], 8)
    return [rect(-105, -110, -70, 560), polygon(bowl + [(-70, -110)])], [polygon(inner)]


def treble_clef():
    """The G clef, with (0, 0) on the G line that its curl winds around."""
    path = smooth([(20, 40), (90, 0), (60, -90), (-40, -110), (-150, -40), (-170, 100), (-70, 250), (90, 360),
                   (170, 510), (160, 700), (80, 840), (20, 760), (-10, 560), (0, 300), (30, 0), (60, -300),
                   (60, -470), (-20, -520), (-110, -470)], 10)
    widths = [22 + 58 * math.sin(math.pi * min(1.0, i / (len(path) * 0.45))) if i < len(path) * 0.45 else 44
              for i in range(len(path))]
    return [ribbon(path, widths), ellipse(-75, -430, 65, 65)]


def bass_clef():
    """The F clef, with (0, 0) on the F line between its two dots."""
    path = smooth([(-150, 10), (-120, 170), (20, 240), (150, 150), (160, -60), (40, -300), (-170, -480)], 10)
    widths = [30 + 60 * math.sin(math.pi * i / (len(path) - 1)) for i in range(len(path))]
    return [ellipse(-125, 20, 72, 72), ribbon(path, widths), ellipse(280, 110, 42, 42), ellipse(280, -110, 42, 42)]


def pencil():
    a = math.radians(45)
    ux, uy, vx, vy = math.cos(a), math.sin(a), -math.sin(a), math.cos(a)

    def p(s, t):
        return (s * ux + t * vx, s * uy + t * vy)
    body = polygon([p(0, -85), p(620, -85), p(620, 85), p(0, 85)])
    tip = polygon([p(0, -85), p(0, 85), p(-220, 0)])
    band = polygon([p(640, -85), p(720, -85), p(720, 85), p(640, 85)])
    return [body, band, tip]


def palette(font):
    """The pictures of the tool palettes, on the characters the windows draw."""
    w = 70  # stroke width of the palette pictures
    pics = {
        "T": ([polygon([(0, 700), (0, 80), (150, 220), (260, -20), (360, 25), (250, 265), (450, 265)])], []),
        "S": (pencil(), []),
        "N": ([rect(0, y, 140, y + 140) for y in (0, 250, 500)] + [rect(220, y + 30, 800, y + 110) for y in
                                                                   (0, 250, 500)], []),
        "9": ([ellipse(0, 0, 360, 360)], [ellipse(0, 0, 290, 290)],
              [ellipse(200 * math.cos(math.radians(a)), 200 * math.sin(math.radians(a)), 48, 48)
               for a in (180, 135, 90, 45, 0)] + [rect(-40, -270, 40, -190)]),
        "8": ([polygon([(0, 0), (800, 0), (800, 620)])], []),
        "0": ([ribbon(smooth([(-260, 600), (-260, 250), (-200, 60), (0, -20), (200, 60), (260, 250),
                              (260, 600)], 8), 200)], []),
        "K": ([polygon([(0, 0), (800, 0), (800, 700), (600, 700), (600, 520), (400, 520), (400, 340),
                        (200, 340), (200, 170), (0, 170)])], []),
        "7": ([ellipse(0, 0, 140, 140)], []),
        "Q": ([rect(0, 520, 800, 590), rect(0, 420, 60, 590), rect(740, 420, 800, 590)] +
              [ellipse(x, 120, 110, 85, HEAD_TILT) for x in (130, 400, 670)] +
              [rect(x + 70, 140, x + 100, 400) for x in (130, 400, 670)], []),
        "A": ([rect(0, 200, 800, 380), rect(0, 80, 50, 500), rect(750, 80, 800, 500)], []),
        "B": ([rect(0, 200, 400, 380), rect(0, 80, 50, 500), rect(750, 80, 800, 500),
               rect(400, 270, 800, 310)], []),
        "C": ([ellipse(0, 420, 200, 200), rect(-70, 80, 70, 300), rect(-200, 60, 200, 130),
               polygon([(-25, 60), (25, 60), (0, -300)])], [ellipse(-60, 470, 60, 60)]),
        "F": ([rect(0, 0, 700, 60), rect(0, 660, 700, 720)] + arrow(350, 80, 350, 640, w, 170, both=True), []),
        "D": (arrow(0, 0, 0, 750, w, 200, both=True), []),
        "J": ([line(0, 0, 650, 650, 110), line(0, 650, 650, 0, 110)], []),
        "L": ([rect(0, 0, 60, 600), rect(740, 0, 800, 600)] + arrow(80, 300, 720, 300, w, 170, both=True), []),
        "E": (arrow(0, 0, 0, 700, w, 180) + arrow(330, 700, 330, 0, w, 180), []),
        "I": ([rect(0, 0, 700, 40), rect(0, 660, 700, 700), rect(0, 0, 40, 700), rect(660, 0, 700, 700),
               rect(0, 0, 300, 300)] + arrow(300, 300, 620, 620, w, 190), []),
        "G": ([ribbon([(x, 260 * math.sin(x / 800 * 2 * math.pi)) for x in range(0, 801, 25)], w + 10)], []),
        "H": ([rect(x, 0, x + 45, 600) for x in (0, 250, 500, 750)] + [rect(0, -60, 795, -15)], []),
    }
    for ch, (fill, holes, *islands) in pics.items():
        put(font, ord(ch), "tool" + ch, fill, NOTE_ADVANCE, holes, *islands)
    values = {"6": None, "5": 0, "1": 0, "2": 1, "3": 2, "4": 3, "O": 4}
    for ch, flags in values.items():
        if flags is None:
            fill, holes = whole_head(0, 0)
        else:
            fill, holes = note(flags, hollow=(ch == "5"))
        put(font, ord(ch), "value" + ch, fill, NOTE_ADVANCE, holes)


def notation(font):
    """The symbols for drawing music, each with its reference point at the cell's centre."""
    for ch, (fill, holes) in {"o": whole_head(0, 0), "e": head(0, 0, True), "f": head(0, 0, False)}.items():
        put(font, ord(ch), "head" + ch, fill, NOTE_ADVANCE, holes, centre=(0, 0))
    for value, ch in enumerate("rstuvwx"):
        put(font, ord(ch), "rest" + ch, rest(value), NOTE_ADVANCE, centre=(0, 0))
    put(font, ord("#"), "sharp", sharp(), NOTE_ADVANCE, centre=(0, 0))
    put(font, ord("n"), "natural", natural(), NOTE_ADVANCE, centre=(0, 0))
    bowl, hole = flat()
    put(font, ord("b"), "flat", bowl, NOTE_ADVANCE, hole, centre=(0, 0))
    put(font, ord("."), "dot", [ellipse(0, 0, 55, 55)], NOTE_ADVANCE, centre=(0, 0))
    put(font, ord("&"), "trebleclef", treble_clef(), NOTE_ADVANCE, centre=(0, 0))
    put(font, ord("?"), "bassclef", bass_clef(), NOTE_ADVANCE, centre=(0, 0))


def make_notes():
    f = new_font("Notes", OWN_COPYRIGHT, NOTE_ADVANCE)
    palette(f)
    notation(f)
    save(f, "notes.ttf")


if __name__ == "__main__":
    make_digital()
    make_rmn()
    make_notes()
