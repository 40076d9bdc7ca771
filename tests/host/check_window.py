#!/usr/bin/python3
"""Checks a screenshot of the X display showing the test screen: the picture is the
largest coloured rectangle, 4:3 in shape, with the four bars in their colours, and the
host cursor over the window is invisible."""
import ctypes
import sys

from PIL import Image

shot = Image.open(sys.argv[1]).convert("RGB")
w, h = shot.size
px = shot.load()
xs = [x for x in range(w) if px[x, h // 2] != (0, 0, 0)]
ys = [y for y in range(h) if px[w // 2, y] != (0, 0, 0)]
assert xs and ys, "nothing is shown"
left, right, top, bottom = xs[0], xs[-1] + 1, ys[0], ys[-1] + 1
pw, ph = right - left, bottom - top
aspect = pw / ph
assert abs(aspect - 4 / 3) < 0.01, f"picture {pw}x{ph} is not 4:3 ({aspect:.4f})"
expected = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
for i, colour in enumerate(expected):
    x = left + (2 * i + 1) * pw // 8
    for y in (top + 2, top + ph // 2, bottom - 3):
        assert px[x, y] == colour, f"bar {i} at ({x},{y}) shows {px[x, y]}, not {colour}"
print(f"picture {pw}x{ph} at ({left},{top}), colours right")

# The cursor the X server shows now (the pointer is over the window).
class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

x11 = ctypes.CDLL("libX11.so.6")
xfixes = ctypes.CDLL("libXfixes.so.3")
x11.XOpenDisplay.restype = ctypes.c_void_p
xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
assert display, "cannot open the X display"
image = xfixes.XFixesGetCursorImage(display).contents
visible = sum(1 for i in range(image.width * image.height) if image.pixels[i] >> 24)
assert visible == 0, f"the host cursor shows {visible} pixels over the window"
print("host cursor hidden")
