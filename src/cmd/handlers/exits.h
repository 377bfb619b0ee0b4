#pragma once
// EXITS: the ways out of the actor's location, one line each in direction order, north first
// and down last: the direction and the place it leads to, or the door that closes it.
//
// Needs no lock beyond the actor's location. The places behind the exits are only named: a
// location lives as long as the world and its Name is constant, so reading the name of a
// neighbour needs none of its locks (see exits.cpp).

#include "cmd/handler.h"

namespace cmd::handlers {

class exits final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
