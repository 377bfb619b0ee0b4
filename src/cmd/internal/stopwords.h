#pragma once
// The words a command line may carry for readability and the engine leaves out: "get the
// lamp from the table" names GET, LAMP and TABLE.
//
// Thread-safety: the list is constant; every function may be called from any thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmd::internal {

// Whether `word`, in any case, is one of the stop words "a", "an", "from", "in", "into",
// "of", "out", "some", "the", "to" and "with".
bool IsStopWord(std::string_view word);

// `words` with every stop word left out; order and case of the rest unchanged.
std::vector<std::string> RemoveStopWords(std::span<const std::string_view> words);

}  // namespace cmd::internal
