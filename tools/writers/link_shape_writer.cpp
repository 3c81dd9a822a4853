#include "tools/writers/link_shape_writer.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "network/link_shapes.h"
#include "platform/dos_file.h"

namespace tarvik {

int WriteLinkShapeFile(const char* dosPath, uint32_t linkCount, const std::vector<uint32_t>& forwardLinks,
                       std::vector<std::vector<GeoPosition>> shapes, std::string* error) {
  if (forwardLinks.size() != shapes.size()) {
    if (error) *error = "the shapes do not match the links";
    return -1;
  }
  std::vector<std::vector<GeoPosition>> byLink(linkCount);
  for (size_t i = 0; i < shapes.size(); ++i) {
    if (forwardLinks[i] >= linkCount) {
      if (error) *error = "link " + std::to_string(forwardLinks[i]) + " is not in the network";
      return -1;
    }
    byLink[forwardLinks[i]] = std::move(shapes[i]);
  }
  const std::string bytes = EncodeLinkShapes(byLink);
  errno = 0;
  if (DosReplaceFile(dosPath, bytes.data(), bytes.size()) != 0) {
    if (error)
      *error = std::string("cannot write ") + DosToHostPath(dosPath) + ": " + std::strerror(errno ? errno : EIO);
    return -1;
  }
  return 0;
}

}  // namespace tarvik
