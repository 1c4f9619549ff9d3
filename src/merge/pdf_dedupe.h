#pragma once

#include "merge/pdf_context.h"

namespace brenvik {

// Merges objects of `doc` that are equal by content, in time linear in the size of the document:
// each object is hashed in a canonical form in which the references it holds are already
// replaced by the numbers of the objects they were merged into, streams together with their
// raw bytes; objects with equal hashes are compared in full before they are merged. The passes
// repeat until a pass merges nothing, so objects that only differ by references to duplicates
// are merged as well. Every reference is then pointed at the surviving object and the
// merged-away objects are deleted. Page objects and page tree nodes are
// never merged, so every page keeps its own place. Returns the number of objects merged away.
int merge_duplicate_objects(fz_context* ctx, pdf_document* doc);

}  // namespace brenvik
