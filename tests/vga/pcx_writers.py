"""Writes one 320x200 256-colour picture as PCX with three writers that nobody
here wrote (Pillow, ImageMagick, netpbm), sets the header words at offsets 12 and
14 to 320 and 200, and for each file records what the writers' own readers see:
NAME.idx (64000 colour indices, as Pillow reads them), NAME.pal (768 palette
bytes, as Pillow reads them) and NAME.rgb (64000 RGB triples, as netpbm's
pcxtoppm reads them).
The tools are called by their Debian paths, so that no stand-in earlier on PATH answers.

usage: pcx_writers.py OUT_DIR
"""
import os
import struct
import subprocess
import sys

from PIL import Image

W, H = 320, 200


def picture():
    # 256 distinct colours; pixels with long runs, runs across row ends and values
    # of C0h and above, which a writer must encode as runs.
    palette = []
    for i in range(256):
        palette += [(i * 53 + 17) % 256, (i * 101 + 3) % 256, i]
    pixels = bytearray(W * H)
    for y in range(H):
        for x in range(W):
            if y % 20 < 4:
                v = (y * 7 + x // 40) % 256
            elif x > 300:
                v = 0xC0 + y % 64
            else:
                v = (x * 3 + y * 5 + (x * y) // 97) % 256
            pixels[y * W + x] = v
    img = Image.frombytes("P", (W, H), bytes(pixels))
    img.putpalette(palette)
    return img


def set_resolution_words(path):
    with open(path, "r+b") as f:
        f.seek(12)
        f.write(struct.pack("<HH", W, H))


def record(path, name, out):
    img = Image.open(path)
    img.load()
    if img.mode != "P" or img.size != (W, H):
        sys.exit(f"{name}: Pillow reads mode {img.mode} {img.size}")
    with open(os.path.join(out, name + ".idx"), "wb") as f:
        f.write(img.tobytes())
    with open(os.path.join(out, name + ".pal"), "wb") as f:
        f.write(bytes(img.getpalette()[:768]))
    ppm = subprocess.run(["/usr/bin/pcxtoppm", path], check=True, capture_output=True).stdout
    # P6 header: magic, width, height, maxval, each followed by whitespace.
    fields, rest = ppm.split(maxsplit=4)[:4], ppm.split(maxsplit=4)[4]
    if fields != [b"P6", str(W).encode(), str(H).encode(), b"255"]:
        sys.exit(f"{name}: pcxtoppm gives {fields}")
    with open(os.path.join(out, name + ".rgb"), "wb") as f:
        f.write(rest[: W * H * 3])


def main():
    out = sys.argv[1]
    img = picture()
    ppm = os.path.join(out, "source.ppm")
    img.convert("RGB").save(ppm)
    files = {
        "pillow": lambda p: img.save(p, format="PCX"),
        "magick": lambda p: subprocess.run(
            ["/usr/bin/convert", ppm, "-type", "Palette", "PCX:" + p], check=True),
        "netpbm": lambda p: open(p, "wb").write(
            subprocess.run(["/usr/bin/ppmtopcx", "-8bit", ppm], check=True, capture_output=True).stdout),
    }
    for name, write in files.items():
        path = os.path.join(out, name + ".pcx")
        write(path)
        set_resolution_words(path)
        record(path, name, out)


if __name__ == "__main__":
    main()
