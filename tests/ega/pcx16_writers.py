"""Writes 640x350 pictures of 16, 8 and 2 colours as PCX with netpbm's ppmtopcx
(four planes, three planes, one plane, and one plane again with -packed, which for
two colours is the same layout), and for each file records what the readers of
others see in it: NAME.rgb (640x350 RGB triples, as netpbm's pcxtoppm reads them)
and, where Pillow reads the layout, NAME.idx (640x350 colour indices, as Pillow
reads them). The tools are called by their Debian paths, so that no stand-in
earlier on PATH answers.

usage: pcx16_writers.py OUT_DIR
"""
import os
import subprocess
import sys

from PIL import Image

W, H = 640, 350


def picture(colours):
    # Runs that cross byte and plane-line boundaries, single pixels and long runs.
    palette = []
    for i in range(16):
        palette += [(i * 53 + 17) % 256, (i * 101 + 3) % 256, (i * 16 + 5) % 256]
    pixels = bytearray(W * H)
    for y in range(H):
        for x in range(W):
            if y % 25 < 3:
                v = (y // 25) % colours
            else:
                v = (x // 7 + y // 5 + (x * y) // 300) % colours
            pixels[y * W + x] = v
    img = Image.frombytes("P", (W, H), bytes(pixels))
    img.putpalette(palette + [0] * (768 - 48))
    return img.convert("RGB")


def record(path, name, out):
    ppm = subprocess.run(["/usr/bin/pcxtoppm", path], check=True, capture_output=True).stdout
    fields, rest = ppm.split(maxsplit=4)[:4], ppm.split(maxsplit=4)[4]
    if fields != [b"P6", str(W).encode(), str(H).encode(), b"255"]:
        sys.exit(f"{name}: pcxtoppm gives {fields}")
    with open(os.path.join(out, name + ".rgb"), "wb") as f:
        f.write(rest[: W * H * 3])
    try:
        img = Image.open(path)
        img.load()
    except OSError:
        return  # a layout Pillow does not read (three planes)
    if img.size != (W, H):
        sys.exit(f"{name}: Pillow reads {img.size}")
    if img.mode == "1":
        indices = bytes(1 if v else 0 for v in img.getdata())
    elif img.mode == "P":
        indices = img.tobytes()
    else:
        sys.exit(f"{name}: Pillow reads mode {img.mode}")
    with open(os.path.join(out, name + ".idx"), "wb") as f:
        f.write(indices)


def main():
    out = sys.argv[1]
    files = {"planes4": (16, []), "planes3": (8, []), "planes1": (2, []),
             "packed1": (2, ["-packed"])}
    for name, (colours, options) in files.items():
        ppm = os.path.join(out, name + ".ppm")
        picture(colours).save(ppm)
        path = os.path.join(out, name + ".pcx")
        data = subprocess.run(["/usr/bin/ppmtopcx"] + options + [ppm], check=True,
                              capture_output=True).stdout
        with open(path, "wb") as f:
            f.write(data)
        record(path, name, out)


if __name__ == "__main__":
    main()
