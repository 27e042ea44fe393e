#!/usr/bin/python3
"""Writes report.xps beside this file: a page with text, graphics, a picture and transparency, and a page of plain text.

Needs python3-fonttools and fonts-dejavu-core. The embedded subset of DejaVu Sans keeps its licence in its name table.
"""
import io
import math
import struct
import textwrap
import zipfile
import zlib
from pathlib import Path

from fontTools import subset, ttLib

XPS = "http://schemas.microsoft.com/xps/2005/06"
PACKAGE = "http://schemas.openxmlformats.org/package/2006"
PROSE = ("A printer does not know what a page costs until it has printed it. This library renders the page as the "
         "printer would, marks every pixel as text, graphics or image, separates its colour into cyan, magenta, yellow "
         "and black, and adds up the dots. Text and graphics print their grays with black alone; images mix them from "
         "all four inks.")


def font():
    face = ttLib.TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", recalcTimestamp=False)
    cutter = subset.Subsetter(subset.Options(name_IDs="*", layout_features=[], drop_tables=["FFTM", "MATH"]))
    cutter.populate(unicodes=range(32, 127))
    cutter.subset(face)
    face.save(out := io.BytesIO())
    return out.getvalue()


def sunset(x, y):
    """The colour at (x, y) of the unit square."""
    for depth, level in enumerate((.84, .72, .62)):
        if y > level + .05 * math.sin((5 + 2 * depth) * x + 2 * depth):
            return 30 + 35 * depth, 45 + 22 * depth, 70 + 25 * depth
    glow = min(1, 1.6 * math.exp(-9 * math.hypot(1.5 * (x - .66), y - .46)))
    return [round(sky + (sun - sky) * glow) for sky, sun in zip((70 + 250 * y, 120 + 60 * y, 210 - 160 * y), (255, 245, 200))]


def picture(width=192, height=128):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(bytes([0, *(v for x in range(width) for v in sunset(x / width, y / height))]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def text(x, y, size, words, color="#000000"):
    return (f'<Glyphs FontUri="/font.ttf" FontRenderingEmSize="{size}" OriginX="{x}" OriginY="{y}" Fill="{color}" '
            f'UnicodeString="{words}"/>')


def paragraph(y):
    return "".join(text(72, y + 24 * i, 16, line) for i, line in enumerate(textwrap.wrap(PROSE, 80)))


def disc(x, y, color):
    return f'<Path Data="M {x - 70},{y} a 70,70 0 1 0 140,0 a 70,70 0 1 0 -140,0 Z" Fill="{color}" Opacity="0.6"/>'


def first_page():
    bars = "".join(f'<Path Data="M {96 + 70 * i},960 v -{height} h 48 v {height} Z" Fill="{color}"/>'
                   for i, (height, color) in enumerate(((120, "#00AEEF"), (90, "#EC008C"), (150, "#FFDD00"), (190, "#222222"))))
    return f'''<Path Data="M 72,150 h 672 v 10 h -672 Z"><Path.Fill>
        <LinearGradientBrush MappingMode="Absolute" StartPoint="72,0" EndPoint="744,0"><LinearGradientBrush.GradientStops>
          <GradientStop Offset="0" Color="#00AEEF"/><GradientStop Offset="0.5" Color="#EC008C"/><GradientStop Offset="1" Color="#FFDD00"/>
        </LinearGradientBrush.GradientStops></LinearGradientBrush></Path.Fill></Path>
      {text(72, 128, 48, "What does this page cost?", "#16325C")}{paragraph(204)}
      <Path Data="M 72,336 h 672 v 376 h -672 Z"><Path.Fill>
        <ImageBrush ImageSource="/picture.png" Viewbox="0,10,192,108" ViewboxUnits="Absolute" Viewport="72,336,672,376"
                    ViewportUnits="Absolute"/></Path.Fill></Path>
      {bars}<Path Data="M 72,750 V 960 H 390" Stroke="#000000" StrokeThickness="2"/>
      {disc(560, 820, "#00AEEF")}{disc(650, 820, "#EC008C")}{disc(605, 895, "#FFDD00")}'''


def relationships(kind, *targets):
    return (f'<Relationships xmlns="{PACKAGE}/relationships">'
            + "".join(f'<Relationship Id="r{i}" Type="{XPS}/{kind}" Target="{target}"/>' for i, target in enumerate(targets))
            + "</Relationships>")


def parts():
    types = {"rels": "application/vnd.openxmlformats-package.relationships+xml", "png": "image/png",
             "ttf": "application/vnd.ms-opentype", "fdseq": "application/vnd.ms-package.xps-fixeddocumentsequence+xml",
             "fdoc": "application/vnd.ms-package.xps-fixeddocument+xml", "fpage": "application/vnd.ms-package.xps-fixedpage+xml"}
    yield "[Content_Types].xml", (f'<Types xmlns="{PACKAGE}/content-types">'
                                  + "".join(f'<Default Extension="{k}" ContentType="{v}"/>' for k, v in types.items()) + "</Types>")
    yield "_rels/.rels", relationships("fixedrepresentation", "/report.fdseq")
    yield "report.fdseq", f'<FixedDocumentSequence xmlns="{XPS}"><DocumentReference Source="/report.fdoc"/></FixedDocumentSequence>'
    yield "report.fdoc", f'<FixedDocument xmlns="{XPS}"><PageContent Source="/1.fpage"/><PageContent Source="/2.fpage"/></FixedDocument>'
    yield "font.ttf", font()
    yield "picture.png", picture()
    for number, body in enumerate((first_page(), "".join(paragraph(96 + 144 * i) for i in range(6))), 1):
        yield f"_rels/{number}.fpage.rels", relationships("required-resource", "/font.ttf", "/picture.png")
        yield f"{number}.fpage", f'<FixedPage xmlns="{XPS}" xml:lang="en" Width="816" Height="1056">{body}</FixedPage>'


with zipfile.ZipFile(Path(__file__).with_name("report.xps"), "w") as package:
    for name, data in parts():
        package.writestr(zipfile.ZipInfo(name), data, zipfile.ZIP_DEFLATED)
