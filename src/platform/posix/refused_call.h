// How a system call the kernel or a sandbox does not offer is refused: a kernel without it answers
// ENOSYS, and a sandbox's filter that does not know it answers EPERM or EINVAL. Callers that have
// an older call for the same work take that one then.
#pragma once

#include <cerrno>

namespace dunrovik {

inline bool RefusedAsUnknown(int error) {
  return error == ENOSYS || error == EPERM || error == EINVAL;
}

}  // namespace dunrovik
