// The buffers of filling, clipping and stroking. They are kept from one operator to the next, so that drawing a shape
// normally allocates nothing.
#pragma once

#include <utility>

#include "xpsrip/pdi/clip/clip_cache.h"
#include "xpsrip/pdi/fill/span_merger.h"
#include "xpsrip/pdi/state/context.h"
#include "xpsrip/pdi/stroke/stroker.h"

namespace inkcount {

struct PDIWorkspace {
  explicit PDIWorkspace(PMPool& pool) : polygon(pool), scan(pool), merger(pool), strokedPath(pool), stroke(pool) {}

  PDIVertexList polygon;
  PDIScanBuffers scan;
  PDISpanMerger merger;
  PDIClipCache clipCache;
  PDIOwnedPath strokedPath;
  PDIStrokeBuffers stroke;
};

// Runs `work(workspace)`. The workspace is taken out of the context meanwhile, out of the reclaim handler's reach.
template <typename Work>
PDIError PDIWithWorkspace(PDIContext& context, Work work) {
  PoolPtr<PDIWorkspace> workspace = std::move(context.workspace);
  if (!workspace) workspace = MakePooled<PDIWorkspace>({context.pool, PMFlag::kEngine}, context.pool);
  if (!workspace) return PDIError::kOutOfMemory;
  const PDIError status = work(*workspace);
  context.workspace = std::move(workspace);
  return status;
}

}  // namespace inkcount
