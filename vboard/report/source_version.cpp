// Alone in its translation unit, and small: it reads the header written at each build with
// the commit, so that a new commit recompiles this file only.
#include "report/source_version.h"

#include "kel_version.h"

namespace vboard {

const char *simulator_version() { return KEL_VERSION; }
const char *source_commit() { return KEL_SOURCE_COMMIT; }

} // namespace vboard
