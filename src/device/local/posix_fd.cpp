#include "device/local/posix_fd.h"

#include <cstring>

namespace velmora {

Status errorStatus(int error, const std::string& what) {
  const char* why = ::strerrordesc_np(error);
  const std::string reason = why ? why : "error " + std::to_string(error);
  switch (error) {
    case ENOENT:
      return Status::NotFound(what, reason);
    case EEXIST:
    case ENOTEMPTY:
      return Status::AlreadyExists(what, reason);
    case EWOULDBLOCK:
      return Status::Busy(what, reason);
    case EROFS:
      return Status::ReadOnly(what, reason);
    default:
      return Status::IOError(what, reason);
  }
}

Status toStatus(int error, const std::string& what) {
  return error == 0 ? Status::OK() : errorStatus(error, what);
}

}  // namespace velmora
