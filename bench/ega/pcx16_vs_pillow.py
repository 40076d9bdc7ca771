"""LoadPcx16 of 640x350 16-colour pictures against Pillow decoding the same files.

Writes a picture with netpbm's ppmtopcx (four planes, busy: short runs and single
bytes), and takes any further pictures given (the demonstration's NEW.PCX and
TIMBER1.PCX in BUILD_DIR/run); for each, times Pillow's open and decode of it and
the EGA benchmark's BM_LoadPcx16 on that file, the best of five repetitions each, and
prints both with Pillow's time over ours.

usage: /usr/bin/python3 pcx16_vs_pillow.py BUILD_DIR/bin/bench_ega_pages [PICTURE.PCX...]
"""
import json
import os
import subprocess
import sys
import tempfile
import timeit

from PIL import Image

W, H = 640, 350


def picture():
    img = Image.new("P", (W, H))
    img.putpalette([(i * 53 + 17) % 256 for i in range(48)] + [0] * 720)
    px = img.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = (y // 5) % 16 if y % 25 < 12 else (x // 7 + y // 5 + (x * y) // 300) % 16
    return img.convert("RGB")


def main():
    bench = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        ppm, pcx = os.path.join(d, "p.ppm"), os.path.join(d, "p.pcx")
        picture().save(ppm)
        with open(pcx, "wb") as f:
            f.write(subprocess.run(["/usr/bin/ppmtopcx", ppm], check=True,
                                   capture_output=True).stdout)
        for path in [pcx] + [os.path.abspath(p) for p in sys.argv[2:]]:
            compare(bench, path)


def compare(bench, path):
    def decode():
        with Image.open(path) as img:
            img.load()

    # Both sides the best of five repetitions, so that a busy machine counts alike.
    n = 200
    best = min(timeit.repeat(decode, number=n, repeat=5)) / n
    run = subprocess.run([bench, "--benchmark_filter=LoadPcx16", "--benchmark_repetitions=5",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True,
                         env=dict(os.environ, A000_BENCH_PCX=path))
    ours = min(b["real_time"] for b in json.loads(run.stdout)["benchmarks"]
               if b.get("run_type") == "iteration")
    print(f"{os.path.basename(path)}: Pillow open + decode {best * 1e6:.0f} us, "
          f"LoadPcx16 {ours / 1e3:.0f} us ({best * 1e9 / ours:.2f}x)")


if __name__ == "__main__":
    main()
