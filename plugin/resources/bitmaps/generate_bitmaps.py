#!/usr/bin/env python3
"""Turns the text sources of the plugin's bitmaps into 4-bit (16-colour) BMP files.

Usage: generate_bitmaps.py SOURCE_DIR OUTPUT_DIR NAME...

For each NAME, SOURCE_DIR holds either NAME.pix (a pixel map, one character a
pixel) or NAME.draw (a few drawing commands, see MOSHAUT.draw); the result is
OUTPUT_DIR/NAME.bmp. Colours are the characters of palette.txt, the labels of a
drawing use font.txt. Lines starting with ';' are comments.
"""

import pathlib
import struct
import sys


class SourceError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")


def content_lines(path):
    """(line number, text) of the lines that are neither comments nor blank."""
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.rstrip()
        if line and not line.startswith(";"):
            yield number, line


def read_palette(path):
    """Returns the colours (r, g, b) by index and the index of each pixel character."""
    colours, indices = [], {}
    for number, line in content_lines(path):
        fields = line.split()
        if len(fields) < 2 or len(fields[0]) != 1 or len(fields[1]) != 6:
            raise SourceError(path, number, "expected: character RRGGBB name")
        if fields[0] in indices:
            raise SourceError(path, number, f"character {fields[0]!r} used twice")
        indices[fields[0]] = len(colours)
        colours.append(tuple(bytes.fromhex(fields[1])))
    if len(colours) != 16:
        raise SourceError(path, 0, f"{len(colours)} colours instead of 16")
    return colours, indices


def colour_index(indices, char, path, number):
    if char not in indices:
        raise SourceError(path, number, f"{char!r} is not a palette character")
    return indices[char]


def read_pixel_map(path, indices):
    """Returns the rows of colour indices of a pixel map."""
    rows = []
    for number, line in content_lines(path):
        if rows and len(line) != len(rows[0]):
            raise SourceError(path, number, "row width differs from the first row")
        rows.append(bytearray(colour_index(indices, c, path, number) for c in line))
    if not rows:
        raise SourceError(path, 0, "no pixel rows")
    return rows


def read_font(path):
    """Returns the glyphs by character, each as its rows of '#' and '.'."""
    glyphs, current = {}, None
    for number, line in content_lines(path):
        if len(line) == 3 and line[0] == "[" and line[2] == "]":
            current = glyphs.setdefault(line[1], [])
        elif current is None or set(line) - set("#."):
            raise SourceError(path, number, "expected a glyph header [c] or a glyph row")
        else:
            current.append(line)
    return glyphs


class Drawing:
    """Renders the commands of a .draw file."""

    def __init__(self, path, indices, glyphs):
        self.path, self.indices, self.glyphs = path, indices, glyphs
        self.rows = None

    def run(self):
        for number, line in content_lines(self.path):
            self.command(line.split(" "), 0, 0, number)
        if self.rows is None:
            raise SourceError(self.path, 0, "no size command")
        return self.rows

    def command(self, words, dx, dy, number):
        name, args = words[0], words[1:]
        try:
            if name == "size":
                width, height = int(args[0]), int(args[1])
                fill = self.colour(args[2], number)
                self.rows = [bytearray([fill]) * width for _ in range(height)]
            elif name == "line":
                x0, y0, x1, y1 = (int(a) for a in args[:4])
                self.line(x0 + dx, y0 + dy, x1 + dx, y1 + dy, self.colour(args[4], number), number)
            elif name == "repeat":
                count, step_x, step_y = (int(a) for a in args[:3])
                for k in range(count):
                    self.command(args[3:], dx + k * step_x, dy + k * step_y, number)
            elif name == "text":
                x, y = int(args[0]) + dx, int(args[1]) + dy
                self.text(x, y, self.colour(args[2], number), " ".join(args[3:]), number)
            else:
                raise SourceError(self.path, number, f"unknown command {name!r}")
        except (IndexError, ValueError):
            raise SourceError(self.path, number, f"bad arguments to {name!r}") from None

    def colour(self, char, number):
        return colour_index(self.indices, char, self.path, number)

    def plot(self, x, y, colour, number):
        if self.rows is None or not (0 <= y < len(self.rows) and 0 <= x < len(self.rows[0])):
            raise SourceError(self.path, number, f"pixel ({x}, {y}) outside the image")
        self.rows[y][x] = colour

    def line(self, x0, y0, x1, y1, colour, number):
        if x0 != x1 and y0 != y1:
            raise SourceError(self.path, number, "only horizontal and vertical lines")
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.plot(x, y, colour, number)

    def text(self, x, y, colour, text, number):
        for char in text:
            glyph = self.glyphs.get(char)
            if glyph is None:
                raise SourceError(self.path, number, f"no glyph for {char!r} in the font")
            for row, pattern in enumerate(glyph):
                for column, mark in enumerate(pattern):
                    if mark == "#":
                        self.plot(x + column, y + row, colour, number)
            x += len(glyph[0]) + 1


def encode_bmp(rows, colours):
    """A BMP file of 4 bits per pixel with the full 16-colour table, rows bottom-up."""
    width, height = len(rows[0]), len(rows)
    stride = ((width + 1) // 2 + 3) // 4 * 4
    bits = bytearray()
    for row in reversed(rows):
        packed = bytearray(stride)
        for x, index in enumerate(row):
            packed[x // 2] |= index << (0 if x % 2 else 4)
        bits += packed
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info_header = struct.pack(
        "<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 0
    )
    return file_header + info_header + table + bytes(bits)


def generate(source_dir, output_dir, names):
    colours, indices = read_palette(source_dir / "palette.txt")
    glyphs = None
    for name in names:
        pixel_map, drawing = source_dir / f"{name}.pix", source_dir / f"{name}.draw"
        if pixel_map.exists():
            rows = read_pixel_map(pixel_map, indices)
        elif drawing.exists():
            glyphs = glyphs or read_font(source_dir / "font.txt")
            rows = Drawing(drawing, indices, glyphs).run()
        else:
            raise SourceError(source_dir / name, 0, "neither a .pix nor a .draw source")
        (output_dir / f"{name}.bmp").write_bytes(encode_bmp(rows, colours))


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    output_dir = pathlib.Path(argv[2])
    output_dir.mkdir(parents=True, exist_ok=True)
    try:
        generate(pathlib.Path(argv[1]), output_dir, argv[3:])
    except (SourceError, OSError) as error:
        print(f"generate_bitmaps: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
