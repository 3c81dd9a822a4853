// The route data a test, a fuzz run or a benchmark works on: a RouteWorkspace made for a data
// directory and owned by whoever holds this object (a fixture member, a test suite's for data
// loaded once for the suite, or a local; never a process-wide record), passed from there to what
// the test calls. Nothing is loaded until the holder loads it, and nothing is written back into
// the directory when it goes (a test that releases the routing part itself clears
// network.paramsWriteBack first, or works on a copy). Tests that need two networks or two searches
// hold two, or construct a RouteWorkspace of their own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "dataset/route_workspace.h"

namespace tarvik {

class TestWorkspace {
 public:
  // Holds nothing until Fresh().
  TestWorkspace() = default;
  explicit TestWorkspace(std::string directory) { Fresh(std::move(directory)); }
  ~TestWorkspace() { Drop(); }
  TestWorkspace(const TestWorkspace&) = delete;
  TestWorkspace& operator=(const TestWorkspace&) = delete;

  // A new workspace for `directory` (a program path), as a program started again would make it;
  // the one held before is dropped first.
  RouteWorkspace& Fresh(std::string directory) {
    Drop();
    data_ = std::make_unique<RouteWorkspace>(std::move(directory));
    return *data_;
  }
  // Releases the workspace held: its files closed, its tables freed, nothing written back.
  void Drop() {
    if (data_) data_->network.paramsWriteBack = false;
    data_.reset();
  }
  bool Holds() const { return data_ != nullptr; }

  // The workspace held. Using it while none is held is a fault of the test: it stops with a message.
  RouteWorkspace& operator*() const { return Held(); }
  RouteWorkspace* operator->() const { return &Held(); }
  RoadNetwork& network() const { return Held().network; }
  NameIndex& names() const { return Held().names; }
  RouteSearch& search() const { return Held().search; }
  AlternativeRoutes& alternatives() const { return Held().alternatives; }

 private:
  RouteWorkspace& Held() const {
    if (!data_) {
      std::fputs("test: no route workspace held (Fresh() not called)\n", stderr);
      std::abort();
    }
    return *data_;
  }

  std::unique_ptr<RouteWorkspace> data_;
};

}  // namespace tarvik
