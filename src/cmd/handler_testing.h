#pragma once
// What tests do to the handler table beyond filing handlers: they stand in for handlers and put
// them back afterwards (the test harness's ScopedHandler). For tests only, and never while
// commands may run; the server itself fills the table once at start-up (cmd/handler.h).

#include <initializer_list>
#include <memory>
#include <string_view>

namespace cmd {

class handler;

// Takes the words, upper-cased, out of the table.
void RemoveHandlers(std::initializer_list<std::string_view> words);
// The handler filed under the upper-cased `word`, shared, or null.
std::shared_ptr<handler> SharedHandler(std::string_view word);

}  // namespace cmd
