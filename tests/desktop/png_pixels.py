"""Prints the pixels of an 8-bit RGB, RGBA or indexed PNG file, one "RRGGBBAA" per line after a
"WIDTH HEIGHT" line, checking every chunk's CRC and the zlib stream on the way. Standard
library only: the tests use it as a reader independent of the writer under test."""
import struct
import sys
import zlib


def pixels(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG signature")
    at, idat, header, palette = 8, b"", None, None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            sys.exit("bad CRC in chunk %r" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            if length % 3 != 0 or length == 0 or length > 768:
                sys.exit("bad palette")
            palette = [body[k:k + 3] + b"\xff" for k in range(0, length, 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 3, 6) or interlace != 0:
        sys.exit("unsupported PNG form %r" % (header,))
    if colour == 3 and palette is None:
        sys.exit("indexed PNG without a palette")
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    if at != len(raw):
        sys.exit("image data of the wrong length")
    print(width, height)
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if colour == 3:
                if px[0] >= len(palette):
                    sys.exit("index beyond the palette")
                print(palette[px[0]].hex())
            else:
                print((px + b"\xff").hex()[:8] if channels == 3 else px.hex())


with open(sys.argv[1], "rb") as f:
    pixels(f.read())
