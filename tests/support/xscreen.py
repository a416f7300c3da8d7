"""The X display a test runs under, through libX11 and libXtst: pixels of the
screen and synthetic key presses. Far quicker than starting a screen grabber
for every look, so latencies can be measured to a few milliseconds."""
import ctypes

_x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XGetPixel.restype = ctypes.c_ulong
_x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.c_void_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFlush.argtypes = [ctypes.c_void_p]

_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2


class Screen:
    def __init__(self):
        self.display = _x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        self.root = _x11.XDefaultRootWindow(self.display)
        self._xtst = None

    def pixels(self, left, top, width, height, points):
        """(r, g, b) of each (x, y) of points, relative to the rectangle."""
        image = _x11.XGetImage(self.display, self.root, left, top, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError("cannot read the screen")
        try:
            values = [_x11.XGetPixel(image, x, y) for x, y in points]
        finally:
            _x11.XDestroyImage(image)
        return [((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in values]

    def key(self, name, shift=False):
        """Presses and releases the key of an X keysym name ("space", "Left", "q")."""
        if self._xtst is None:
            self._xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
            self._xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                     ctypes.c_ulong]
        codes = [_x11.XKeysymToKeycode(self.display, _x11.XStringToKeysym(name.encode()))]
        if shift:
            codes.insert(0, _x11.XKeysymToKeycode(self.display, _x11.XStringToKeysym(b"Shift_L")))
        for code in codes:
            self._xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self._xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        _x11.XFlush(self.display)
