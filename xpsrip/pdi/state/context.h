// The graphics context: all that the engine knows, for one job. Nothing of it is shared with another job.
#pragma once

#include <cstdint>

#include "xpsrip/base/matrix.h"
#include "xpsrip/ccm/color_context.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/img/convert_state.h"
#include "xpsrip/pdi/clip/clip_region.h"
#include "xpsrip/pdi/error.h"
#include "xpsrip/pdi/path/path_store.h"
#include "xpsrip/pdi/stroke/line_style.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

struct PDIContext;
struct PDIWorkspace;

using PDIClientKind = RMClientKind;

enum class PDIDeviceMode : uint8_t { kNone = 0, kMask = 1, kPage = 2, kInsideness = 4, kHatch = 5 };

// What a client may want to hear of its device. Either may be null.
struct PDIDeviceProcs {
  // The device has got its size and format; false refuses it.
  bool (*setUp)(PDIContext& context) = nullptr;
  // The job ends.
  void (*close)(PDIContext& context) = nullptr;
};

// Saved and restored as a whole.
struct PDIDevice {
  PDIDeviceMode mode = PDIDeviceMode::kNone;
  PDIMatrix defaultMatrix;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bandHeightAsked = 0;  // 0 for the default
  ColorFormat pageFormat = ColorFormat::kNone;
  ColorFormat targetFormat = ColorFormat::kNone;  // of the colours that the target takes now
  PDIDeviceProcs procs;
  Ref<DLRenderer> root;          // the target outside all groups, which keeps theirs alive
  DLRenderer* target = nullptr;  // where the drawing goes
  PDIPoint resolution;           // in dots per inch
  PDIPoint tolerance;            // in pixels: device coordinates closer than this cannot be told apart
  BasicPoint<int32_t> origin;    // subtracted from device coordinates on their way to the target
  bool keepsAlphaOnly = false;   // the target keeps how opaque its marks are, never their colours
};

struct PDIGraphicsState {
  explicit PDIGraphicsState(PMPool& pool) : dash(pool) {}

  PDILineStyle line;
  PDIDashPattern dash;
  float flatness = 1;  // in pixels
  PDIPixelRule pixelRule = PDIPixelRule::kCentre;
};

struct PDITransform {
  PDIMatrix ctm;
  PDIMatrix inverse;
  bool invertible = true;
};

// How many shifted copies of a bitmap glyph are painted over it.
enum class PDIDarkenText : uint8_t { kNone = 0, kOnce = 1, kTwice = 2 };

// The display-list colour spaces of one colour context.
struct PDIColorSpaces {
  Ref<DLColorSpace> source;
  Ref<DLColorSpace> blend;
  Ref<DLColorSpace> output;
};

// Sees every new target before anything is drawn on it, and refuses it by answering false. `created` tells a target
// that the engine made for a page from one that it was given.
using PDIPageCallback = bool (*)(PDIContext& context, DLRenderer& target, bool created);

// Gives the spaces of a colour context, or those of the page for a null one.
using PDIColorSpaceCallback = DLStatus (*)(PDIContext& context, RMInfo* colorContext, PDIColorSpaces& spaces);

// Which of the engine's reclaim handlers ran last without the round being completed.
enum class PDIReclaimStage : uint8_t { kNone, kLow, kMedium, kHigh };

struct PDIContext : DLContext {
  // The graphics state starts as after PDIRinitgraphics.
  explicit PDIContext(PMPool& jobPool, PDIClientKind client = PDIClientKind::kXPS);
  PDIContext(const PDIContext&) = delete;
  PDIContext& operator=(const PDIContext&) = delete;
  // Closes the device and leaves the pool's reclaim slots.
  ~PDIContext();

  uint32_t NextMatrixId() { return --lastMatrixId; }

  void* hostData = nullptr;  // for the callbacks
  PDIPageCallback pageCallback = nullptr;
  PDIColorSpaceCallback colorSpaceCallback = nullptr;

  PDIDevice device;
  Ref<DLRenderer> pageDL;  // the page being drawn, whatever the current target is
  float constantAlpha = 1;
  // Set while an opacity mask's brush is painted and it is not drawn tile by tile: canvases in it knock out.
  bool PDIMaskPaintFlag = false;
  PDIDarkenText darkenText = PDIDarkenText::kNone;

  PDIGraphicsState graphics{pool};
  PDITransform transform;
  uint32_t lastMatrixId = 0;
  PDIPathStore path{pool};
  PDIClipRegion clip;
  int savedClipCount = 0;

  IMGConvertState imageState{pool};

  PoolPtr<PDIWorkspace> workspace;  // made on demand; away while an operator works in it
  PDIReclaimStage reclaimStage = PDIReclaimStage::kNone;
};

// Null when memory runs out.
PoolPtr<PDIContext> PDIStateCreate(PMPool& pool, PDIClientKind client);

// Starts the job: there is no device yet, the path has room for so many points, and the engine's memory can be
// reclaimed. The context's destructor is the epilog.
PDIError PDIRprolog(PDIContext& context, size_t initialPathPoints, PDIPageCallback pageCallback);

// Default matrix, empty path, the whole device as clip, and the default line style, flatness and pixel rule.
void PDIRinitgraphics(PDIContext& context);

}  // namespace inkcount
