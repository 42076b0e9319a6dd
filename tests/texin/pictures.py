# Writes pictures with Pillow and ImageMagick (and a few layouts by hand from
# them) into a directory, and for each the BM pixels expected from it,
# computed here from an independent decoding of the same file.
#
#   pictures.py DIR PALFILE R G B
#
# For each picture NAME it writes DIR/NAME and DIR/NAME.expect (the BM data
# area: columns from the left, each bottom row first) and prints NAME.
# Palette pictures map each table entry to the nearest PAL entry, the entry
# of the same index winning its ties, the lowest index the others; other
# pictures map each colour, components divided by 4, to the nearest entry,
# ties to the lowest index; alpha below 128 gives 0.
import io
import struct
import subprocess
import sys
import zlib

from PIL import Image

CONVERT = "/usr/bin/convert"
W, H = 29, 19

out_dir, pal_file = sys.argv[1], sys.argv[2]
weights = [int(v) for v in sys.argv[3:6]]
raw = open(pal_file, "rb").read()
PAL = [tuple(raw[3 * i : 3 * i + 3]) for i in range(256)]


def distance(a, b):
    return sum(w * (x - y) ** 2 for w, x, y in zip(weights, a, b))


MEMO = {}


def nearest(c):
    if c in MEMO:
        return MEMO[c]
    best, found = None, 0
    for j, p in enumerate(PAL):
        d = distance(c, p)
        if best is None or d < best:
            best, found = d, j
    MEMO[c] = found
    return found


def table_map(table, alpha, used):
    out = [0] * 256
    for i in used:
        c = tuple(v // 4 for v in table[i])
        best, found = 999999999, 0
        for j, p in enumerate(PAL):
            d = distance(c, p)
            if (d <= best) if j == i else (d < best):
                best, found = d, j
        out[i] = 0 if alpha[i] < 128 else found
    return out


def columns(rows):
    """rows: H lists of W values, top row first -> BM data bytes."""
    h = len(rows)
    return bytes(rows[h - 1 - y][x] for x in range(len(rows[0])) for y in range(h))


def from_rgba(pixels, w, h):
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            r, g, b, a = pixels[y * w + x]
            row.append(0 if a < 128 else nearest((r // 4, g // 4, b // 4)))
        rows.append(row)
    return columns(rows)


def from_indices(indices, w, h, table, alpha):
    m = table_map(table, alpha, set(indices))
    return columns([[m[indices[y * w + x]] for x in range(w)] for y in range(h)])


def pillow_expect(path, palette):
    im = Image.open(path)
    im.load()
    w, h = im.size
    if palette:
        if im.mode == "P":
            flat = im.getpalette() or []
            flat += [0] * (768 - len(flat))
            table = [tuple(flat[3 * i : 3 * i + 3]) for i in range(256)]
            alpha = [255] * 256
            t = im.info.get("transparency")
            if isinstance(t, bytes):
                alpha[: len(t)] = list(t)
            elif isinstance(t, int):
                alpha[t] = 0
            return from_indices(list(im.getdata()), w, h, table, alpha)
        if im.mode == "L":
            return from_indices(list(im.getdata()), w, h, [(i, i, i) for i in range(256)],
                                [255] * 256)
        if im.mode == "1":
            table = [(0, 0, 0), (255, 255, 255)] + [(0, 0, 0)] * 254
            return from_indices([v // 255 for v in im.getdata()], w, h, table, [255] * 256)
        raise SystemExit(f"{path}: palette picture read as {im.mode}")
    if im.mode in ("I;16", "I;16B", "I"):
        # 16-bit grey: the high byte of each sample.
        grey = [v >> 8 for v in im.getdata()]
        return from_rgba([(g, g, g, 255) for g in grey], w, h)
    return from_rgba(list(im.convert("RGBA").getdata()), w, h)


def magick_expect(path, nibbles=False):
    """For bit-field layouts Pillow does not read: ImageMagick's decoding.
    It gives 4-bit fields as v * 16; repeated bits are v * 17."""
    out = subprocess.run([CONVERT, path, "-depth", "8", "RGBA:-"], check=True,
                         capture_output=True).stdout
    if nibbles:
        out = bytes((v >> 4) * 17 for v in out)
    px = [tuple(out[4 * i : 4 * i + 4]) for i in range(W * H)]
    return from_rgba(px, W, H)


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def require(cond, what):
    if not cond:
        raise SystemExit("writer did not make the layout: " + what)


def bmp_layout(path, info_size, bits, compression):
    b = open(path, "rb").read()
    require(b[:2] == b"BM", path)
    require(u32(b, 14) == info_size, f"{path} info header {u32(b, 14)}")
    if info_size == 12:
        require(struct.unpack_from("<H", b, 24)[0] == bits, f"{path} bits")
    else:
        require(struct.unpack_from("<H", b, 28)[0] == bits,
                f"{path} bits {struct.unpack_from('<H', b, 28)[0]}")
        require(u32(b, 30) == compression, f"{path} compression {u32(b, 30)}")


def png_layout(path, depth, colour_type, interlace=0, trns=False):
    b = open(path, "rb").read()
    require(b[:8] == b"\x89PNG\r\n\x1a\n", path)
    require(b[24] == depth and b[25] == colour_type and b[28] == interlace,
            f"{path} IHDR {b[24]} {b[25]} {b[28]}")
    require((b"tRNS" in b) == trns, f"{path} tRNS")


emitted = []


def emit(name, expect):
    open(f"{out_dir}/{name}.expect", "wb").write(expect)
    emitted.append(name)


def magick(*args):
    subprocess.run([CONVERT, *args], check=True, capture_output=True)


# ---- Sources: a colour picture with gradients and hard edges, its alpha.
src = Image.new("RGB", (W, H))
src.putdata([((x * 9 + y * 3) % 256, (y * 13) % 256, (x * y * 7 + 40) % 256)
             for y in range(H) for x in range(W)])
alpha = Image.new("L", (W, H))
alpha.putdata([(0, 100, 127, 128, 200, 255)[(x + 2 * y) % 6] for y in range(H) for x in range(W)])
srca = src.copy()
srca.putalpha(alpha)
src.save(f"{out_dir}/src.png")
srca.save(f"{out_dir}/srca.png")
S, SA = f"{out_dir}/src.png", f"{out_dir}/srca.png"


def path(name):
    return f"{out_dir}/{name}"


# ---- BMP written by Pillow and ImageMagick: name, how it is written, the
# layout it must have (info header, bits, method), whether it has a palette.
# ImageMagick writes "PREFIX:NAME" for a prefix, else NAME.
PILLOW_BMP = [
    ("pil1.bmp", lambda p: src.convert("1").save(p), (40, 1, 0), True),
    ("pil8.bmp", lambda p: src.quantize(200).save(p), (40, 8, 0), True),
    ("pilgrey.bmp", lambda p: src.convert("L").save(p), (40, 8, 0), True),
    ("pil24.bmp", lambda p: src.save(p), (40, 24, 0), False),
    # Pillow keeps alpha in the fourth byte of a plain 32-bit BMP and reads
    # it back as a colour picture: the fourth byte is no alpha.
    ("pil32.bmp", lambda p: srca.save(p), (40, 32, 0), False),
]
MAGICK_BMP = [
    ("im_rle8.bmp", [S, "-colors", "256"], "BMP3", (40, 8, 1), True),
    ("im8.bmp", [S, "-colors", "256", "-compress", "none"], "BMP3", (40, 8, 0), True),
    ("im4.bmp", [S, "-colors", "16"], "BMP3", (40, 4, 0), True),
    ("im4v5.bmp", [S, "-colors", "16"], "", (124, 4, 0), True),
    ("im1.bmp", [S, "-monochrome"], "BMP3", (40, 1, 0), True),
    ("im24.bmp", [S, "-type", "truecolor"], "BMP3", (40, 24, 0), False),
    ("im_core.bmp", [S, "-colors", "200", "-compress", "none"], "BMP2", (12, 8, 0), True),
    ("im_core24.bmp", [S, "-type", "truecolor"], "BMP2", (12, 24, 0), False),
    ("im32a.bmp", [SA], "", (124, 32, 3), False),
]
for name, write, layout, palette in PILLOW_BMP:
    write(path(name))
    bmp_layout(path(name), *layout)
    emit(name, pillow_expect(path(name), palette))
for name, args, prefix, layout, palette in MAGICK_BMP:
    magick(*args, f"{prefix}:{path(name)}" if prefix else path(name))
    bmp_layout(path(name), *layout)
    emit(name, pillow_expect(path(name), palette))

for subtype in ("RGB565", "RGB555", "ARGB1555", "ARGB4444"):
    name = f"im_{subtype.lower()}.bmp"
    source = SA if subtype.startswith("A") else S
    magick(source, "-define", f"bmp:subtype={subtype}", path(name))
    bmp_layout(path(name), 124, 16, 3)
    emit(name, magick_expect(path(name), subtype == "ARGB4444"))

# ---- Layouts made here from the files above.
def rebuild(data, info, extra=b"", table=b""):
    """A BMP with the info header `info`, then extra (masks), table and the
    pixel data of `data` (a BMP whose offset field is right)."""
    pixels = data[u32(data, 10):]
    offset = 14 + len(info) + len(extra) + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + extra + table + pixels


def table_of(data):
    """The colour table of a 40-byte BMP, and the header."""
    info = data[14:54]
    return info, data[54:u32(data, 10)]


pil24 = open(path("pil24.bmp"), "rb").read()
im8 = open(path("im8.bmp"), "rb").read()
im_rle8 = open(path("im_rle8.bmp"), "rb").read()
im4 = open(path("im4.bmp"), "rb").read()
im32a = open(path("im32a.bmp"), "rb").read()
im565 = open(path("im_rgb565.bmp"), "rb").read()
im555 = open(path("im_rgb555.bmp"), "rb").read()


def derived(name, data, expect):
    open(path(name), "wb").write(data)
    emit(name, expect)


# Top-down: rows reversed, height negative.
def top_down(data):
    w, h, bits = u32(data, 18), u32(data, 22), struct.unpack_from("<H", data, 28)[0]
    stride = (w * bits + 31) // 32 * 4
    off = u32(data, 10)
    rows = [data[off + r * stride : off + (r + 1) * stride] for r in range(h)]
    return data[:22] + struct.pack("<i", -h) + data[26:off] + b"".join(reversed(rows))


derived("td24.bmp", top_down(pil24), pillow_expect(path("pil24.bmp"), False))
derived("td8.bmp", top_down(im8), pillow_expect(path("im8.bmp"), True))
derived("td4.bmp", top_down(im4), pillow_expect(path("im4.bmp"), True))

# OS/2 2.x headers: the 40 bytes and 24 more (64), or the first 16.
info, table = table_of(im8)
derived("os2_64.bmp", rebuild(im8, struct.pack("<I", 64) + info[4:] + bytes(24), b"", table),
        pillow_expect(path("im8.bmp"), True))
full = table + bytes(1024 - len(table))  # the 16-byte header counts 256 entries
derived("os2_16.bmp", rebuild(im8, struct.pack("<I", 16) + info[4:16], b"", full),
        pillow_expect(path("im8.bmp"), True))

# 52 and 56-byte headers: the masks in the header; 40 with the masks after it.
v5 = im32a[14 : 14 + 124]
derived("h56.bmp", rebuild(im32a, struct.pack("<I", 56) + v5[4:56]),
        pillow_expect(path("im32a.bmp"), False))
# The 108-byte header: the 124 without its last 16 bytes.
open(path("h108.bmp"), "wb").write(rebuild(im32a, struct.pack("<I", 108) + v5[4:108]))
emit("h108.bmp", pillow_expect(path("h108.bmp"), False))
# Without its alpha mask the same pixels are opaque.
opaque = Image.open(path("im32a.bmp")).convert("RGB").convert("RGBA")
derived("h52.bmp", rebuild(im32a, struct.pack("<I", 52) + v5[4:52]),
        from_rgba(list(opaque.getdata()), W, H))
v565 = im565[14 : 14 + 124]
derived("h40masks.bmp", rebuild(im565, struct.pack("<I", 40) + v565[4:40], v565[40:52]),
        magick_expect(path("im_rgb565.bmp")))
# Plain 16 bits are 5 bits each of red, green and blue.
v555 = im555[14 : 14 + 124]
derived("plain16.bmp", rebuild(im555, struct.pack("<I", 40) + v555[4:16] + struct.pack("<I", 0)
                               + v555[20:40]),
        magick_expect(path("im_rgb555.bmp")))
derived("h40alpha.bmp", rebuild(im32a, struct.pack("<I", 40) + v5[4:16] + struct.pack("<I", 6)
                                + v5[20:40], v5[40:56]),
        pillow_expect(path("im32a.bmp"), False))

# RLE4, coded here: runs of two alternating colours and stretches as they are.
def rle4(indices, w, h):
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = indices[y * w : (y + 1) * w]
        x = 0
        while x < w:
            if x % 3 == 0 and x + 6 <= w:  # a stretch of 6 as it is, padded
                n = 6
                packed = bytearray()
                for i in range(0, n, 2):
                    hi = row[x + i]
                    lo = row[x + i + 1] if i + 1 < n else 0
                    packed.append(hi << 4 | lo)
                out += bytes([0, n]) + packed + bytes(len(packed) % 2)
                x += n
            else:
                n = min(4, w - x)
                a = row[x]
                b = row[x + 1] if n > 1 else 0
                # a run alternating a and b: exact only where the row does.
                k = 1
                while k < n and row[x + k] == (a if k % 2 == 0 else b):
                    k += 1
                out += bytes([k, a << 4 | b])
                x += k
        out += b"\x00\x00"
    out += b"\x00\x01"
    return bytes(out)


im4_img = Image.open(path("im4.bmp"))
idx4 = list(im4_img.getdata())
info4, table4 = table_of(im4)
info4 = info4[:16] + struct.pack("<I", 2) + info4[20:]
coded = rle4(idx4, W, H)
head = b"BM" + struct.pack("<IHHI", 54 + len(table4) + len(coded), 0, 0, 54 + len(table4))
open(path("rle4.bmp"), "wb").write(head + info4 + table4 + coded)
require(list(Image.open(path("rle4.bmp")).getdata()) == idx4, "rle4 round trip")
emit("rle4.bmp", pillow_expect(path("rle4.bmp"), True))

# 2 bits a pixel (Pillow reads none): the 4-colour picture coded here.
q4 = src.quantize(4)
idx2 = list(q4.getdata())
flat = q4.getpalette()[:12]
stride = (W * 2 + 31) // 32 * 4
pix = bytearray()
for y in range(H - 1, -1, -1):
    row = bytearray(stride)
    for x in range(W):
        row[x // 4] |= idx2[y * W + x] << (6 - 2 * (x % 4))
    pix += row
table2 = b"".join(bytes([flat[3 * i + 2], flat[3 * i + 1], flat[3 * i], 0]) for i in range(4))
info2 = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 2, 0, len(pix), 0, 0, 4, 0)
head = b"BM" + struct.pack("<IHHI", 54 + 16 + len(pix), 0, 0, 54 + 16)
open(path("bits2.bmp"), "wb").write(head + info2 + table2 + pix)
emit("bits2.bmp", from_indices(idx2, W, H, [tuple(flat[3 * i : 3 * i + 3]) for i in range(4)]
                               + [(0, 0, 0)] * 252, [255] * 256))

# ---- PNG of every colour type.
pngs = []
src.convert("1").save(path("g1.png"))
png_layout(path("g1.png"), 1, 0)
pngs.append(("g1.png", False))
for depth in (2, 4):
    name = f"g{depth}.png"
    magick(S, "-colorspace", "gray", "-define", f"png:bit-depth={depth}",
            "-define", "png:color-type=0", path(name))
    png_layout(path(name), depth, 0)
    pngs.append((name, False))
src.convert("L").save(path("g8.png"))
png_layout(path("g8.png"), 8, 0)
pngs.append(("g8.png", False))
grey16 = Image.new("I;16", (W, H))
grey16.putdata([(x * 2311 + y * 977) % 65536 for y in range(H) for x in range(W)])
grey16.save(path("g16.png"))
png_layout(path("g16.png"), 16, 0)
pngs.append(("g16.png", False))
grey_t = src.convert("L")
grey_t.save(path("g8t.png"), transparency=int(grey_t.getpixel((3, 4))))
png_layout(path("g8t.png"), 8, 0, trns=True)
pngs.append(("g8t.png", False))
src.save(path("rgb8.png"))
png_layout(path("rgb8.png"), 8, 2)
pngs.append(("rgb8.png", False))
src.save(path("rgb8t.png"), transparency=src.getpixel((5, 6)))
png_layout(path("rgb8t.png"), 8, 2, trns=True)
pngs.append(("rgb8t.png", False))
magick(S, "-interlace", "PNG", "PNG24:" + path("rgb8i.png"))
png_layout(path("rgb8i.png"), 8, 2, interlace=1)
pngs.append(("rgb8i.png", False))
magick(S, "-depth", "16", "PNG48:" + path("rgb16.png"))
png_layout(path("rgb16.png"), 16, 2)
pngs.append(("rgb16.png", False))
srca.save(path("rgba8.png"))
png_layout(path("rgba8.png"), 8, 6)
pngs.append(("rgba8.png", False))
magick(SA, "-depth", "16", "PNG64:" + path("rgba16.png"))
png_layout(path("rgba16.png"), 16, 6)
pngs.append(("rgba16.png", False))
la = srca.convert("LA")
la.save(path("ga8.png"))
png_layout(path("ga8.png"), 8, 4)
pngs.append(("ga8.png", False))
magick(SA, "-colorspace", "gray", "-depth", "16", "-define", "png:color-type=4",
        path("ga16.png"))
png_layout(path("ga16.png"), 16, 4)
pngs.append(("ga16.png", False))
pal8 = src.quantize(180)
pal8.save(path("p8.png"))
png_layout(path("p8.png"), 8, 3)
pngs.append(("p8.png", True))
for bits in (1, 2, 4):
    name = f"p{bits}.png"
    src.quantize(1 << bits).save(path(name), bits=bits)
    png_layout(path(name), bits, 3)
    pngs.append((name, True))
trns = bytes((i * 37) % 256 for i in range(180))
pal8.save(path("p8t.png"), transparency=trns)
png_layout(path("p8t.png"), 8, 3, trns=True)
pngs.append(("p8t.png", True))
magick(path("p8t.png"), "-interlace", "PNG", "PNG8:" + path("p8i.png"))
png_layout(path("p8i.png"), 8, 3, interlace=1, trns=True)
pngs.append(("p8i.png", True))
for name, palette in pngs:
    if name == "g16.png":
        emit(name, pillow_expect(path(name), False))
    else:
        emit(name, pillow_expect(path(name), palette))

print("\n".join(emitted))
