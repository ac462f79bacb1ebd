// The version and source commit this simulator was built from, for its provenance.
#pragma once

namespace vboard {

const char *simulator_version();
// `git describe` of the sources, "-dirty" when they were changed since; "unknown commit"
// outside a git checkout.
const char *source_commit();

} // namespace vboard
