#pragma once
// Msg: the message buffers of one command: the actor's, the participant's, and one per locked
// inventory for the observers there.
//
// Ownership: a Msg owns its buffers from Allocate to Deallocate, which gives them back to the
// free list; the destructor deallocates too. Observer points into Observers and is null when
// the actor's location has no entry (or no location was given); use the null-safe free
// functions of buffer.h on it.
//
// Thread-safety: none of its own; a Msg belongs to one command state, which uses it only while
// holding the locks of every inventory involved.

#include <span>

#include "has/inventory.h"
#include "message/buffer.h"
#include "message/buffers.h"

namespace message {

struct Msg {
  Msg() = default;
  Msg(const Msg&) = delete;
  Msg& operator=(const Msg&) = delete;
  ~Msg() { Deallocate(); }

  // Gives the actor (omitLF set) and the participant a buffer on the first call, and each
  // inventory of `locks` without one a buffer of its own, silent when the inventory is
  // crowded. A re-run with more locks calls it again: existing buffers and their text stay.
  // Null entries of `locks` are skipped. `where` may be null. Reads Crowded(), so the caller
  // holds the locks.
  void Allocate(const has::Inventory* where, std::span<const has::InventoryPtr> locks);
  // Releases every buffer to the free list; Actor, Participant and Observer become null and
  // Observers empty. Harmless when nothing is allocated.
  void Deallocate();

  BufferPtr Actor;
  BufferPtr Participant;
  Buffer* Observer = nullptr;
  buffers Observers;
};

}  // namespace message
