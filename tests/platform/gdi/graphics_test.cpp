/*
 * Plays metafile records for mapping, shapes, pens, brushes, paths, clips, regions and gradients,
 * and checks the resulting page. A scene builds its records, then states the colours of chosen
 * points and often the inked area, sometimes with a tolerance for curved or slanted edges. The
 * scenes rely on the builder's starting state: a page of 64 by 64, a red brush that is object 1,
 * and no visible pen. The last tests go past single scenes: they render a very wide page, compare
 * 16 bit records with their 32 bit twins, and put a bad record before a good one.
 */
#include <span>

#include "tests/platform/gdi/scene.h"

namespace inkcount {
namespace {

using B = EmfBuilder;

// These bits are combined with a style by or. Zero in the cap or join bits means round, which is
// why some pens below name neither.
constexpr uint32_t kSquareCaps = 0x100, kFlatCaps = 0x200, kBevelJoins = 0x1000, kMiterJoins = 0x2000;
// These are values of one field, not flags, so a pen takes one of them at a time.
constexpr uint32_t kDashed = 1, kInsideFrame = 6, kUserStyle = 7;

// The header of a region, then its rectangles.
EmfWords Region(const EmfWords& rects) {
  // The header is 32 bytes long, of type 1 for rectangles, and gives their number and size in
  // bytes. Its bounding box stays zero.
  return EmfWords{32, 1, rects.size() / 4, rects.byteSize(), 0, 0, 0, 0} + rects;
}
// Two separate squares of 100 pixels each. The region takes 32 + 2 * 16 = 64 bytes, the size that
// the records below state; a third rectangle would change it.
const EmfWords kTwoSquares = Region({0, 0, 10, 10, 20, 20, 30, 30});

// A polyline states both its ends, so the line does not depend on the current position.
B& Line(B& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return b.Draw(EMR_POLYLINE, {2, x0, y0, x1, y1}); }
B& FillAll(B& b) { return b.Fill(0, 0, 64, 64); }

TEST(MetafileGraphics, Mapping) {
  // Ten units map to 40 pixels across and 20 down, so 4 and 2 pixels a unit. The mode is set first
  // because the fixed modes ignore extents.
  const auto extents = [](B& b, int mode) -> B& {
    return b.Add(EMR_SETMAPMODE, {mode}).Add(EMR_SETWINDOWEXTEX, {10, 10}).Add(EMR_SETVIEWPORTEXTEX, {40, 20});
  };
  ExpectScenes({
      {"the frame fills the page",
       [](B& b) {
         // A pixel of the device is 0.25 mm, or 25 frame units, so the frame starts at (32, 32)
         // and measures 32 by 16. Stretched over 64 by 64, the fill of 4 by 2 becomes 8 by 8.
         b.Fill(32, 32, 4, 2).header().frame = {800, 800, 1600, 1200};
       },
       {{0, 0, kRed}, {7, 7, kRed}},
       64},
      {"text mode ignores extents", [&](B& b) { extents(b, 1).Fill(0, 0, 5, 5); }, {}, 25},
      {"anisotropic",
       [&](B& b) {
         extents(b, 8).Add(EMR_SETWINDOWORGEX, {1, 1}).Fill(1, 1, 5, 5);
       },
       {{19, 9, kRed}},
       200},
      {"scaled window extent",
       [&](B& b) {
         // The pairs are numerator and denominator: the window becomes 10 * 1 / 2 = 5 by 10 * 2 /
         // 1 = 20, so a unit is 8 pixels across and 1 down.
         extents(b, 8).Add(EMR_SCALEWINDOWEXTEX, {1, 2, 2, 1}).Fill(0, 0, 5, 5);
       },
       {{39, 4, kRed}},
       200},
      {"isotropic", [&](B& b) { extents(b, 7).Fill(0, 0, 5, 5); }, {{9, 9, kRed}}, 100},
      {"isotropic, fitted to the extents in force",
       [&](B& b) {
         // The isotropic mode has already cut the viewport from 40 by 20 to 20 by 20. With the new
         // window the scales are 2 and 4, and the smaller wins. Starting again from 40 by 20 would
         // give 4 and an area of 400.
         extents(b, 7).Add(EMR_SETWINDOWEXTEX, {10, 5}).Fill(0, 0, 5, 5);
       },
       {{9, 9, kRed}},
       100},
      {"scaled extent",
       [&](B& b) {
         extents(b, 8).Add(EMR_SCALEVIEWPORTEXTEX, {1, 4, 1, 2}).Fill(0, 0, 5, 5);
       },
       {},
       25},
      {"tenths of a millimetre, upwards",
       [](B& b) {
         // A unit is 0.1 mm, or 0.4 pixels, and y grows upwards from the origin at the page's
         // bottom. The fill is thus 4 by 8 pixels, from y 56 to 63.
         b.Add(EMR_SETMAPMODE, {2}).Add(EMR_SETVIEWPORTORGEX, {0, 64}).Fill(0, 0, 10, 20);
       },
       {{3, 56, kRed}},
       32},
      {"world transforms multiply in order",
       [](B& b) {
         // Mode 2 applies the new transform before the current one, so its shift of 5 is doubled
         // to 10. Mode 3 applies it afterwards, so its shift stays 5.
         b.Add(EMR_SETWORLDTRANSFORM, {2.f, 0, 0, 2.f, 0, 0})
             .Add(EMR_MODIFYWORLDTRANSFORM, {1.f, 0, 0, 1.f, 5.f, 0, 2})
             .Add(EMR_MODIFYWORLDTRANSFORM, {1.f, 0, 0, 1.f, 0, 5.f, 3})
             .Fill(0, 0, 1, 1);
       },
       {{10, 5, kRed}},
       4},
      {"restoring two levels",
       [](B& b) {
         // Level -2 skips the inner save and brings back the red brush and the zero origin. With
         // the origin at (9, 9) the fill would miss the page.
         b.Add(EMR_SAVEDC)
             .Brush(kBlue)
             .Add(EMR_SETWINDOWORGEX, {9, 9})
             .Add(EMR_SAVEDC)
             .Add(EMR_RESTOREDC, {-2})
             .Fill(0, 0, 2, 2);
       },
       {{0, 0, kRed}},
       4},
  });
}

TEST(MetafileGraphics, Shapes) {
  // Both squares run the same way round, so the inner one is a hole when alternating, 900 - 100 =
  // 800, and filled when winding.
  const EmfWords nested = {2, 8, 4, 4, 0, 0, 30, 0, 30, 30, 0, 30, 10, 10, 20, 10, 20, 20, 10, 20};
  // The box is followed by the start, at the right, and the end, at the top. Counterclockwise that
  // is a quarter disc of 707 pixels, clockwise the other three quarters. The chord leaves out the
  // triangle to the centre: 707 - 450 = 257.
  const EmfWords quarter = {0, 0, 60, 60, 60, 30, 30, 0};
  ExpectScenes({
      {"rectangle with a pen",
       [](B& b) {
         // The outline covers pixels 2 to 11, ten a side. Without a pen such a box fills one pixel
         // less each way, as the exclusive or scene shows with its 9 by 9.
         b.Select(B::kBlackPen).Add(EMR_RECTANGLE, {2, 2, 11, 11});
       },
       {{2, 2, kBlack}, {11, 11, kBlack}, {3, 3, kRed}},
       100},
      {"ellipse",
       [](B& b) {
         b.Add(EMR_ELLIPSE, {0, 0, 60, 40});
       },
       {{2, 2, kWhite}},
       1885,
       15},
      {"rounded rectangle",
       [](B& b) {
         // The corners have a radius of 10 and together take away 400 - 314 = 86 of the 1600
         // pixels.
         b.Add(EMR_ROUNDRECT, {0, 0, 40, 40, 20, 20});
       },
       {{1, 1, kWhite}, {38, 38, kWhite}},
       1514,
       10},
      {"pie", [&](B& b) { b.Add(EMR_PIE, quarter); }, {{35, 25, kRed}}, 707, 10},
      {"clockwise pie",
       [&](B& b) { b.Add(EMR_SETARCDIRECTION, {2}).Add(EMR_PIE, quarter); },
       {{35, 25, kWhite}},
       2120,
       20},
      {"chord", [&](B& b) { b.Add(EMR_CHORD, quarter); }, {{48, 12, kRed}}, 257, 20},
      {"arc", [&](B& b) { b.Select(B::kBlackPen).Add(EMR_ARC, quarter); }, {{60, 30, kBlack}, {48, 12, kWhite}}, 43, 2},
      {"arc from the position",
       [&](B& b) {
         // The arc is first joined to the position by a line through (40, 30), and then leaves the
         // position at its end, (30, 0), from where the last line runs down.
         b.Select(B::kBlackPen).Add(EMR_MOVETOEX, {30, 30}).Add(EMR_ARCTO, quarter).Add(EMR_LINETO, {30, 20});
       },
       {{40, 30, kBlack}, {30, 10, kBlack}}},
      {"angle arc",
       [](B& b) {
         // The arc sweeps from the top to the left. The line from the centre to its start becomes
         // part of the path, and filling closes the other side, which makes a quarter disc.
         b.Add(EMR_BEGINPATH)
             .Add(EMR_MOVETOEX, {30, 30})
             .Add(EMR_ANGLEARC, {30, 30, 30, 90.f, 90.f})
             .Add(EMR_ENDPATH)
             .Draw(EMR_FILLPATH);
       },
       {{25, 25, kRed}},
       707,
       10},
      {"alternate", [&](B& b) { b.Draw(EMR_POLYPOLYGON, nested); }, {{15, 15, kWhite}}, 800},
      {"winding", [&](B& b) { b.Add(EMR_SETPOLYFILLMODE, {2}).Draw(EMR_POLYPOLYGON, nested); }, {}, 900},
      {"small points are signed",
       [](B& b) {
         // The triangle reaches from x -20 to 20, and the part on the page has legs of 20 pixels.
         // Read as unsigned, -20 would be 65516.
         b.Draw(EMR_POLYGON16, {3, Halves(-20, 0), Halves(20, 0), Halves(-20, 40)});
       },
       {},
       200,
       10},
      {"curve",
       [](B& b) {
         b.Select(B::kBlackPen).Draw(EMR_POLYBEZIER, {4, 0, 0, 0, 40, 60, 40, 60, 0});
       },
       {{30, 30, kBlack}}},
      {"mixed points",
       [](B& b) {
         // Type 6 moves, 2 draws a line, 4 marks the points of a curve, and the added 1 closes the
         // figure. The curve's points lie on a straight line, so three sides of 20 steps give 60
         // pixels.
         b.Select(B::kBlackPen)
             .Draw(EMR_POLYDRAW,
                   EmfWords{5, 5, 5, 25, 5, 25, 10, 25, 20, 25, 25} + EmfWords::FromBytes({6, 2, 4, 4, 5}));
       },
       {{15, 5, kBlack}, {25, 15, kBlack}, {15, 15, kBlack}},
       60},
      {"moves that no line follows leave no mark",
       [](B& b) {
         // The pen is round and 6 wide, so a move stroked as a figure of its own would show as a
         // dot at (50, 50).
         b.Pen(0, 6)
             .Add(EMR_BEGINPATH)
             .Draw(EMR_POLYDRAW, EmfWords{4, 20, 20, 40, 20, 40, 40, 50, 50} + EmfWords::FromBytes({6, 2, 2, 6}))
             .Add(EMR_ENDPATH)
             .Draw(EMR_STROKEANDFILLPATH);
       },
       {{0, 0, kWhite}, {50, 50, kWhite}, {30, 20, kBlack}}},
      {"pixel",
       [](B& b) {
         b.Add(EMR_SETPIXELV, {3, 4, ColorRefOf(kBlue)});
       },
       {{3, 4, kBlue}},
       1},
      {"a triangle much larger than the page",
       [](B& b) {
         // The slanted side is the line y = x. Products of such coordinates do not fit in 32 bits,
         // yet the edge must still cross the page in the right place.
         b.Draw(EMR_POLYGON, {3, -400000000, -400000000, 400000000, 400000000, -400000000, 400000000});
       },
       {{10, 20, kRed}, {20, 10, kWhite}}},
  });
}

TEST(MetafileGraphics, Pens) {
  // Two legs of 30 meet at (40, 20). With a width of 10 the mitred corner fills exactly what the
  // legs share, so the area is 600; a bevel cuts half of that 5 by 5 corner off.
  const EmfWords corner = {3, 10, 20, 40, 20, 40, 50};
  ExpectScenes({
      {"a thin line lacks its last pixel",
       [](B& b) {
         // The line has one pixel for each step along its longer direction, 20 here, and the end
         // point is left out.
         b.Select(B::kBlackPen).Add(EMR_MOVETOEX, {20, 25}).Add(EMR_LINETO, {10, 5});
       },
       {{20, 25, kBlack}, {10, 5, kWhite}},
       20},
      {"flat caps", [](B& b) { Line(b.Pen(kFlatCaps, 9), 10, 20, 40, 20); }, {{10, 16, kBlack}, {39, 24, kBlack}}, 270},
      {"square caps", [](B& b) { Line(b.Pen(kSquareCaps, 10), 10, 20, 40, 20); }, {}, 400},
      {"round caps",
       [](B& b) {
         // The body is 30 * 10 = 300 pixels and the two half discs add about 78.
         Line(b.Use(EMR_CREATEPEN, {0, 10, 0, 0}), 10, 20, 40, 20);
       },
       {{6, 20, kBlack}, {44, 20, kBlack}, {6, 16, kWhite}},
       378,
       12},
      {"miter", [&](B& b) { b.Pen(kFlatCaps | kMiterJoins, 10).Draw(EMR_POLYLINE, corner); }, {{44, 15, kBlack}}, 600},
      {"miter beyond its limit",
       [&](B& b) { b.Pen(kFlatCaps | kMiterJoins, 10).Add(EMR_SETMITERLIMIT, {1}).Draw(EMR_POLYLINE, corner); },
       {{44, 15, kWhite}}},
      {"bevel",
       [&](B& b) { b.Pen(kFlatCaps | kBevelJoins, 10).Draw(EMR_POLYLINE, corner); },
       {{44, 15, kWhite}},
       590,
       5},
      {"inside the frame",
       [](B& b) {
         // The pen's whole width lies inside the box: 30 * 30 - 18 * 18 = 576.
         b.Pen(kInsideFrame | kMiterJoins, 6).Select(B::kNullBrush).Add(EMR_RECTANGLE, {10, 10, 40, 40});
       },
       {{10, 10, kBlack}, {9, 20, kWhite}},
       576},
      {"thin dashes show the background",
       [](B& b) {
         // The dash is 18 pixels and the gap 6. The gap takes the background colour because the
         // background is opaque here.
         Line(b.Use(EMR_CREATEPEN, {kDashed, 0, 0, 0}).Add(EMR_SETBKCOLOR, {ColorRefOf(kBlue)}), 0, 5, 60, 5);
       },
       {{17, 5, kBlack}, {18, 5, kBlue}, {24, 5, kBlack}}},
      {"a wide simple pen is solid",
       [](B& b) {
         Line(b.Use(EMR_CREATEPEN, {kDashed, 2, 0, 0}), -9, 5, 99, 5);
       },
       {},
       128},
      {"dashes keep their phase from far away",
       [](B& b) {
         // The pattern repeats every 10 pixels and the start is a multiple of 10, so a dash begins
         // at x 0. The page then holds 40 inked columns, 4 pixels high.
         Line(b.Pen(kUserStyle | kFlatCaps, 4, {6, 4}), -400000000, 9, 400000000, 9);
       },
       {{5, 9, kBlack}, {6, 9, kWhite}, {10, 9, kBlack}},
       160},
      {"the width follows the mapping",
       [](B& b) {
         // Only y is scaled, by 4, so the horizontal line is 2 * 4 = 8 pixels thick and still 10
         // long.
         Line(b.Pen(kFlatCaps, 2).Add(EMR_SETWORLDTRANSFORM, {1.f, 0, 0, 4.f, 0, 0}), 0, 5, 10, 5);
       },
       {},
       80},
  });
}

TEST(MetafileGraphics, BrushesAndMixes) {
  // Offsets count from the start of the record: 8 bytes of type and size, 4 of object index and 20
  // for these five words make 32, where the bitmap's header starts.
  const auto pattern = [](B& b, uint32_t type, const EmfDib& dib) -> B& {
    return b.Use(type, EmfWords{0, 32, dib.info.byteSize(), 32 + dib.info.byteSize(), dib.bits.byteSize()} + dib.info +
                           dib.bits);
  };
  // A tile of 8 by 8 has one blue row and one blue column, 15 pixels, and the page holds 64 tiles.
  // With an opaque background the gaps turn the red page white.
  const EmfWords crossHatch = {2, ColorRefOf(kBlue), 4};
  ExpectScenes({
      {"opaque hatch",
       [&](B& b) { FillAll(FillAll(b).Use(EMR_CREATEBRUSHINDIRECT, crossHatch)); },
       {{0, 3, kBlue}},
       64 * 15},
      {"transparent hatch",
       [&](B& b) { FillAll(FillAll(b).Use(EMR_CREATEBRUSHINDIRECT, crossHatch).Add(EMR_SETBKMODE, {1})); },
       {{4, 0, kBlue}, {0, 0, kRed}}},
      {"pattern with an origin",
       [&](B& b) {
         // The origin moves the pattern one pixel right, so x 0 shows its last pixel and x 4 its
         // first.
         FillAll(
             pattern(b, EMR_CREATEDIBPATTERNBRUSHPT, {3, 1, 32, {kRed, kGreen, kBlue}}).Add(EMR_SETBRUSHORGEX, {1, 0}));
       },
       {{0, 0, kBlue}, {4, 9, kRed}}},
      {"a monochrome pattern takes the text colours",
       [&](B& b) {
         // A set bit takes the background colour and a clear one the text colour. Both are set
         // after the brush is made, so they have to be looked up when it paints.
         FillAll(pattern(b, EMR_CREATEMONOBRUSH, {2, 1, 1, {0x80}})
                     .Add(EMR_SETTEXTCOLOR, {ColorRefOf(kRed)})
                     .Add(EMR_SETBKCOLOR, {ColorRefOf(kBlue)}));
       },
       {{0, 0, kBlue}, {1, 0, kRed}}},
      {"exclusive or",
       [](B& b) {
         // Red on white gives 0x00FFFF, and the second rectangle turns its 4 by 9 pixels white
         // again: 81 - 36 = 45.
         b.Add(EMR_SETROP2, {7}).Add(EMR_RECTANGLE, {0, 0, 9, 9}).Add(EMR_RECTANGLE, {5, 0, 9, 9});
       },
       {{0, 0, 0x00FFFF}},
       45},
      {"pen and not page",
       [](B& b) {
         b.Brush(0x0F0F0F).Fill(0, 0, 9, 9).Brush(0x333333).Add(EMR_SETROP2, {5}).Add(EMR_RECTANGLE, {0, 0, 9, 9});
       },
       {{0, 0, 0x303030}}},
      {"palette index",
       [](B& b) {
         // The palette is object 2, after the starting brush. A colour whose high byte is 1 is an
         // index into it, here entry 1.
         FillAll(b.Use(EMR_CREATEPALETTE, {Halves(0x300, 2), 0, 0})
                     .Add(EMR_SETPALETTEENTRIES, {2, 1, 1, ColorRefOf(kBlue)})
                     .Use(EMR_CREATEBRUSHINDIRECT, {0, 0x01000001, 0}));
       },
       {{0, 0, kBlue}}},
      {"resized palette",
       [](B& b) {
         // The palette starts with one entry, so it must grow to three before entry 2 can be set.
         FillAll(b.Use(EMR_CREATEPALETTE, {Halves(0x300, 1), 0})
                     .Add(EMR_RESIZEPALETTE, {2, 3})
                     .Add(EMR_SETPALETTEENTRIES, {2, 2, 1, ColorRefOf(kBlue)})
                     .Add(EMR_REALIZEPALETTE)
                     .Use(EMR_CREATEBRUSHINDIRECT, {0, 0x01000002, 0}));
       },
       {{0, 0, kBlue}}},
      {"a deleted brush stays selected", [](B& b) { FillAll(b.Add(EMR_DELETEOBJECT, {1})); }, {{0, 0, kRed}}},
      {"stock gray", [](B& b) { FillAll(b.Select(0x80000002)); }, {{0, 0, 0x808080}}},
  });
}

TEST(MetafileGraphics, PathsAndClips) {
  // The path has three sides and stays open. Stroking it marks 60 pixels, while stroking and
  // filling adds the left side and covers 21 by 21.
  const auto square = [](B& b) -> B& {
    return b.Add(EMR_BEGINPATH)
        .Add(EMR_MOVETOEX, {10, 10})
        .Draw(EMR_POLYLINETO, {3, 30, 10, 30, 30, 10, 30})
        .Add(EMR_ENDPATH);
  };
  const auto combined = [](int mode) {
    // The mode is captured by value because the scene runs after the outer call has returned. The
    // clip of 400 pixels and the squares of 200 share two corners of 25, so and gives 50, or 550,
    // xor 500 and difference 350.
    return [mode](B& b) {
      FillAll(b.Add(EMR_INTERSECTCLIPRECT, {5, 5, 25, 25}).Add(EMR_EXTSELECTCLIPRGN, EmfWords{64, mode} + kTwoSquares));
    };
  };
  ExpectScenes({
      {"a path is used once",
       [&](B& b) { square(b).Draw(EMR_FILLPATH).Brush(kBlue).Draw(EMR_FILLPATH); },
       {{10, 10, kRed}},
       400},
      {"stroking leaves it open",
       [&](B& b) { square(b.Select(B::kBlackPen)).Draw(EMR_STROKEPATH); },
       {{10, 20, kWhite}},
       60},
      {"stroking and filling closes it",
       [&](B& b) { square(b.Select(B::kBlackPen)).Draw(EMR_STROKEANDFILLPATH); },
       {{10, 20, kBlack}},
       441},
      {"closed and flattened",
       [](B& b) {
         // Closing adds the diagonal from (30, 30) back to (10, 10), and flattening has to keep
         // the figure closed.
         b.Select(B::kBlackPen)
             .Add(EMR_BEGINPATH)
             .Add(EMR_MOVETOEX, {10, 10})
             .Draw(EMR_POLYLINETO, {2, 30, 10, 30, 30})
             .Add(EMR_CLOSEFIGURE)
             .Add(EMR_ENDPATH)
             .Add(EMR_FLATTENPATH)
             .Draw(EMR_STROKEPATH);
       },
       {{20, 20, kBlack}, {10, 20, kWhite}},
       60},
      {"aborted", [&](B& b) { square(b).Add(EMR_ABORTPATH).Draw(EMR_FILLPATH); }, {}, 0},
      {"widened",
       [&](B& b) { square(b.Pen(kFlatCaps | kMiterJoins, 4)).Add(EMR_WIDENPATH).Draw(EMR_FILLPATH); },
       {{29, 11, kRed}},
       240},
      {"saved with the state",
       [&](B& b) { square(b).Add(EMR_SAVEDC).Add(EMR_ABORTPATH).Add(EMR_RESTOREDC, {-1}).Draw(EMR_FILLPATH); },
       {},
       400},
      {"clip path",
       [](B& b) {
         FillAll(b.Add(EMR_BEGINPATH).Add(EMR_ELLIPSE, {0, 0, 60, 40}).Add(EMR_ENDPATH).Add(EMR_SELECTCLIPPATH, {5}));
       },
       {},
       1885,
       15},
      {"and", combined(1), {}, 50},
      {"or", combined(2), {}, 550},
      {"xor", combined(3), {{7, 7, kWhite}}, 500},
      {"difference", combined(4), {}, 350},
      {"copy", combined(5), {}, 200},
      {"excluded and moved",
       [](B& b) {
         // The hole moves with the clip. The clip must not be cut to the page before the move, or
         // the strips along the left and top would be lost.
         FillAll(b.Add(EMR_EXCLUDECLIPRECT, {0, 0, 8, 8}).Add(EMR_OFFSETCLIPRGN, {10, 20}));
       },
       {{0, 0, kRed}, {10, 20, kWhite}},
       4032},
      {"a meta region outlasts the clip",
       [](B& b) {
         // The meta region takes over the 8 by 8 clip. Copying an empty region, of size 0, removes
         // the later 2 by 2 clip but not the meta region.
         FillAll(b.Add(EMR_INTERSECTCLIPRECT, {0, 0, 8, 8})
                     .Add(EMR_SETMETARGN)
                     .Add(EMR_INTERSECTCLIPRECT, {0, 0, 2, 2})
                     .Add(EMR_EXTSELECTCLIPRGN, {0, 5}));
       },
       {},
       64},
  });
}

TEST(MetafileGraphics, RegionsFloodsAndGradients) {
  // The outline is 11 by 11 with 81 pixels inside, so 40 are black. Flooding the inside inks 121,
  // and flooding the outside leaves just those 81 blank. Blue is selected last, for the flood.
  const auto ring = [](B& b) -> B& {
    return b.Select(B::kBlackPen).Select(B::kNullBrush).Add(EMR_RECTANGLE, {10, 10, 20, 20}).Brush(kBlue);
  };
  // A vertex is x, y, then red, green, blue and alpha in 16 bits each, two to a word. The first is
  // red, the second blue and the third green.
  const EmfWords vertices = {0, 0, Halves(0xFF00, 0), 0, 64, 64, 0, 0xFF00, 0, 64, Halves(0, 0xFF00), 0};
  ExpectScenes({
      {"fill",
       [](B& b) {
         // The record names object 1, the red brush, which must win over the blue one that is
         // selected.
         b.Brush(kBlue).Draw(EMR_FILLRGN, EmfWords{64, 1} + kTwoSquares);
       },
       {{25, 25, kRed}},
       200},
      {"paint", [](B& b) { b.Brush(kBlue).Draw(EMR_PAINTRGN, EmfWords{64} + kTwoSquares); }, {{25, 25, kBlue}}, 200},
      {"invert",
       [](B& b) { b.Fill(0, 0, 5, 5).Draw(EMR_INVERTRGN, EmfWords{64} + kTwoSquares); },
       {{0, 0, 0x00FFFF}, {25, 25, kBlack}},
       200},
      {"frame",
       [](B& b) {
         // Upright edges are 2 wide and level ones 1 high, so each square keeps 6 * 8 = 48 blank
         // pixels and inks 52.
         b.Draw(EMR_FRAMERGN, EmfWords{64, 1, 2, 1} + kTwoSquares);
       },
       {{1, 5, kRed}, {5, 1, kWhite}},
       104},
      {"flood to a border",
       [&](B& b) {
         ring(b).Add(EMR_EXTFLOODFILL, {15, 15, 0, 0});
       },
       {{11, 19, kBlue}},
       121},
      {"flood a surface",
       [&](B& b) {
         ring(b).Add(EMR_EXTFLOODFILL, {0, 0, kWhite, 1});
       },
       {{10, 10, kBlack}, {63, 15, kBlue}},
       4096 - 81},
      {"gradient across",
       [&](B& b) {
         // Colours are taken at pixel centres: the first column is 1/128 of the way, so red is
         // 0xFF00 * 127 / 128, whose high byte is 0xFD, and blue has reached 0x01.
         b.Draw(EMR_GRADIENTFILL, EmfWords{3, 1, 0} + vertices + EmfWords{0, 1});
       },
       {{0, 63, 0xFD0001}, {63, 0, 0x0100FD}},
       4096},
      {"gradient down",
       [&](B& b) {
         b.Draw(EMR_GRADIENTFILL, EmfWords{3, 1, 1} + vertices + EmfWords{0, 1});
       },
       {{63, 0, 0xFD0001}},
       4096},
      {"gradient triangle",
       [&](B& b) {
         b.Draw(EMR_GRADIENTFILL, EmfWords{3, 1, 2} + vertices + EmfWords{0, 1, 2});
       },
       {{0, 63, 0x01FB01}, {40, 20, kWhite}}},
  });
}

TEST(MetafileGraphics, AShapeCrossesTheMasksOfAVeryWidePage) {
  EmfBuilder b(40000, 8);
  // The triangle covers half of the page, 160000 pixels. It only becomes the clip, and the fill of
  // the whole page shows its shape.
  b.Brush(kRed).Select(B::kNullPen).Add(EMR_BEGINPATH).Draw(EMR_POLYGON, {3, 0, 0, 40000, 0, 0, 8}).Add(EMR_ENDPATH);
  const auto page = RenderMetafile(b.Add(EMR_SELECTCLIPPATH, {5}).Fill(0, 0, 40000, 8).Build());
  ASSERT_TRUE(page);
  EXPECT_NEAR(page->CountInked(), 160000, 200);
}

TEST(MetafileGraphics, SmallPointsDrawLikeLargeOnes) {
  const int kZigzag[][2] = {{4, 4}, {60, 12}, {8, 36}, {56, 60}};
  // Each record has what comes before its points, how many of them it takes, and what comes after.
  const struct {
    uint32_t large, small;
    EmfWords head;
    // A curve that starts from the current position takes three points, and the other forms take
    // four.
    size_t points;
    EmfWords tail;
  } kForms[] = {
      {EMR_POLYLINE, EMR_POLYLINE16, {4}, 4, {}},
      {EMR_POLYGON, EMR_POLYGON16, {4}, 4, {}},
      {EMR_POLYBEZIER, EMR_POLYBEZIER16, {4}, 4, {}},
      {EMR_POLYLINETO, EMR_POLYLINETO16, {4}, 4, {}},
      {EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16, {3}, 3, {}},
      {EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, {2, 4, 2, 2}, 4, {}},
      {EMR_POLYPOLYGON, EMR_POLYPOLYGON16, {1, 4, 4}, 4, {}},
      {EMR_POLYDRAW, EMR_POLYDRAW16, {4}, 4, EmfWords::FromBytes({6, 4, 4, 4 | 1})},
  };
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.large);
    const auto play = [&](uint32_t type, bool small) {
      EmfWords parameters = form.head;
      for (const auto& [x, y] : std::span(kZigzag, form.points)) {
        if (small) {
          parameters.push_back(Halves(x, y));
        } else {
          parameters.insert(parameters.end(), {x, y});
        }
      }
      // The position is set to a point outside the zigzag, so the records that continue from it
      // draw a line or curve from there.
      return Play([&](B& b) { b.Select(B::kBlackPen).Add(EMR_MOVETOEX, {30, 2}).Draw(type, parameters + form.tail); });
    };
    const PageRaster large = play(form.large, false);
    // Two blank pages would be equal too, so the large form has to leave ink before the comparison
    // means anything.
    EXPECT_GT(large.CountInked(), 40);
    EXPECT_EQ(play(form.small, true).pixels(), large.pixels());
  }
}

TEST(MetafileGraphics, ABadRecordIsLeftOutAndTheRestIsPlayed) {
  // Written with Add, the drawing records spell out their four words of bounds. The first
  // polygon's count times 8 bytes is 0x100000018, which wraps in 32 bits to 24, the size of the
  // three points present. The second names 3 points in total but 3 and 1 in its parts, the region
  // asks for brush 2, which does not exist, and the gradient uses vertex 1 when it has only vertex
  // 0.
  const std::pair<uint32_t, EmfWords> records[] = {
      {EMR_POLYGON, {0, 0, 0, 0, 0x20000003, 0, 0, 60, 0, 0, 60}},
      {EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 3, 3, 1, 0, 0, 60, 0, 0, 60}},
      {EMR_RECTANGLE, {0, 0, 60}},
      {EMR_SELECTOBJECT, {9999}},
      {EMR_SELECTOBJECT, {0x80000099}},
      {EMR_CREATEBRUSHINDIRECT, {0x7FFFFFFF, 0, 0, 0}},
      {EMR_FILLRGN, EmfWords{0, 0, 0, 0, 64, 2} + kTwoSquares},
      {EMR_RESTOREDC, {-1}},
      {EMR_SETWORLDTRANSFORM, {0x7FC00000, 0, 0, 1.f, 0, 0}},
      {EMR_SETROP2, {0}},
      {EMR_GRADIENTFILL, {0, 0, 0, 0, 1, 1, 0, 9, 9, 0, 0, 0, 1}},
      {EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 0, 0, 9, 76, 2, 0, 0, 9, 9, 0, 'H'}},
      {9999, {}},
  };
  for (const auto& record : records) {
    SCOPED_TRACE(record.first);
    ExpectScenes({{"",
                   [&](B& b) {
                     // Four red pixels at the corner show that the bad record drew nothing,
                     // changed neither brush nor transform, and did not end playback.
                     b.Add(record.first, record.second).Add(EMR_RECTANGLE, {0, 0, 2, 2});
                   },
                   {{0, 0, kRed}},
                   4}});
  }
}

}  // namespace
}  // namespace inkcount
