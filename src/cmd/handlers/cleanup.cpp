/*
 * Removes a Thing by scripting JUNK on its uid, then tells those watching the inventory it lay in.
 * The inventory's lock comes first: without it the run only asks for it and returns, before
 * anything is looked up.
 */
#include "cmd/handlers/cleanup.h"

#include <string>

#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/oncleanup.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {

void cleanup::process(state& s) {
  if (s.actor->Freed() || s.words.empty()) return;
  has::Inventory& inventory = attr::FindInventory(*s.actor);
  if (!inventory.Found()) return;
  if (!s.CanLock(&inventory)) return s.AddLock(&inventory);

  // Not there: picked up, junked or cleaned up already; a late event has nothing to do.
  const std::string uid = s.words.front();
  const attr::ThingPtr thing = inventory.Search(uid);
  if (thing == nullptr) return;
  const has::OnCleanup& onCleanup = attr::FindOnCleanup(*thing);
  if ((onCleanup.Found() && onCleanup.CleanupText().empty()) || !inventory.Occupied() ||
      inventory.Crowded()) {
    s.scriptNone("JUNK", uid);
    s.ok = false;
    return;
  }
  // The text is made before JUNK runs, while the Thing can still be asked its name.
  const std::string told = onCleanup.Found() ? onCleanup.CleanupText()
                                             : "You are sure you noticed " +
                                                   attr::FindName(*thing).NameText("something") +
                                                   " here, but you can't see it now.";
  const std::size_t before = s.locks.size();
  s.scriptNone("JUNK", uid);
  // A longer lock list means JUNK still wants locks and has not finished, so the players are told
  // nothing yet.
  if (s.locks.size() != before || !s.ok) return;
  message::SendInfo(s.msg.Observers.Find(&inventory), told);
}

}  // namespace cmd::handlers
