#include "presentation/result_state.h"

#include "platform/table_alloc.h"

namespace tarvik {

RingPicture::~RingPicture() { TableFree(pixels); }

ResultState& Results() {
  if (ResultState* current = ResultStateScope::Current()) return *current;
  static ResultState defaults;
  return defaults;
}

}  // namespace tarvik
