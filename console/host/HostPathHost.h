// Host control of the name rules (console/HostPath.h), for tests: the walk
// that kernels without a confined open get, where no link is followed at all.
#pragma once

// With Walk set every entry is reached part by part without following any
// link, as on a kernel without the confined open; cleared, the kernel's
// confined open is used when it has one.
void HostPathForceWalk(bool Walk);
