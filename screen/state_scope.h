// One current instance of a state record, made current by its owner for a scope: the program
// object makes its own states current for its run, a test makes the ones it constructed current
// for the test. Scopes nest; when one ends, the state current before it is current again.
#pragma once

namespace tarvik {

template <class State>
class StateScope {
 public:
  explicit StateScope(State& state) : previous_(current) { current = &state; }
  ~StateScope() { current = previous_; }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

  // The state made current by the innermost live scope, or null.
  static State* Current() { return current; }

 private:
  static inline State* current = nullptr;
  State* previous_;
};

}  // namespace tarvik
