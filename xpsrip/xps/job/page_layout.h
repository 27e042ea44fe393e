// Where a FixedPage lands on the device: the size of the raster, and the matrix that turns, scales and places the page.
#pragma once

#include <cstdint>

#include "xpsrip/xps/job/page_handle.h"
#include "xpsrip/xps/markup/values.h"
#include "xpsrip/xps/ticket/settings.h"

namespace inkcount {

inline constexpr double kUnitsPerInch = 96;  // The unit of markup.
inline constexpr double kMicronsPerInch = 25400;
inline constexpr double kMicronsPerUnit = 264.58333;

// In units of markup.
struct XPSFixedPageFrame {
  double width = 0;
  double height = 0;
  XPSBox contentBox;
  XPSBox bleedBox;
  bool opaque = false;
};

// Sets the section's pageMatrix and device size, and its scale to the one that was used.
void XPSPageScalingSetup(XPSJob& job, const XPSFixedPageFrame& frame, const XPSPageRequest& request,
                         XPSTicketPage& page);

// A side that holds several pages, in a grid of cells which may lie turned on it.
class XPSSheetLayout {
 public:
  // Sets the device size of `sheet` and the grid in the job's settings, and goes to the first cell.
  void XPSPagesPerSheetSetup(XPSJob& job, const XPSTicketNUp& nUp, XPSTicketPage& sheet);

  // Sets the section's pageMatrix for the current cell, and goes on to the next.
  void XPSNUpScalingSetup(const XPSFixedPageFrame& frame, XPSTicketPage& page);

 private:
  // One direction of the grid.
  struct Axis {
    void Restart() { index = forwards ? 0 : count - 1; }
    // Tells whether it ran off the end and began again.
    bool Step();

    int count = 1;
    int index = 0;
    bool forwards = true;
  };

  Axis column_;
  Axis row_;
  bool rowsFirst_ = false;
  PDIPointD cellSize_;   // In units of markup.
  PDIMatrixD toDevice_;  // From the grid's own frame.
};

}  // namespace inkcount
