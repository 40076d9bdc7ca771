"""The Pillow side of the peer benchmark, and the writers of its pictures.

  pillow_side.py write OUR_PCX NAME_PREFIX   writes NAME_PREFIX-pillow.pcx, -magick.pcx
                                             and -netpbm.pcx: the same picture by Pillow,
                                             ImageMagick and netpbm
  pillow_side.py decode PCX...               writes PCX.idx (the colour indices) and
                                             PCX.pal (768 palette bytes) as Pillow reads them
  pillow_side.py time SAMPLES PCX...         prints "PCX MEDIAN_NS SPREAD" for each: Pillow's
                                             open and load, timed as the C++ side times

The writers set the header words at offsets 12 and 14 to 320 and 200, the row pitch
and row count that the decoder under test takes from there. The tools are called by
their Debian paths, so that no stand-in earlier on PATH answers.
"""
import os
import struct
import subprocess
import sys
import time

from PIL import Image


def set_resolution_words(path):
    with open(path, "r+b") as f:
        f.seek(12)
        f.write(struct.pack("<HH", 320, 200))


def write(ours, prefix):
    img = Image.open(ours)
    img.load()
    ppm = prefix + "-source.ppm"
    img.convert("RGB").save(ppm)
    outputs = {
        "pillow": lambda p: img.save(p, format="PCX"),
        "magick": lambda p: subprocess.run(
            ["/usr/bin/convert", ppm, "-type", "Palette", "PCX:" + p], check=True),
        "netpbm": lambda p: open(p, "wb").write(subprocess.run(
            ["/usr/bin/ppmtopcx", "-8bit", ppm], check=True, capture_output=True).stdout),
    }
    for name, out in outputs.items():
        path = f"{prefix}-{name}.pcx"
        out(path)
        set_resolution_words(path)
    os.remove(ppm)


def decode(paths):
    for path in paths:
        img = Image.open(path)
        img.load()
        if img.mode != "P":
            sys.exit(f"{path}: Pillow reads mode {img.mode}")
        with open(path + ".idx", "wb") as f:
            f.write(img.tobytes())
        with open(path + ".pal", "wb") as f:
            f.write(bytes(img.getpalette()[:768]).ljust(768, b"\0"))


def load(path):
    Image.open(path).load()


def median_and_spread(samples):
    s = sorted(samples)
    median = s[len(s) // 2]
    return median, (s[3 * len(s) // 4] - s[len(s) // 4]) / 2 / median


def timed(path, samples):
    # As many calls a sample as fill a millisecond, then the median of the samples.
    n = 1
    while True:
        start = time.perf_counter_ns()
        for _ in range(n):
            load(path)
        if time.perf_counter_ns() - start >= 1_000_000:
            break
        n *= 2
    per_call = []
    for _ in range(samples):
        start = time.perf_counter_ns()
        for _ in range(n):
            load(path)
        per_call.append((time.perf_counter_ns() - start) / n)
    return median_and_spread(per_call)


def main():
    command = sys.argv[1]
    if command == "write":
        write(sys.argv[2], sys.argv[3])
    elif command == "decode":
        decode(sys.argv[2:])
    elif command == "time":
        samples = int(sys.argv[2])
        for path in sys.argv[3:]:
            median, spread = timed(path, samples)
            print(path, median, spread)
    else:
        sys.exit("usage: pillow_side.py write|decode|time ...")


main()
