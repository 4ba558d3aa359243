"""Someone else's Python program, using the installed shared library through
ctypes: the four routines by their C names, null pointers included, and two
of the tables.

    python3 app.py LIBRARY
"""

import ctypes
import sys

lib = ctypes.CDLL(sys.argv[1])
for name in ("mystrcmp", "mystrcasecmp"):
    getattr(lib, name).argtypes = [ctypes.c_char_p, ctypes.c_char_p]
for name in ("mystrncmp", "mystrncasecmp"):
    getattr(lib, name).argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
ctype = (ctypes.c_ubyte * 257).in_dll(lib, "_fw_ctype_")
to_upper = (ctypes.c_ubyte * 256).in_dll(lib, "tToUP")

# Each row: what was asked, what it gave, what it should give. None is a
# null pointer.
rows = [
    ("mystrcmp(ab, abc)", lib.mystrcmp(b"ab", b"abc"), -99),
    ("mystrcmp(\\xE4, a)", lib.mystrcmp(b"\xe4", b"a"), 131),
    ("mystrcmp(NULL, NULL)", lib.mystrcmp(None, None), -1),
    ("mystrcmp(a, NULL)", lib.mystrcmp(b"a", None), 1),
    ("mystrncmp(abc, abd, 2)", lib.mystrncmp(b"abc", b"abd", 2), 0),
    ("mystrncmp(NULL, a, 0)", lib.mystrncmp(None, b"a", 0), -1),
    ("mystrcasecmp(K\\xC4SE, k\\xE4se)", lib.mystrcasecmp(b"K\xc4SE", b"k\xe4se"), 0),
    ("mystrcasecmp(a, NULL)", lib.mystrcasecmp(b"a", None), 1),
    ("mystrncasecmp(ABCD, abcx, 4)", lib.mystrncasecmp(b"ABCD", b"abcx", 4), -20),
    ("mystrncasecmp(NULL, NULL, 0)", lib.mystrncasecmp(None, None, 0), 0),
    ("mystrncasecmp(NULL, a, 1)", lib.mystrncasecmp(None, b"a", 1), -1),
    ("_fw_ctype_[EOF + 1]", ctype[0], 0x00),
    ("_fw_ctype_['F' + 1]", ctype[ord("F") + 1], 0x41),
    ("_fw_ctype_[\\xDF + 1]", ctype[0xDF + 1], 0x02),
    ("tToUP[\\xF9]", to_upper[0xF9], 0xD9),
    ("tToUP[\\xDF]", to_upper[0xDF], 0xDF),
]
wrong = [(asked, got, want) for asked, got, want in rows if got != want]
for asked, got, want in wrong:
    print(f"Python consumer: {asked} gave {got}, not {want}", file=sys.stderr)
print("Python consumer: wrong results" if wrong else "Python consumer: the module works")
sys.exit(1 if wrong else 0)
