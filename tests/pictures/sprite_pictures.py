# Writes pictures with Pillow and ImageMagick into a directory and, for each,
# the cell expected from it, computed here from Pillow's own decoding:
#
#   sprite_pictures.py DIR PALFILE
#
# For each picture NAME it writes DIR/NAME and DIR/NAME.expect (rows from the
# top, each from the left: 0 for a pixel whose alpha is below 128, else the
# nearest of PAL entries 1 to 255 to its colour divided by 4, ties to the
# lowest index; for a palette picture, to the entry of the pixel's own index
# when that is among the nearest), and prints "NAME WIDTH HEIGHT".
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter

CONVERT = "/usr/bin/convert"
out_dir, pal_file = sys.argv[1], sys.argv[2]
raw = open(pal_file, "rb").read()
PAL = [tuple(raw[3 * i : 3 * i + 3]) for i in range(256)]


def nearest(c, own=-1):
    dist = [sum((a - b) ** 2 for a, b in zip(c, PAL[j])) for j in range(256)]
    best = min(dist[1:])
    if own >= 1 and dist[own] == best:
        return own
    return next(j for j in range(1, 256) if dist[j] == best)


def expect(name):
    im = Image.open(out_dir + "/" + name)
    w, h = im.size
    out = bytearray()
    if im.mode == "P":
        table = im.getpalette()
        alpha = [255] * 256
        t = im.info.get("transparency")
        if isinstance(t, int):
            alpha[t] = 0
        elif t is not None:
            for i, a in enumerate(t):
                alpha[i] = a
        for y in range(h):
            for x in range(w):
                i = im.getpixel((x, y))
                c = tuple(v // 4 for v in table[3 * i : 3 * i + 3])
                out.append(0 if alpha[i] < 128 else nearest(c, i))
    else:
        rgba = im.convert("RGBA")
        for y in range(h):
            for x in range(w):
                r, g, b, a = rgba.getpixel((x, y))
                out.append(0 if a < 128 else nearest((r // 4, g // 4, b // 4)))
    open(out_dir + "/" + name + ".expect", "wb").write(out)
    print(name, w, h)


# Pillow: RGBA, a disc of colours whose alpha falls off softly at its edge.
soft = Image.new("RGBA", (24, 20), (0, 0, 0, 0))
mask = Image.new("L", (24, 20), 0)
ImageDraw.Draw(mask).ellipse((2, 2, 21, 17), fill=255)
mask = mask.filter(ImageFilter.GaussianBlur(2))
colours = Image.new("RGB", (24, 20))
colours.putdata([(x * 10, y * 12, 255 - x * 7 - y * 3) for y in range(20) for x in range(24)])
soft.paste(colours, (0, 0), mask)
soft.putalpha(mask)
soft.save(out_dir + "/soft.png")
# ImageMagick: a palette picture of 12 colours, and an 8-bit grey picture.
subprocess.run([CONVERT, "-size", "16x18", "radial-gradient:yellow-navy", "-colors", "12",
                "PNG8:" + out_dir + "/magick.png"], check=True)
subprocess.run([CONVERT, "-size", "14x10", "gradient:white-black", "-depth", "8",
                "-define", "png:color-type=0", "PNG:" + out_dir + "/grey.png"], check=True)
for name in ("soft.png", "magick.png", "grey.png"):
    expect(name)
