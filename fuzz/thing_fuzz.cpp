// Things built from arbitrary record jars through the registry: building, saving, copying,
// dumping and freeing must never crash, whatever the fields hold.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "attr/kinds.h"
#include "attr/thing.h"
#include "recordjar/recordjar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    logging::SetSink([](std::string_view, std::size_t) {});
    attr::RegisterKinds();
    return true;
  }();
  (void)ready;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const recordjar::Jar jar = recordjar::Read(in, "description");
  std::int64_t number = 0;
  for (const recordjar::Record& record : jar) {
    attr::ThingPtr thing = attr::Thing::New();
    thing->Unmarshal(number++, record);
    const recordjar::Record saved = thing->Marshal();
    attr::ThingPtr copy = thing->DeepCopy();
    copy->Unmarshal(-1, saved);
    text::tree::Tree tree;
    tree.Width = 78;
    copy->Dump(tree.Branch());
    (void)tree.Render();
    thing->Free();
    copy->Free();
  }
  return 0;
}
