#include "dataset/route_data.h"

#include "network/cost_model.h"
#include "network/data_directory.h"
#include "network/part_loader.h"

namespace tarvik {

std::unique_ptr<RouteData> LoadRouteData(const std::string& directory, uint16_t parts, RouteDataFailure* failure) {
  if (IsPresentButNoDirectory(directory)) {
    if (failure) *failure = RouteDataFailure{DataFault{directory, "is not a directory"}, false};
    return nullptr;
  }
  auto data = std::make_unique<RouteData>(directory);
  data->network.paramsWriteBack = false;  // a shared data set is read, never written
  // The files the manifest check read are parsed from its bytes: each is read once.
  const DataSetCheck check = CheckDataSet(directory, &data->sidecar);
  if (check.problem) {
    if (failure) *failure = RouteDataFailure{DataFault{check.problem->file, check.problem->reason}, true};
    return nullptr;
  }
  data->hasSidecar = check.status == SidecarStatus::Loaded;
  if (!LoadNetwork(data->network, parts, &check.files)) {
    if (failure) *failure = RouteDataFailure{data->network.loadFault, false};
    return nullptr;
  }
  if (data->hasSidecar && (parts & NET_NODES)) {
    if (std::optional<std::string> fault = ProjectionFault(data->sidecar.projection, data->network.Bounds())) {
      if (failure) *failure = RouteDataFailure{DataFault{DATASET_SIDECAR_FILE, *fault}, true};
      return nullptr;
    }
  }
  if (data->hasSidecar && (parts & NET_LINKS)) {
    std::string reason;
    if (ReadLinkShapes(data->network, &data->shapes, &reason, &check.files) == LinkShapeStatus::Damaged) {
      if (failure) *failure = RouteDataFailure{DataFault{data->network.FilePath(LINK_SHAPE_FILE), reason}, true};
      return nullptr;
    }
  }
  ComputeClassMultipliers(data->network);
  return data;
}

}  // namespace tarvik
