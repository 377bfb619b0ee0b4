#pragma once
// Words in columns that read downwards, as COMMANDS lists the command words and HELP the
// topics: as many columns of the longest word and a gutter as fit in 80, padded with hard
// spaces so that folding keeps them apart.

#include <string>
#include <vector>

namespace message {
class Buffer;
}  // namespace message

namespace cmd::handlers {

// Sends `words`, sorted in byte order, to `out` (which may be null), one plain message a row.
void SendColumns(message::Buffer* out, std::vector<std::string> words);

}  // namespace cmd::handlers
