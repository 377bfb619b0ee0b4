#pragma once
// The listener TELL and WHISPER address by name (TELL BOB HELLO), and what is said to it.

#include <string>

#include "attr/thing.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

// The last player in the actor's location who answers to the first word, or null.
attr::ThingPtr Addressee(const state& s);
// What the actor says to the addressee: the fields typed after the first one that, upper-cased,
// is the first word; empty when there are none.
std::string TextAfterAddressee(const state& s);

}  // namespace cmd::handlers
