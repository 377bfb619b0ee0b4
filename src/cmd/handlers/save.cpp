#include "cmd/handlers/save.h"

#include <memory>
#include <string>

#include "attr/player.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "playerfile/file.h"
#include "playerfile/records.h"

namespace cmd::handlers {

void save::process(state& s) {
  if (!attr::FindPlayer(*s.actor).Found()) {
    message::SendBad(s.msg.Actor.get(), "You are beyond saving.");
    return;
  }
  // Built under the locks, written once they are let go; a login of the account waits for it
  // meanwhile.
  auto jar = std::make_shared<const recordjar::Jar>(playerfile::RecordsOf(*s.actor));
  auto pending = std::make_shared<const playerfile::PendingSave>(*jar);
  s.AfterLocks([jar, pending] {
    if (playerfile::Write(*jar, pending->Stamp()))
      return state::Report{message::colorGood, std::string(playerfile::savedText)};
    return state::Report{message::colorBad, std::string(playerfile::saveFailedText)};
  });
  s.ok = true;
}

}  // namespace cmd::handlers
