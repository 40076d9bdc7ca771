#!/usr/bin/python3
"""gif_frames_pillow.py GIF CS=PNG ...: the frame that Pillow shows at CS centiseconds
of the GIF must show the snapshot PNG's colours at every pixel. Pillow is asked for
colours: its indexed frames assume that a frame without a table of its own has the
first frame's, which a recording that starts in text mode does not. Prints one line
for each mismatch; exit code 1 if any."""
import sys

from PIL import GifImagePlugin, Image

GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_ALWAYS


def mismatch(frame, shot):
    if frame.size != shot.size:
        return f"size {frame.size}, the snapshot {shot.size}"
    if frame.mode != "RGB":
        return f"mode {frame.mode}"
    if frame.convert("RGB").tobytes() != shot.convert("RGB").tobytes():
        return "other colours"
    return None


def main():
    gif = Image.open(sys.argv[1])
    wanted = sorted((int(cs), png) for cs, png in (a.split("=", 1) for a in sys.argv[2:]))
    failed = 0
    start_cs = 0
    frame = 0
    for cs, png in wanted:
        while True:
            gif.seek(frame)
            delay_cs = gif.info.get("duration", 0) // 10
            if start_cs + delay_cs > cs or frame + 1 == gif.n_frames:
                break
            start_cs += delay_cs
            frame += 1
        why = mismatch(gif, Image.open(png))
        if why:
            print(f"{png}: the frame at {cs} cs (frame {frame}) has {why}")
            failed += 1
    print(f"{len(wanted) - failed} of {len(wanted)} frames agree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
